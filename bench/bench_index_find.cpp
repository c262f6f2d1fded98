// 10,000 FINDs of random existing keys on a built index of 100,000 records
// (--quick: 10,000 records)
// (median and 99th percentile per call), 10,000 FINDs of the 2,000 smallest
// keys, and a full Skip walk in key order; each with the node cache and
// NOCACHE. The cache holds nodes 1 to 256 of the file: random keys of a large
// index rarely fall in them, the smallest keys (whose nodes the build writes
// first) always do.
#include "bench_index_common.h"
#include "bench_options.h"

using namespace benchindex;

namespace {

size_t Records(int argc, char** argv) {
  benchopt::Parse(argc, argv, "[--quick]");
  return benchopt::Size<size_t>(100000, 10000);
}

// A FIND's result as the user sees it: found, on a record holding the key.
bool FoundOn(const std::string& key) {
  return ndx::Found && !table::dEOF() && table::RecNo() >= 1 && NumberKey() == key;
}

} // namespace

int main(int argc, char** argv) {
  const size_t n = Records(argc, argv);
  std::filesystem::path dir = TempDir();
  std::filesystem::current_path(dir);
  std::vector<std::string> numbers = Numbers(n, 0, 7);
  std::vector<std::string> smallest = numbers;
  std::sort(smallest.begin(), smallest.end());
  smallest.resize(2000);
  std::string dbf = (dir / "TAVO.DBF").string();
  WriteTable(dbf, numbers);
  for (const char* options : {"", " NOCACHE"}) {
    Start(size_t(8192) << 10);
    table::Use(dbf, &Rec, sizeof Rec);
    Check("Use");
    std::string ind = (dir / "tavo.ind").string();
    ndx::MakeIndex(NumberKey, ind);
    ndx::Set_Index_To(ind + options, 1, NumberKey);
    Check("Set_Index_To");

    std::mt19937 rng(3);
    // 10,000 FINDs of keys drawn from `pool`; false when one is not found
    // on a record that holds it.
    auto finds = [&](const std::vector<std::string>& pool, const char* what) {
      std::vector<double> us;
      us.reserve(10000);
      for (int i = 0; i < 10000; ++i) {
        const std::string& key = pool[rng() % pool.size()];
        auto t0 = std::chrono::steady_clock::now();
        ndx::FIND(key);
        us.push_back(Seconds(t0) * 1e6);
        if (!FoundOn(key)) return false;
      }
      std::sort(us.begin(), us.end());
      std::printf("FIND%-9s 10,000 %s (%zu records): median %.2f us, p99 %.2f us\n", options, what,
                  n, us[us.size() / 2], us[us.size() * 99 / 100]);
      return true;
    };
    if (!finds(numbers, "random keys") || !finds(smallest, "of the 2,000 smallest keys")) {
      benchopt::Fail("a FIND did not land on a record holding its key");
    }
    std::printf("check: every FIND%s landed on a record holding its key ok\n", options);

    auto t0 = std::chrono::steady_clock::now();
    table::GoTop();
    size_t seen = 0;
    while (!table::dEOF()) {
      ++seen;
      table::Skip(1);
    }
    double s = Seconds(t0);
    Check("walk");
    benchopt::Check(seen == n, "the walk saw " + std::to_string(seen) + " of " + std::to_string(n) +
                                   " records");
    std::printf("Skip walk%-9s %zu records in key order: %.3f s (%.2f us per record)\n", options,
                seen, s, s * 1e6 / double(seen));
    table::CloseDatabases();
  }
  std::filesystem::current_path(dir.parent_path());
  std::filesystem::remove_all(dir);
}

// 10,000 FINDs of random existing keys on a built index of 100,000 records
// (median and 99th percentile per call), 10,000 FINDs of the 2,000 smallest
// keys, and a full Skip walk in key order; each with the node cache and
// NOCACHE. The cache holds nodes 1 to 256 of the file: random keys of a large
// index rarely fall in them, the smallest keys (whose nodes the build writes
// first) always do.
#include "bench_index_common.h"

using namespace benchindex;

int main() {
  std::filesystem::path dir = TempDir();
  std::filesystem::current_path(dir);
  const size_t n = 100000;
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
    // 10,000 FINDs of keys drawn from `pool`; false when one is not found.
    auto finds = [&](const std::vector<std::string>& pool, const char* what) {
      std::vector<double> us;
      us.reserve(10000);
      for (int i = 0; i < 10000; ++i) {
        const std::string& key = pool[rng() % pool.size()];
        auto t0 = std::chrono::steady_clock::now();
        ndx::FIND(key);
        us.push_back(Seconds(t0) * 1e6);
        if (!ndx::Found) return false;
      }
      std::sort(us.begin(), us.end());
      std::printf("FIND%-9s 10,000 %s: median %.2f us, p99 %.2f us\n", options, what,
                  us[us.size() / 2], us[us.size() * 99 / 100]);
      return true;
    };
    if (!finds(numbers, "random keys of 100,000") ||
        !finds(smallest, "of the 2,000 smallest keys")) {
      std::fprintf(stderr, "key not found\n");
      return 1;
    }

    auto t0 = std::chrono::steady_clock::now();
    table::GoTop();
    size_t seen = 0;
    while (!table::dEOF()) {
      ++seen;
      table::Skip(1);
    }
    double s = Seconds(t0);
    Check("walk");
    if (seen != n) {
      std::fprintf(stderr, "the walk saw %zu of %zu records\n", seen, n);
      return 1;
    }
    std::printf("Skip walk%-9s %zu records in key order: %.3f s (%.2f us per record)\n", options,
                seen, s, s * 1e6 / double(seen));
    table::CloseDatabases();
  }
  std::filesystem::current_path(dir.parent_path());
  std::filesystem::remove_all(dir);
}

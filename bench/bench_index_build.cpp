// MakeIndex on log tables of 100,000 and 1,000,000 records, distinct keys and
// 10 % repeated ones, with the default 8 MiB heap and with a 256 KiB heap
// that sends the sort to its work file. Each figure is the median of three
// builds; every built index is walked once afterwards to check it holds every
// record. Whether the sort went to its work file is seen in one more build
// outside the timing, whose key maker looks for the file. --quick: the
// 100,000-record tables only.
#include "bench_index_common.h"
#include "bench_options.h"

using namespace benchindex;

namespace {

bool Quick(int argc, char** argv) {
  benchopt::Parse(argc, argv, "[--quick]");
  return benchopt::Quick;
}

// Builds tavo.ind once more and reports whether the sort's work file (named
// by the engine, beside the index) existed while the keys were made.
bool BuildSpills(const std::filesystem::path& dir) {
  const std::filesystem::path work = dir / "843~~567.$$$";
  bool seen = false;
  size_t calls = 0;
  ndx::KeyMaker observing = [&] {
    if (!seen && calls++ % 64 == 0) seen = std::filesystem::exists(work);
    return NumberKey();
  };
  ndx::MakeIndex(observing, (dir / "tavo.ind").string());
  Check("MakeIndex");
  return seen;
}

// The built index as the user walks it: every record once, in key order.
void CheckWalk(size_t n) {
  size_t seen = 0;
  std::string previous;
  bool sorted = true;
  for (table::GoTop(); !table::dEOF(); table::Skip(1)) {
    sorted = sorted && previous <= NumberKey();
    previous = NumberKey();
    ++seen;
  }
  Check("walk");
  if (seen != n || !sorted)
    benchopt::Fail("the built index walks " + std::to_string(seen) + " of " + std::to_string(n) +
                   " records" + (sorted ? "" : " out of key order"));
}

} // namespace

int main(int argc, char** argv) {
  const bool quick = Quick(argc, argv);
  std::filesystem::path dir = TempDir();
  std::filesystem::current_path(dir);
  std::printf("%-10s %-9s %-8s %16s\n", "records", "keys", "heap", "median of 3 (s)");
  for (size_t n : {size_t(100000), size_t(1000000)}) {
    if (quick && n > 100000) break;
    for (int repeat : {0, 10}) {
      std::string dbf = (dir / "TAVO.DBF").string();
      WriteTable(dbf, Numbers(n, repeat, 42));
      for (size_t heap : {size_t(8192) << 10, size_t(256) << 10}) {
        Start(heap);
        table::Use(dbf, &Rec, sizeof Rec);
        Check("Use");
        std::vector<double> runs;
        for (int run = 0; run < 3; ++run) {
          auto t0 = std::chrono::steady_clock::now();
          ndx::MakeIndex(NumberKey, (dir / "tavo.ind").string());
          runs.push_back(Seconds(t0));
          Check("MakeIndex");
        }
        std::sort(runs.begin(), runs.end());
        const bool spills = BuildSpills(dir);
        if (heap < (1u << 20) && !spills)
          benchopt::Fail("the build with a 256 KiB heap did not use its work file");
        ndx::Set_Index_To((dir / "tavo.ind").string(), 1, NumberKey);
        Check("Set_Index_To");
        CheckWalk(n);
        std::printf("%-10zu %-9s %-8s %16.3f  %s\n", n, repeat ? "10% rep" : "distinct",
                    heap > (1u << 20) ? "8 MiB" : "256 KiB", runs[1],
                    spills ? "sort spilled to its work file (seen)"
                           : "sort in memory (no work file seen)");
        table::CloseDatabases();
      }
    }
  }
  std::printf("check: every built index walks every record in key order ok\n");
  std::filesystem::current_path(dir.parent_path());
  std::filesystem::remove_all(dir);
}

// MakeIndex on log tables of 100,000 and 1,000,000 records, distinct keys and
// 10 % repeated ones, with the default 8 MiB heap and with a 256 KiB heap
// that sends the sort to its work file. Each figure is the median of three
// builds; every built index is walked once afterwards to check it holds every
// record. --quick: the 100,000-record tables only.
#include "bench_index_common.h"

using namespace benchindex;

int main(int argc, char** argv) {
  bool quick = argc > 1 && std::string(argv[1]) == "--quick";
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
        ndx::Set_Index_To((dir / "tavo.ind").string(), 1, NumberKey);
        Check("Set_Index_To");
        size_t seen = 0;
        for (table::GoTop(); !table::dEOF(); table::Skip(1)) ++seen;
        Check("walk");
        if (seen != n) {
          std::fprintf(stderr, "the built index holds %zu of %zu records\n", seen, n);
          return 1;
        }
        // Sort elements are the record number, a count byte, the key and two
        // tie bytes: more of them than the sort's pages hold (the heap, at
        // most 2 MiB) go to the work file.
        const bool spills = n * (4 + 1 + 6 + 2) > std::min(heap, size_t(2) << 20);
        std::printf("%-10zu %-9s %-8s %16.3f  %s\n", n, repeat ? "10% rep" : "distinct",
                    heap > (1u << 20) ? "8 MiB" : "256 KiB", runs[1],
                    spills ? "sort spills to its work file" : "sort in memory");
        table::CloseDatabases();
      }
    }
  }
  std::filesystem::current_path(dir.parent_path());
  std::filesystem::remove_all(dir);
}

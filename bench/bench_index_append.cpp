// 100,000 appends to the log table with both indexes open as the log opens
// them: tavo.ind (number) as order 1 and tavc.ind (callsign) as order 2, both
// NOCACHE. --quick: 10,000 appends.
#include "bench_index_common.h"
#include "bench_options.h"

using namespace benchindex;

namespace {

// Parses the options before asking for the size, since the count returned depends on whether
// --quick was given.
size_t Appends(int argc, char** argv) {
  benchopt::Parse(argc, argv, "[--quick]");
  return benchopt::Size<size_t>(100000, 10000);
}

// The work done: every record in the table holding what was appended, and
// both orders walking every record once in key order.
void CheckAppended(const std::vector<std::string>& numbers) {
  const size_t n = numbers.size();
  benchopt::Check(size_t(table::RecCount()) == n, "the table holds " +
                                                      std::to_string(table::RecCount()) + " of " +
                                                      std::to_string(n) + " records");
  // A sample is enough here: with 100,000 appends this reads records 1, 998, 1995 and so on, 101
  // in all.
  for (size_t r = 1; r <= n; r += 997) {
    table::GotoRecord(int32_t(r));
    // Record r came from pass i = r - 1 of the append loop, so the callsign is recomputed with the
    // same multiplier; change both together.
    if (Rec.number.str() != numbers[r - 1] ||
        Rec.call.str() != CallFor(uint32_t(r - 1) * 2654435761u))
      benchopt::Fail("record " + std::to_string(r) + " does not hold what was appended");
  }
  for (int order : {1, 2}) {
    ndx::SET_ORDER_TO(order);
    size_t seen = 0;
    std::string previous;
    // Equal neighbouring keys count as sorted, so duplicates pass; an entry missing from an index
    // shows up in the count instead.
    bool sorted = true;
    for (table::GoTop(); !table::dEOF(); table::Skip(1)) {
      std::string k = order == 1 ? NumberKey() : CallKey();
      sorted = sorted && previous <= k;
      previous = k;
      ++seen;
    }
    Check("walk");
    benchopt::Check(seen == n && sorted, "order " + std::to_string(order) + " walks " +
                                             std::to_string(seen) + " of " + std::to_string(n) +
                                             " records in key order");
  }
}

} // namespace

int main(int argc, char** argv) {
  const size_t n = Appends(argc, argv);
  std::filesystem::path dir = TempDir();
  std::filesystem::current_path(dir);
  std::string dbf = (dir / "TAVO.DBF").string();
  // The table starts with no records, so both indexes are built empty and every key enters them
  // through Append.
  WriteTable(dbf, {});
  Start(size_t(8192) << 10);
  table::Use(dbf, &Rec, sizeof Rec);
  Check("Use");
  ndx::MakeIndex(NumberKey, (dir / "tavo.ind").string());
  ndx::MakeIndex(CallKey, (dir / "tavc.ind").string());
  ndx::Set_Index_To((dir / "tavo.ind").string() + " NOCACHE", 1, NumberKey);
  ndx::Set_Index_To((dir / "tavc.ind").string() + " NOCACHE", 2, CallKey);
  Check("open");
  // Made before the clock starts, so generating the numbers is not timed.
  std::vector<std::string> numbers = Numbers(n, 10, 11);
  auto t0 = std::chrono::steady_clock::now();
  for (size_t i = 0; i < n; ++i) {
    table::ClearRecord();
    Rec.date.set("12/20/26");
    // The 32-bit product wraps, scattering the callsigns instead of appending them in rising
    // order: i = 1 gives 2654435761, i = 2 gives 1013904226.
    Rec.call.set(CallFor(uint32_t(i) * 2654435761u));
    Rec.number.set(numbers[i]);
    table::Append();
  }
  // Taken before the checks, whose walks would otherwise count as append time.
  double s = Seconds(t0);
  Check("Append");
  CheckAppended(numbers);
  std::printf("%zu indexed appends (two indexes, NOCACHE): %.3f s, %.0f appends/s\n", n, s,
              double(n) / s);
  table::CloseDatabases();
  // Steps out of the directory before it is deleted.
  std::filesystem::current_path(dir.parent_path());
  std::filesystem::remove_all(dir);
}

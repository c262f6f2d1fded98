// 100,000 appends to the log table with both indexes open as the log opens
// them: tavo.ind (number) as order 1 and tavc.ind (callsign) as order 2, both
// NOCACHE.
#include "bench_index_common.h"

using namespace benchindex;

int main() {
  std::filesystem::path dir = TempDir();
  std::filesystem::current_path(dir);
  std::string dbf = (dir / "TAVO.DBF").string();
  WriteTable(dbf, {});
  Start(size_t(8192) << 10);
  table::Use(dbf, &Rec, sizeof Rec);
  Check("Use");
  ndx::MakeIndex(NumberKey, (dir / "tavo.ind").string());
  ndx::MakeIndex(CallKey, (dir / "tavc.ind").string());
  ndx::Set_Index_To((dir / "tavo.ind").string() + " NOCACHE", 1, NumberKey);
  ndx::Set_Index_To((dir / "tavc.ind").string() + " NOCACHE", 2, CallKey);
  Check("open");
  const size_t n = 100000;
  std::vector<std::string> numbers = Numbers(n, 10, 11);
  auto t0 = std::chrono::steady_clock::now();
  for (size_t i = 0; i < n; ++i) {
    table::ClearRecord();
    Rec.date.set("12/20/26");
    Rec.call.set(CallFor(uint32_t(i) * 2654435761u));
    Rec.number.set(numbers[i]);
    table::Append();
  }
  double s = Seconds(t0);
  Check("Append");
  // The work done: every record in the table and in both key orders.
  if (size_t(table::RecCount()) != n) {
    std::fprintf(stderr, "the table holds %u of %zu records\n", unsigned(table::RecCount()), n);
    return 1;
  }
  for (int order : {1, 2}) {
    ndx::SET_ORDER_TO(order);
    size_t seen = 0;
    for (table::GoTop(); !table::dEOF(); table::Skip(1)) ++seen;
    Check("walk");
    if (seen != n) {
      std::fprintf(stderr, "order %d holds %zu of %zu records\n", order, seen, n);
      return 1;
    }
  }
  std::printf("%zu indexed appends (two indexes, NOCACHE): %.3f s, %.0f appends/s\n", n, s,
              double(n) / s);
  table::CloseDatabases();
  std::filesystem::current_path(dir.parent_path());
  std::filesystem::remove_all(dir);
}

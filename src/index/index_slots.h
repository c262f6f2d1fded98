// What the index engine needs of the table engine, as procedure slots. The
// index engine's start-up fills the empty ones with the table engine's own
// procedures; a test may put its own table in their place.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

namespace ndx {

struct TableSlots {
  std::function<int32_t()> RecNo;                // 0 or record count + 1 when off a record
  std::function<int32_t()> RecCount;             // records of the current table
  std::function<void(int32_t)> GotoRecord;       // position without calling back into us
  std::function<std::string()> CurrentDbfName;   // "" when no table is open
  std::function<int()> CurrentWorkArea;          // 1..99
  std::function<std::string(int)> DbfNameOfArea; // table name of a work area, "" when empty
  std::function<bool()> RecordVisible;           // may the current record be shown
  // Clears the table's own BOF flag: a table on its phantom record past the
  // end is not before its start, so Skip(-1) from there reaches the last key.
  std::function<void()> ClearTableBof;
};

extern TableSlots Table;

} // namespace ndx

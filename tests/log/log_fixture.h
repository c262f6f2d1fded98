// Shared parts of the tests of the log's files: a log in a fresh directory
// (TAVO_DIR points at it) whose contacts each carry a memo that names them,
// and the check that every contact's memo is its own.
#pragma once
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "errors/errors.h"
#include "index/index.h"
#include "log/layout.h"
#include "log/open.h"
#include "memo/format.h"
#include "memo/memo.h"
#include "table/create.h"
#include "table/table.h"

namespace logtest {

inline std::string Call(int n) { return "C" + std::to_string(n); }

// Appends contact n with the memo "memo of C<n>" to the open log.
inline bool AddContact(int n) {
  memo::MemoSlot* slot = memo::CurrentMemo();
  if (!slot) return false;
  memo::WriteOutcome w = memo::AppendMemo(slot->file, {"memo of " + Call(n)}, 1, false, 0);
  if (w.code != 0) return false;
  table::ClearRecord();
  logbook::LogRecord.date.set("07/05/91");
  logbook::LogRecord.call.set(Call(n));
  logbook::LogRecord.number.set(std::to_string(n));
  logbook::LogRecord.info.set(w.block);
  table::Append();
  return errors::ErrorCode == 0;
}

// Creates the log's table and memo file in dir with contacts 1..count.
inline bool MakeLog(const std::string& dir, int count) {
  if (memo::CreateMemoFile(dir + "/TAVO") != 0) return false;
  if (table::CreateDbf(dir + "/TAVO.DBF", logbook::LogFields(), true) != 0) return false;
  table::Select(1);
  table::Use(dir + "/TAVO.DBF", &logbook::LogRecord, sizeof logbook::LogRecord);
  for (int n = 1; n <= count && errors::ErrorCode == 0; ++n)
    if (!AddContact(n)) return false;
  table::CloseDatabases();
  return errors::ErrorCode == 0;
}

// The records of the open log whose memo is not the one naming them, as
// "record N: text" lines (at most `limit`).
inline std::vector<std::string> ForeignMemos(size_t limit = 5) {
  std::vector<std::string> bad;
  memo::MemoSlot* slot = memo::CurrentMemo();
  if (!slot) return {"no memo file open"};
  for (int32_t r = 1; r <= table::RecCount() && bad.size() < limit; ++r) {
    table::GotoRecord(r);
    std::string call = logbook::LogRecord.call.str();
    call = call.substr(0, call.find(' '));
    std::string first;
    memo::ReadOutcome o = memo::ReadMemoLines(slot->file, logbook::LogRecord.info.get(), 4, 0,
                                              [&](int n, const std::string& line) {
                                                if (n == 1) first = line;
                                                return true;
                                              });
    if (o.code != 0 || first != "memo of " + call)
      bad.push_back("record " + std::to_string(r) + " (" + call + "): \"" + first + "\" code " +
                    std::to_string(o.code));
  }
  return bad;
}

} // namespace logtest

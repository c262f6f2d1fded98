/*
 * Opens the log for the ADIF commands, turns its stored records into contacts and shows progress.
 * The check on opening settles the type and width of the fields by position, and the contact
 * reader relies on it, since it picks fields by number. The memo reference is followed only on
 * request.
 */
#include <climits>
#include <cstdio>

#include "errors/errors.h"
#include "log/open.h"
#include "logtool/adif.h"
#include "memo/format.h"
#include "memo/memo.h"
#include "platform/clock.h"
#include "table/table.h"

namespace logtool {

namespace {

// Trailing blanks and zero bytes always go; leading blanks go only with trimLeft, so name and qth
// keep theirs.
std::string Text(const table::WorkArea& wa, int n, bool trimLeft) {
  const table::FieldDesc& d = wa.fields[n];
  std::string s(reinterpret_cast<const char*>(wa.fileRecord + d.offset), d.length);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
  if (trimLeft) {
    size_t a = s.find_first_not_of(' ');
    s.erase(0, a == std::string::npos ? s.size() : a);
  }
  return s;
}

} // namespace

bool OpenLogForAdif(const std::string& dir, logbook::LogBuffer& buffer, int& status, bool writer) {
  errors::ErrorCode = 0;
  const std::string use = UseText(TablePath(dir)) + (writer ? "" : " READONLY");
  table::Use(use, &buffer, sizeof buffer);
  if (errors::ErrorCode == 0 && writer) logbook::RepairLogFiles(use, &buffer, sizeof buffer);
  if (errors::ErrorCode != 0) {
    status = ReportEngineError();
    return false;
  }
  const table::WorkArea* wa = table::Current();
  const auto& want = logbook::LogFields();
  bool same = wa->fieldCount == want.size();
  // Count, type and length are compared in order, but not the names.
  for (size_t i = 0; same && i < want.size(); ++i)
    same = wa->fields[i].type == want[i].type && wa->fields[i].length == want[i].length;
  if (!same) {
    Complain(TablePath(dir) + " does not have the fields of the log");
    table::CloseDatabases();
    status = 1;
    return false;
  }
  return true;
}

// On false the plain fields are already filled and info may hold lines read before the failure, so
// a caller that carries on must clear info.
bool StoredContact(const table::WorkArea& wa, bool withInfo, adif::Contact& c) {
  c = adif::Contact{};
  c.date = Text(wa, 0, true);
  c.time = Text(wa, 1, true);
  c.call = Text(wa, 2, true);
  c.freq = Text(wa, 3, true);
  c.mode = Text(wa, 4, true);
  c.number = Text(wa, 5, true);
  c.submitted = Text(wa, 7, true) == "T" || Text(wa, 7, true) == "Y" || Text(wa, 7, true) == "t" ||
                Text(wa, 7, true) == "y";
  c.name = Text(wa, 8, false);
  c.qth = Text(wa, 9, false);
  if (!withInfo) return true;
  std::string info = Text(wa, 6, true);
  long block = 0;
  for (char ch : info) {
    // A reference of 12 builds up as 1, then 12; a character that is no digit gives -1, refused
    // below. A blank field stays 0, meaning no memo.
    if (ch < '0' || ch > '9' || block > INT_MAX / 10) {
      block = -1;
      break;
    }
    block = block * 10 + (ch - '0');
  }
  if (block == 0) return true;
  memo::MemoSlot* slot = memo::CurrentMemo();
  if (!slot || block < 0) {
    errors::RaiseError(1003, "Memo reference '" + info + "' of record " + std::to_string(wa.recNo) +
                                 " cannot be read");
    return false;
  }
  memo::ReadOutcome r = memo::ReadMemoLines(slot->file, int32_t(block), INT_MAX, 0,
                                            [&](int, const std::string& line) {
                                              c.info.push_back(line);
                                              return true;
                                            });
  if (r.code != 0) {
    errors::RaiseError(r.code, memo::MemoFileName() + " (record " + std::to_string(wa.recNo) + ")");
    return false;
  }
  return true;
}

void Progress::Show(long records, uint64_t done) {
  // The earliest line appears at record 2048, the first multiple of 256 from 2000 on; the clock is
  // not read for records in between.
  if (!on || records < 2000 || records % 256 != 0) return;
  uint64_t now = platform::MonotonicMs();
  if (shown && now - lastMs < 100) return;
  lastMs = now;
  shown = true;
  // 500 of 2000 done gives 25; a total of 0 gives 0 instead of a division by zero.
  int percent = total ? int(done * 100 / total) : 0;
  std::fprintf(stderr, "\r%ld records, %d%%  ", records, percent);
  std::fflush(stderr);
}

void Progress::Erase() {
  if (shown) std::fprintf(stderr, "\r%40s\r", "");
  shown = false;
}

} // namespace logtool

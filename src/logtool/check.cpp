// tavo-log check: verifies the table, its memo file and both index files
// without changing anything; one line per problem on stdout, exit 0 when all
// is sound.
#include <algorithm>
#include <cstdio>

#include "errors/errors.h"
#include "index/index_check.h"
#include "log/keys.h"
#include "log/layout.h"
#include "logtool/check.h"
#include "logtool/common.h"
#include "platform/files.h"
#include "table/commit.h"
#include "table/table.h"

namespace logtool {

bool CheckTableFile(const std::string& path, std::vector<std::string>& problems) {
  platform::File f;
  if (uint16_t rc = platform::FileOpenRegular(path, f, true); rc != 0) {
    problems.push_back(path + ": cannot be opened (DOS error " + std::to_string(rc) + ")");
    return false;
  }
  uint8_t h[32] = {};
  size_t got = 0;
  platform::FileReadAt(f, 0, h, sizeof h, &got);
  uint64_t size = 0;
  platform::FileSize(f, size);
  platform::FileClose(f);
  if (got < sizeof h || (h[0] != 3 && h[0] != 131)) {
    problems.push_back(path + ": not a dBASE III table");
    return false;
  }
  uint32_t headerCount =
      uint32_t(h[4]) | uint32_t(h[5]) << 8 | uint32_t(h[6]) << 16 | uint32_t(h[7]) << 24;
  uint16_t headerLength = uint16_t(h[8] | h[9] << 8);
  uint16_t recordLength = uint16_t(h[10] | h[11] << 8);
  if (recordLength == 0 || size < headerLength) {
    problems.push_back(path + ": header length or record length out of range");
    return false;
  }
  uint64_t body = size - headerLength;
  uint64_t count = body / recordLength;
  uint64_t rest = body % recordLength;
  if (rest > 1) // one end-of-file byte may follow the records
    problems.push_back(path + ": size is not a whole number of records");
  if (headerCount != count)
    problems.push_back(path + ": header record count " + std::to_string(headerCount) +
                       " differs from the " + std::to_string(count) + " records in the file");
  return true;
}

namespace {

// Position of INFO, the memo field, in LogFields.
int InfoField() {
  const std::vector<table::NewField>& fields = logbook::LogFields();
  int i = 0;
  while (fields[size_t(i)].type != 'M') ++i;
  return i;
}

std::string Describe(const std::string& name, char type, int length) {
  return name + " " + type + " " + std::to_string(length);
}

// The table's open failed because a writer holds its lock.
bool LockedOut() {
  return errors::ErrorMessage.find("in use by another Tavo") != std::string::npos;
}

} // namespace

std::vector<std::string> LayoutProblems(const std::string& path) {
  std::vector<std::string> out;
  const table::WorkArea* wa = table::Current();
  if (!wa) return out;
  const std::vector<table::NewField>& want = logbook::LogFields();
  const std::string lead = path + ": not a log: ";
  int recordLength = 1;
  for (const table::NewField& f : want) recordLength += f.length;
  if (wa->fieldCount != int(want.size())) {
    out.push_back(lead + std::to_string(wa->fieldCount) + " fields where a log has " +
                  std::to_string(want.size()));
  } else {
    for (size_t i = 0; i < want.size(); ++i) {
      const table::FieldDesc& have = wa->fields[i];
      const table::NewField& w = want[i];
      // Any field names will do: the layout is the order, types and widths.
      if (have.type != w.type || have.length != w.length)
        out.push_back(lead + "field " + std::to_string(i + 1) + " is " +
                      Describe(have.name, have.type, have.length) + " where a log has " +
                      Describe(w.name, w.type, w.length));
    }
  }
  if (wa->recordLength != recordLength)
    out.push_back(lead + "records of " + std::to_string(wa->recordLength) +
                  " bytes where a log's are " + std::to_string(recordLength));
  return out;
}

void CheckDates(const table::WorkArea& wa, int32_t r, const std::string& dbf,
                std::vector<std::string>& problems, ndx::ProblemCounts* counts) {
  for (int i = 0; i < wa.fieldCount; ++i) {
    const table::FieldDesc& f = wa.fields[i];
    if (f.type != 'D' || table::StoredDateValid(wa.fileRecord + f.offset, f.length)) continue;
    std::string line =
        dbf + ": record " + std::to_string(r) + ": " + f.name + " holds \"" +
        std::string(reinterpret_cast<const char*>(wa.fileRecord + f.offset), f.length) +
        "\", which is not a date";
    if (!counts || ndx::KeepProblem(*counts, line)) problems.push_back(std::move(line));
  }
}

namespace {

// The records of one window of the table, read in turn: each one's memo
// reference and dates are checked, and its key of each index is put into
// that index's block; false with the table's error appended when a record
// cannot be read.
bool ReadWindow(int32_t first, int32_t count, std::string (&keys)[2], MemoCheck& memo,
                const std::string& dbf, ndx::ProblemCounts& counts,
                std::vector<std::string>& problems) {
  const table::WorkArea* wa = table::Current();
  const table::FieldDesc& info = wa->fields[InfoField()];
  for (int i = 0; i < 2; ++i) keys[i].clear();
  for (int32_t r = first; r < first + count; ++r) {
    table::GotoRecord(r);
    if (errors::ErrorCode != 0) {
      problems.push_back(dbf + ": " + errors::ErrorMessage);
      return false;
    }
    for (int i = 0; i < 2; ++i) {
      const Order& o = Orders[i];
      const std::string key = o.key(); // the key makers keep their width
      keys[i].append(key, 0, size_t(o.length));
      keys[i].resize(size_t(r - first + 1) * size_t(o.length), ' ');
    }
    MemoCheckRef(memo, r, reinterpret_cast<const char*>(wa->fileRecord + info.offset), info.length);
    CheckDates(*wa, r, dbf, problems, &counts);
  }
  return true;
}

} // namespace

std::vector<std::string> CheckLog(const std::string& dir, uint16_t* inUse) {
  std::vector<std::string> problems;
  std::string dbf = TablePath(dir);
  MemoCheck memo;
  MemoCheckBegin(memo, platform::ResolvePath(MemoPath(dir)));
  // Both indexes are checked as the table is read once, a window of records
  // at a time, so that only a window of keys is held; when the table cannot
  // give them, the indexes are checked on their own.
  ndx::IndexCheck index[2];
  bool open = false, indexesBegun = false;
  auto beginIndexes = [&](int64_t records) {
    for (int i = 0; i < 2; ++i)
      ndx::IndexCheckBegin(index[i], platform::ResolvePath(dir + "/" + Orders[i].file),
                           Orders[i].length, records);
    indexesBegun = true;
  };
  // Nothing is changed here: the pack is finished by the next writer.
  if (table::CommitPending(platform::ResolvePath(dbf)))
    problems.push_back(dbf + ": a pack was cut off; the next start of Tavo or reindex finishes it");
  if (CheckTableFile(dbf, problems)) {
    errors::ErrorCode = 0;
    table::Use(UseText(dbf) + " READONLY", nullptr, 0);
    open = true;
    if (errors::ErrorCode == 5 && inUse && LockedOut()) {
      *inUse = 5;
      MemoCheckEnd(memo, problems);
      return {};
    }
    if (errors::ErrorCode != 0) {
      problems.push_back(dbf + ": " + errors::ErrorMessage);
    } else if (std::vector<std::string> layout = LayoutProblems(dbf); !layout.empty()) {
      // Keys read at the log's offsets would be garbage: the indexes are
      // checked on their own.
      for (std::string& p : layout) problems.push_back(p);
    } else {
      const table::WorkArea* wa = table::Current();
      if (!wa->hasMemo)
        problems.push_back(dbf + ": version byte " + std::to_string(wa->version) +
                           " is that of a table without a memo file");
      const int32_t n = table::RecCount();
      beginIndexes(n);
      ndx::ProblemCounts dates;
      std::string keys[2];
      bool readable = true;
      for (int32_t first = 1; first <= n && readable;) {
        const int32_t count = int32_t(std::min<int64_t>(ndx::IndexCheckWindow, n - first + 1));
        readable = ReadWindow(first, count, keys, memo, dbf, dates, problems);
        // After a read error the rest of the records are checked without
        // their keys (End does it).
        if (!readable) break;
        for (int i = 0; i < 2; ++i) ndx::IndexCheckRecords(index[i], first, count, keys[i].data());
        first += count;
      }
      ndx::AppendProblemCounts(dates, problems);
    }
  }
  MemoCheckEnd(memo, problems);
  if (!indexesBegun) beginIndexes(-1);
  for (int i = 0; i < 2; ++i)
    for (std::string& p : ndx::IndexCheckEnd(index[i])) problems.push_back(std::move(p));
  if (open) table::CloseDatabases();
  return problems;
}

int RunCheck(const Args& args) {
  if (!args.rest.empty()) {
    Complain("check takes no arguments");
    return 2;
  }
  // While a writer has the log open its files may be half way through a
  // change: check refuses, as every other command does, with 5.
  uint16_t inUse = 0;
  std::vector<std::string> problems = CheckLog(args.dir, &inUse);
  if (inUse != 0) return ReportEngineError();
  for (const std::string& p : problems) std::printf("%s\n", Cp437ToUtf8(p).c_str());
  return problems.empty() ? 0 : 1;
}

const Order Orders[2] = {{"tavo.ind", logbook::NumberKey, logbook::NumberKeyLength},
                         {"tavc.ind", logbook::CallKey, logbook::CallKeyLength}};

} // namespace logtool

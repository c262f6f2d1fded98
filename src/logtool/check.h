// tavo-log check, also run by tavo-log reindex.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "index/index_check.h"
#include "logtool/common.h"
#include "platform/files.h"
#include "table/table.h"

namespace logtool {

// The log's two indexes, as check and reindex look at them: the file in the
// log's directory, its key maker and its key length.
struct Order {
  const char* file;
  std::string (*key)();
  int length;
};
extern const Order Orders[2];
constexpr size_t OrderCount = 2;

// The problems found in the log of a directory, one line each; empty when
// the table and both index files are sound. When inUse is given and a writer
// has the log open, nothing is checked: it gets 5 and the engine's error
// stays for the report.
std::vector<std::string> CheckLog(const std::string& dir, uint16_t* inUse = nullptr);

// The table file at `path` checked raw: header, size and record count. False
// when it cannot be read as a table at all; a stale count or a stray tail is
// appended to `problems` and the rest of the log can still be checked.
bool CheckTableFile(const std::string& path, std::vector<std::string>& problems);

// Other readers refuse the whole table for one D field that is neither
// eight blanks nor eight digits of a real date: one line per such field of
// record r, the record in wa's buffer. With `counts`, at most 100 lines of a
// kind are appended (the rest counted there).
void CheckDates(const table::WorkArea& wa, int32_t r, const std::string& dbf,
                std::vector<std::string>& problems, ndx::ProblemCounts* counts = nullptr);

// How the record layout of the table open in the current work area differs
// from the log's (the fields of LogFields, a 76-byte record), one line each
// naming `path`; empty when the table is a log.
std::vector<std::string> LayoutProblems(const std::string& path);

// Check of the memo file at `path`: Begin checks the file (there, a file,
// its header), Ref each record's memo field as stored (blanks or 0 for none,
// else a block number inside the file whose text ends with an end-of-memo
// byte), End appends one line per problem and closes the file.
struct MemoCheck {
  std::string path;
  platform::File file;
  uint64_t size = 0;
  bool scanned = false, haveEnd = false;
  uint64_t lastEnd = 0; // offset of the file's last end-of-memo byte
  std::string readError;
  std::vector<std::string> problems;
  std::vector<std::pair<uint64_t, int32_t>> unended; // block, record
  ndx::ProblemCounts counts;                         // at most 100 of each kind are kept
};
void MemoCheckBegin(MemoCheck& m, const std::string& path);
void MemoCheckRef(MemoCheck& m, int32_t record, const char* field, size_t length);
void MemoCheckEnd(MemoCheck& m, std::vector<std::string>& problems);

} // namespace logtool

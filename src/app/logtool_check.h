// tavo-log check, also run by tavo-log reindex.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "app/logtool_common.h"

namespace logtool {

// The problems found in the log of a directory, one line each; empty when
// the table and both index files are sound.
std::vector<std::string> CheckLog(const std::string& dir);

// How the record layout of the table open in the current work area differs
// from the log's (the fields of LogFields, a 76-byte record), one line each
// naming `path`; empty when the table is a log.
std::vector<std::string> LayoutProblems(const std::string& path);

// A record's memo field as stored: blanks or 0 for none, else a block number.
struct MemoRef {
  int32_t record;
  std::string text;
};
// Checks the memo file at `path` (there, a file, its header) and that each
// reference names a block inside it whose text ends with an end-of-memo
// byte; appends one line per problem.
void CheckMemoFile(const std::string& path, const std::vector<MemoRef>& refs,
                   std::vector<std::string>& problems);

} // namespace logtool

// tavo-log check, also run by tavo-log reindex.
#pragma once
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

} // namespace logtool

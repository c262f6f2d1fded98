// tavo-log check, also run by tavo-log reindex.
#pragma once
#include <string>
#include <vector>

#include "app/logtool_common.h"

namespace logtool {

// The problems found in the log of a directory, one line each; empty when
// the table and both index files are sound.
std::vector<std::string> CheckLog(const std::string& dir);

} // namespace logtool

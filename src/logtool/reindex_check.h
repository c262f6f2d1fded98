// The check run by tavo-log reindex once it has rebuilt the indexes.
#pragma once
#include <string>

namespace logtool {

// True when CheckLog(dir) would find nothing, found in memory that does not
// grow with the log. False when anything may be wrong: CheckLog then names
// the problems.
bool RebuiltLogSound(const std::string& dir);

} // namespace logtool

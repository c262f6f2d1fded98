// The log's files: the table in work area 1 over the static record buffer
// and both indexes (built first when missing).
#include "log/open.h"
#include "log/keys.h"
#include "platform/process.h"
#include "screen/strings.h"
#include "table/table.h"

namespace logbook {

LogBuffer LogRecord;

std::string DataDir() {
  std::string dir = platform::GetEnv("TAVO_DIR");
  if (!dir.empty()) return dir;
  std::string xdg = platform::GetEnv("XDG_DATA_HOME");
  if (!xdg.empty() && xdg[0] == '/') return xdg + "/tavo";
  std::string home = platform::GetEnv("HOME");
  return (home.empty() ? std::string(".") : home) + "/.local/share/tavo";
}

std::string LogDirectory() {
  std::string dir = DataDir();
  // Paths up to 255 characters work: a longer one is refused by Use (a cut
  // directory would open another log).
  if (dir.empty() || dir.back() != '/') dir += '/';
  return dir;
}

void EnsureIndex(const std::string& path, const ndx::KeyMaker& key) {
  // A missing index is built; so is one left marked as being changed by a
  // run that was cut off, or one whose count is not the table's.
  if (!screen::FileExists(path) || ndx::IndexNeedsRebuild(path, table::RecCount()))
    ndx::Index_On(key, path);
}

namespace {

// A path with blanks is handed to Use in double quotes.
std::string UseText(const std::string& path) {
  return path.find(' ') == std::string::npos ? path : "\"" + path + "\"";
}

} // namespace

void OpenLogFiles() {
  const std::string dir = LogDirectory();
  table::Select(1);
  table::Use(UseText(dir + "TAVO.DBF"), &LogRecord, sizeof LogRecord);
  EnsureIndex(dir + "tavo.ind", NumberKey);
  ndx::Set_Index_To(dir + "tavo.ind NOCACHE", 1, NumberKey);
  EnsureIndex(dir + "tavc.ind", CallKey);
  ndx::Set_Index_To(dir + "tavc.ind NOCACHE", 2, CallKey);
}

} // namespace logbook

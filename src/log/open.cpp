// The log's files: the table in work area 1 over the static record buffer
// and both indexes (built first when missing).
#include "log/open.h"
#include "errors/errors.h"
#include "log/keys.h"
#include "memo/memo.h"
#include "platform/process.h"
#include "screen/strings.h"
#include "table/commit.h"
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

void RepairLogFiles(const std::string& useText, void* buffer, uint16_t size) {
  table::WorkArea* wa = table::Current();
  if (!wa) return;
  // A pack whose commit was cut off is finished; the work files that no
  // intent names are what a pack or a build left when it was killed.
  const std::string path = wa->file.path;
  const std::string dir = path.substr(0, path.rfind('/') + 1);
  bool finished = false;
  uint16_t rc =
      table::FinishCommit(path,
                          {table::PackCopyPath(path), memo::ReplaceExtension(path, ".$$$"),
                           dir + "tavo.in$", dir + "tavc.in$"},
                          finished);
  if (rc != 0) {
    errors::RaiseError(rc, "Error finishing the pack of " + wa->fileName);
    return;
  }
  if (finished) {
    table::Use(useText, buffer, size);
    if (errors::ErrorCode != 0) return;
    wa = table::Current();
  }
  // A kill mid-append leaves whole records the header does not count yet;
  // a kill mid-memo a header whose next free block is behind: the header
  // is made to tell what is on the disk, for this engine and for readers.
  table::RepairHeader();
  if (errors::ErrorCode == 0 && wa->hasMemo) memo::RepairMemoHeader(dir + "TAVO.DBT");
}

void SyncLog() {
  // The memo texts before the records that refer to them, the records
  // before the keys that lead to them.
  uint16_t rc = memo::SyncMemoFile();
  if (rc == 0) rc = table::SyncTable();
  if (rc == 0) rc = ndx::SyncIndexes();
  if (rc != 0) errors::RaiseError(rc, "Error writing " + table::CurrentDbfName() + " [SyncLog]");
}

void OpenLogFiles() {
  const std::string dir = LogDirectory();
  table::Select(1);
  const std::string use = UseText(dir + "TAVO.DBF");
  errors::ErrorCode = 0;
  table::Use(use, &LogRecord, sizeof LogRecord);
  if (errors::ErrorCode != 0) return;
  RepairLogFiles(use, &LogRecord, sizeof LogRecord);
  if (errors::ErrorCode != 0) return;
  EnsureIndex(dir + "tavo.ind", NumberKey);
  ndx::Set_Index_To(dir + "tavo.ind NOCACHE", 1, NumberKey);
  EnsureIndex(dir + "tavc.ind", CallKey);
  ndx::Set_Index_To(dir + "tavc.ind NOCACHE", 2, CallKey);
}

} // namespace logbook

// Unsaved work of a tavo-edit run that a signal ends (a closed terminal,
// SIGHUP, SIGTERM): written to a recovery file before the program ends, and
// told about when the file is opened again.
#include <cstdio>

#include "editor/internal.h"
#include "platform/backend.h"
#include "platform/process.h"
#include "platform/textfiles.h"

namespace editor::detail {

static bool editing = false;

// True while a file is being edited; the handler runs on every way out, so
// it writes only when the run did not end normally.
static void LeaveRecovery() {
  if (!editing || MemoMode || !R.modified) return;
  editing = false;
  std::string file = platform::WriteRecoveryFile(FileName, TextBytes());
  platform::StopTerminal(); // the note goes to the normal screen
  if (file.empty())
    std::fprintf(stderr, "tavo-edit: unsaved changes to %s could not be kept\n", FileName.c_str());
  else
    std::fprintf(stderr, "tavo-edit: unsaved changes to %s are in %s\n", FileName.c_str(),
                 file.c_str());
}

void WatchForHangup() {
  static bool installed = false;
  if (!installed) platform::AddExitProc(LeaveRecovery);
  installed = true;
  editing = true;
}

void EndWatch() { editing = false; }

void TellRecoveryFiles(const std::string& path) {
  std::vector<std::string> found = platform::RecoveryFilesFor(path);
  if (found.empty()) return;
  std::string names;
  for (const std::string& f : found) names += ";" + ShownName(f);
  Message("Unsaved work of an earlier run of this file is in:" + names);
}

} // namespace editor::detail

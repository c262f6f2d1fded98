// OpenLog: the log table in work area 1 over the static record buffer, both
// indexes (built first when missing), and the settings the commands use.
#include "log/open.h"
#include "log/keys.h"
#include "platform/process.h"
#include "browse/browse.h"
#include "editor/editor.h"
#include "errors/dates.h"
#include "forms/forms.h"
#include "screen/colors.h"
#include "screen/prompt.h"
#include "screen/strings.h"
#include "table/table.h"

namespace app {

LogRecord Log;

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

void OpenLog() {
  const std::string dir = LogDirectory();
  table::Select(1);
  table::Use(UseText(dir + "TAVO.DBF"), &Log, sizeof Log);
  EnsureIndex(dir + "tavo.ind", NumberKey);
  ndx::Set_Index_To(dir + "tavo.ind NOCACHE", 1, NumberKey);
  EnsureIndex(dir + "tavc.ind", CallKey);
  ndx::Set_Index_To(dir + "tavc.ind NOCACHE", 2, CallKey);

  if (screen::IsColorDisplay()) screen::SetColors(15, 1, 14, 4);
  if (screen::IsColorDisplay()) browse::SetBrowseColors(14, 1, 11, 0, 15, 3);
  if (screen::IsColorDisplay()) screen::SetPromptColors(14, 1, 15, 1);
  forms::EscapeEnabled = true;
  errors::FourDigitYears = false;

  editor::SetEditorWindow(40, 3, 78, 20, 0x84, " Tavo Memo Editor ");
  editor::SetEditorColor(1, 15, 1); // text
  editor::SetEditorColor(2, 14, 4); // block
  editor::SetEditorColor(3, 11, 1); // frame
  editor::SetEditorColor(4, 14, 3); // status line
  editor::SetEditorColor(5, 10, 3); // prompt box
  editor::SetEditorColor(6, 14, 3); // prompt text
  screen::SetPromptBox(12, 0x83, "");
}

} // namespace app

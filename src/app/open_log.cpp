// OpenLog: the log's files, then the colours and editor settings the
// commands use.
#include "app/commands.h"
#include "browse/browse.h"
#include "editor/editor.h"
#include "errors/dates.h"
#include "forms/forms.h"
#include "log/open.h"
#include "screen/colors.h"
#include "screen/prompt.h"

namespace app {

void OpenLog() {
  logbook::OpenLogFiles();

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

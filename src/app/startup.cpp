#include "app/startup.h"

#include "log/lock.h"

#include "browse/browse.h"
#include "editor/editor.h"
#include "editor/pick.h"
#include "errors/dates.h"
#include "errors/errors.h"
#include "forms/forms.h"
#include "index/index.h"
#include "memo/memo.h"
#include "platform/console.h"
#include "print/print.h"
#include "resident/kernel.h"
#include "resident/loop.h"
#include "screen/colors.h"
#include "screen/menu.h"
#include "screen/prompt.h"
#include "table/slots.h"
#include "table/workarea.h"

namespace app {

// Every subsystem's start-up, in the order the system's start-up fixes.
void Startup() {
  platform::ConsoleInit();        // run-time library and console
  errors::InitErrorsAndCountry(); // error report, country settings
  forms::InitForms();             // form engine
  screen::InitScreen();           // screen primitives
  print::InitPrint();             // printing
  table::InitTable();             // table engine
  // Pack and Search read the form engine's shared settings and letters.
  table::Settings.EscapeEnabled = [] { return forms::EscapeEnabled; };
  table::Settings.MessageRow = [] { return int(forms::MessageRow); };
  table::Settings.LogicalLetter = forms::LogicalLetter;
  table::Settings.WaitForLock = logbook::WaitForLogLock; // another Tavo writes the log
  ndx::InitIndex();                                      // index engine
  screen::InitMenus();     // menus and the window stack, display detection
  browse::InitBrowse();    // browse
  screen::InitPrompt();    // prompt box
  resident::KernelReset(); // resident install layer
  resident::InitResidentLoop();
  memo::InitMemo();        // memo store
  editor::InitPick();      // file pick list
  editor::InitEditor();    // editor
  errors::SyncBiosClock(); // dates
  // swap kernel: its state is set up when going resident
}

} // namespace app

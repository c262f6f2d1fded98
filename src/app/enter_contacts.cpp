// Enter #: one contact per command, appended after Add.
#include "app/commands.h"
#include "app/entry_form.h"
#include "app/rig_entry.h"
#include "errors/dates.h"
#include "errors/errors.h"
#include "forms/forms.h"
#include "log/open.h"
#include "screen/prompt.h"
#include "screen/windows.h"
#include "table/table.h"

namespace app {

void EnterContacts() {
  screen::PushWindow(47, 1, 80, 25);
  forms::ClearGets();
  table::ClearRecord();
  FillFromRig(); // a new contact only: Modify keeps what the form held
  for (;;) {
    DrawEntryFrame();
    logbook::LogRecord.date.set(errors::TodayText().substr(0, 10));
    EntryForm();
    // Esc too leads to the question: the form's values stay in the buffer.
    forms::ReadGets();
    ClearRigNote();
    StoreEntryForm();
    uint8_t key = screen::AskKey(" <A>dd, <M>odify, <D>on't Add CENTERTEXT", "amd");
    if (key == 'D') break;
    if (key == 'A') {
      table::Append();
      // Stored is stored: on the disk before the operator is told so.
      if (errors::ErrorCode == 0) logbook::SyncLog();
      break;
    }
    // M: the form again with the values in the buffer
  }
  screen::PopWindow();
}

} // namespace app

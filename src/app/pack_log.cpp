// Pack: after a confirmation, removes the deleted contacts, packs the memo
// file and rebuilds both indexes.
#include "app/commands.h"
#include "app/progress.h"
#include "screen/prompt.h"
#include "table/slots.h"
#include "table/table.h"

namespace app {

void PackLog() {
  // Only Y packs: n, Enter and Esc keep the log as it is.
  if (screen::AskKey(" Pack database - are you sure <y/N> CENTERTEXT", "yn\r\x1b") != 'Y') return;
  BeginProgress("Packing");
  table::Settings.Progress = ShowProgress;
  table::Pack();
  table::Settings.Progress = nullptr;
  EndProgress();
}

} // namespace app

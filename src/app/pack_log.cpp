// Pack: after a confirmation, removes the deleted contacts, packs the memo
// file and rebuilds both indexes.
#include "app/commands.h"
#include "screen/prompt.h"
#include "table/table.h"

namespace app {

void PackLog() {
  // Only Y packs: n, Enter and Esc keep the log as it is.
  if (screen::AskKey(" Pack database - are you sure <y/N> CENTERTEXT", "yn\r\x1b") == 'Y')
    table::Pack();
}

} // namespace app

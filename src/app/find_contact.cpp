// Find-number and Find-call: a look-up key typed in a prompt box, FIND in
// the matching order, the found contact in the form for correction.
#include "app/commands.h"
#include "app/entry_form.h"
#include "errors/errors.h"
#include "forms/forms.h"
#include "log/open.h"
#include "screen/prompt.h"
#include "screen/strings.h"
#include "screen/windows.h"
#include "table/table.h"

namespace app {

namespace {

struct LookUp {
  int order;
  const char* question;
  int width;
  bool upper;
  int bottom; // of the saved window
  const char* notFound;
};

void FindBy(const LookUp& l) {
  ndx::SET_ORDER_TO(l.order);
  screen::AskKey(l.question, std::string(1, '\0'));
  std::string text(size_t(l.width), ' ');
  forms::SayGet(37, screen::PromptTop + 2, "", forms::StringVar{&text, l.width}, l.width, 0);
  if (l.upper) forms::PICTURE("@!");
  forms::ReadGets();
  screen::ClosePrompt();
  if (forms::SGReadResult == 2) return;
  if (screen::TrimRight(screen::TrimLeft(text)).empty()) return;
  // The key as typed, trailing blanks included: the whole field must match.
  text.resize(size_t(l.width), ' ');

  table::GoTop();
  ndx::FIND(text);
  if (!ndx::Found) {
    screen::AskKey(l.notFound, "");
    return;
  }
  screen::PushWindow(47, 1, 80, l.bottom);
  DrawEntryFrame();
  EntryForm();
  forms::ReadGets();
  // Every way of finishing the form stores (Enter past the last field,
  // Ctrl-W, PgDn, PgUp, Up from the first field); only Esc and Ctrl-Q
  // leave the record as it was.
  if (forms::SGReadResult <= 0) {
    StoreEntryForm();
    table::Replace();
    if (errors::ErrorCode == 0) logbook::SyncLog();
  }
  screen::PopWindow();
}

} // namespace

void FindByNumber() {
  FindBy({1, " Number to look up ; CENTERTEXT", 6, false, 20, " Number not found CENTERTEXT "});
}

void FindByCall() {
  FindBy({2, " Callsign to look up ; CENTERTEXT", 11, true, 21, " Callsign not found CENTERTEXT "});
  // The number order controls again, whichever way the look-up ended.
  ndx::SET_ORDER_TO(1);
}

} // namespace app

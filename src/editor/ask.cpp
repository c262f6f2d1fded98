// The editor's dialogs: prompt boxes and the one-line question EditorAsk.
#include <algorithm>

#include "editor/internal.h"
#include "forms/forms.h"
#include "platform/console.h"
#include "platform/display.h"
#include "screen/colors.h"
#include "screen/draw.h"
#include "screen/prompt.h"
#include "screen/strings.h"

namespace editor::detail {

uint8_t Ask(const std::string& message, const std::string& keys) {
  uint8_t k = screen::AskKey(message, keys);
  return k;
}

void Message(const std::string& text) { Ask(text + kPressKey, ""); }

void ReadDialogGets(const std::function<void()>& declare) {
  int l, t, r, b;
  platform::GetConsoleWindow(l, t, r, b);
  platform::ConsoleWindow(1, 1, platform::VideoColumns(), screen::ScreenRows());
  screen::PushColors();
  const Color& s6 = R.colors[6];
  screen::SetColors(s6.fg, s6.bg, s6.fg, s6.bg);
  bool esc = forms::EscapeEnabled;
  forms::EscapeEnabled = true;
  declare();
  forms::ReadGets();
  forms::EscapeEnabled = esc;
  screen::PopColors();
  platform::ConsoleWindow(l, t, r, b);
}

// The question's box at the screen's present size, left open: it leaves 10
// columns on each side (60 wide at 80 columns), and is wider when the text
// typed so far needs it. Returns the answer field's column, row and width.
static void OpenAskBox(const std::string& prompt, size_t typed, int& col, int& row, int& width) {
  const int boxWidth = std::max(platform::VideoColumns() - 20, int(prompt.size() + typed) + 2);
  std::string line = prompt;
  if (int(line.size()) < boxWidth) line.resize(size_t(boxWidth), ' ');
  screen::AskKey(line, screen::kLeaveOpenHidden);
  col = screen::PromptLeft + 2 + int(prompt.size()) + 1;
  row = screen::PromptTop + 1;
  width = boxWidth - 1 - int(prompt.size());
}

DialogRelayout::DialogRelayout(std::function<void()> reopen) : was(forms::ReadRelayout) {
  forms::ReadRelayout = nullptr;
  if (screen::PromptRelayout)
    forms::ReadRelayout = [reopen = std::move(reopen)] {
      screen::ClosePrompt();
      screen::PromptRelayout();
      reopen();
    };
}

DialogRelayout::~DialogRelayout() { forms::ReadRelayout = was; }

std::string EditorAsk(const std::string& prompt, const std::string& text) {
  int col, row, width;
  OpenAskBox(prompt, 0, col, row, width);
  const int openWidth = width; // the offered text was cut to this
  std::string value = text;
  if (width >= 1) {
    // the question follows a resize with the typed answer
    DialogRelayout follow([&] {
      OpenAskBox(prompt, forms::ReadingText().size(), col, row, width);
      forms::PlaceGet(1, col, row, width);
    });
    ReadDialogGets([&] {
      forms::SayGet(col, row, "", forms::StringVar{&value, 255}, width, 1);
      forms::SetGetClearFirst(); // typing a new answer replaces the offered one
    });
    if (forms::SGReadResult > 0) value.clear();
    // an offered text longer than the field comes back whole when the
    // operator accepts it unchanged: a cut file name would name another file
    else if (int(text.size()) > openWidth &&
             value == screen::TrimRight(text.substr(0, size_t(openWidth))))
      value = text;
  }
  screen::ClosePrompt();
  return value;
}

} // namespace editor::detail

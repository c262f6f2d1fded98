// The editor's dialogs: prompt boxes and the one-line question EditorAsk.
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

std::string EditorAsk(const std::string& prompt, const std::string& text) {
  // the box leaves 10 columns on each side: 60 wide at 80 columns
  const int boxWidth = platform::VideoColumns() - 20;
  std::string line = prompt;
  if (int(line.size()) < boxWidth) line.resize(size_t(boxWidth), ' ');
  screen::AskKey(line, screen::kLeaveOpenHidden);
  int c = screen::PromptLeft + 2;
  int row = screen::PromptTop + 1;
  int width = boxWidth - 1 - int(prompt.size());
  std::string value = text;
  if (width >= 1) {
    ReadDialogGets([&] {
      forms::SayGet(c + int(prompt.size()) + 1, row, "", forms::StringVar{&value, 255}, width, 1);
      forms::SetGetClearFirst(); // typing a new answer replaces the offered one
    });
    if (forms::SGReadResult > 0) value.clear();
    // an offered text longer than the field comes back whole when the
    // operator accepts it unchanged: a cut file name would name another file
    else if (int(text.size()) > width && value == screen::TrimRight(text.substr(0, width)))
      value = text;
  }
  screen::ClosePrompt();
  return value;
}

} // namespace editor::detail

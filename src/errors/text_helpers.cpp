// Small text and keyboard helpers shared by the table, index, memo and
// pick-list code.
#include "errors/errors.h"

#include "platform/clock.h"
#include "platform/keyboard.h"

namespace errors {

// Trims, tests and completes short texts and wraps the keyboard calls, with no state of its own.
CountedString TrimRight(const CountedString& s) {
  size_t end = s.find_last_not_of(' ');
  return end == std::string::npos ? "" : s.substr(0, end + 1);
}

// The year 2024 gives 20 and so "20".
CountedString CenturyDigits() {
  const int century = platform::GetDate().year / 100 % 100;
  return {char('0' + century / 10), char('0' + century % 10)};
}

// Positions count from 1, so 0 can mean not found.
int LastPos(char c, const CountedString& s) {
  size_t at = s.rfind(c);
  return at == std::string::npos ? 0 : int(at) + 1;
}

// A dot counts only after the last slash: "a.b/c" has its dot at 2 and slash at 4, so it still
// gets the extension.
CountedString DefaultExtension(const CountedString& name, const CountedString& ext) {
  if (LastPos('.', name) > LastPos('/', name)) return name;
  return (name + "." + ext.substr(0, 3)).substr(0, 255);
}

bool KeyWaiting() { return platform::KeyPressed(); }

uint8_t WaitKey() { return platform::ReadKey(); }

} // namespace errors

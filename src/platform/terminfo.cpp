// What the terminal can do, from its terminfo entry. Kept apart: the curses
// headers define macros that must not reach the other files.
#define NCURSES_NOMACROS 1
#include <curses.h>
#include <term.h>

#include "platform/internal.h"

namespace platform::detail {

bool TerminfoQuery(int fd, int& colors, bool& cursorShapes, bool& bce) {
  int err = 0;
  colors = 0;
  cursorShapes = false;
  bce = false;
  if (setupterm(nullptr, fd, &err) != OK) return false;
  colors = tigetnum(const_cast<char*>("colors"));
  if (colors < 0) colors = 0;
  char* ss = tigetstr(const_cast<char*>("Ss"));
  cursorShapes = ss != nullptr && ss != reinterpret_cast<char*>(-1);
  bce = tigetflag(const_cast<char*>("bce")) > 0;
  return true;
}

static bool HasString(const char* cap) {
  char* s = tigetstr(const_cast<char*>(cap));
  return s != nullptr && s != reinterpret_cast<char*>(-1);
}

bool TerminfoScrollRegion() {
  if (cur_term == nullptr) return false;
  return HasString("csr") && HasString("ind") && HasString("ri");
}

} // namespace platform::detail

// The console: a text window with teletype writing into display memory.
#include "platform/console.h"

#include <algorithm>
#include <cstring>

#include "platform/display.h"
#include "platform/internal.h"

namespace platform {

// Writes text into display memory inside a window whose corners are kept 0-based and inclusive,
// while callers pass 1-based numbers. Entry points first call EnsureWindow, so the corners are
// valid before use. The cursor belongs to the display layer: writing fetches it, works on a local
// copy and stores it back at the end. Blank cells take the current TextAttr.
uint8_t TextAttr = 0x07;

namespace {
// Window corners, 0-based screen coordinates, inclusive.
int winLeft = 0, winTop = 0, winRight = kLeastColumns - 1, winBottom = 24;
// While false, the corners are stale and the next EnsureWindow resets them to the full screen.
bool winSet = false;

void EnsureWindow() {
  if (!winSet) {
    winLeft = 0;
    winTop = 0;
    winRight = VideoColumns() - 1;
    winBottom = VideoRows() - 1;
    winSet = true;
  }
}

uint8_t* Cell(int col, int row) { return VideoMemory() + (size_t(row) * VideoColumns() + col) * 2; }

void FillRow(int row, int from, int to, uint8_t attr) {
  for (int c = from; c <= to; ++c) {
    uint8_t* p = Cell(c, row);
    p[0] = ' ';
    p[1] = attr;
  }
}

// Copies from the top down, so each row is read before it is overwritten. In a one-row window the
// loop does nothing and the row is just blanked.
void ScrollUp() {
  for (int r = winTop; r < winBottom; ++r)
    std::memmove(Cell(winLeft, r), Cell(winLeft, r + 1), size_t(winRight - winLeft + 1) * 2);
  FillRow(winBottom, winLeft, winRight, TextAttr);
}
} // namespace

// The window that reached the last row still does; any other is cut to the
// rows there are.
void detail::ConsoleRowsChanged(int oldRows, int newRows) {
  if (!winSet) return;
  if (winBottom == oldRows - 1 || winBottom > newRows - 1) winBottom = newRows - 1;
  // Going from 50 to 25 rows, a window on rows 30 to 49 gets bottom 24; its top would lie below
  // that, so it restarts at row 0.
  if (winTop > winBottom) winTop = 0;
}

// Likewise for the columns.
void detail::ConsoleColumnsChanged(int oldCols, int newCols) {
  if (!winSet) return;
  if (winRight == oldCols - 1 || winRight > newCols - 1) winRight = newCols - 1;
  if (winLeft > winRight) winLeft = 0;
  int col, row;
  GetCursorPos(col, row);
  if (col > winRight) SetCursorPos(winRight, row);
}

void ConsoleInit() {
  TextAttr = 0x07;
  // Forces EnsureWindow to take the full screen again, at the present row count.
  winSet = false;
  EnsureWindow();
  SetCursorPos(0, 0);
}

void ConsoleWindow(int left, int top, int right, int bottom) {
  EnsureWindow();
  // An impossible window is ignored, as the run-time library does.
  if (left < 1 || top < 1 || right > VideoColumns() || bottom > VideoRows() || left > right ||
      top > bottom)
    return;
  winLeft = left - 1;
  winTop = top - 1;
  winRight = right - 1;
  winBottom = bottom - 1;
  SetCursorPos(winLeft, winTop);
}

void GetConsoleWindow(int& left, int& top, int& right, int& bottom) {
  EnsureWindow();
  left = winLeft + 1;
  top = winTop + 1;
  right = winRight + 1;
  bottom = winBottom + 1;
}

void ClrScr() {
  EnsureWindow();
  for (int r = winTop; r <= winBottom; ++r) FillRow(r, winLeft, winRight, TextAttr);
  SetCursorPos(winLeft, winTop);
}

void ClrEol() {
  EnsureWindow();
  int col, row;
  GetCursorPos(col, row);
  if (row < winTop || row > winBottom || col > winRight) return;
  // A cursor left of the window clears from the window's edge, so cells outside stay untouched.
  FillRow(row, std::max(col, winLeft), winRight, TextAttr);
}

void GotoXY(int col, int row) {
  EnsureWindow();
  int c = winLeft + col - 1, r = winTop + row - 1;
  if (col < 1 || row < 1 || c > winRight || r > winBottom) return;
  SetCursorPos(c, r);
}

void InsLine() {
  EnsureWindow();
  int col, row;
  GetCursorPos(col, row);
  if (row < winTop || row > winBottom) return;
  // Runs from the bottom up; the other direction would copy the cursor's row over all those below.
  for (int r = winBottom; r > row; --r)
    std::memmove(Cell(winLeft, r), Cell(winLeft, r - 1), size_t(winRight - winLeft + 1) * 2);
  FillRow(row, winLeft, winRight, TextAttr);
}

int WhereX() {
  EnsureWindow();
  int col, row;
  GetCursorPos(col, row);
  return col - winLeft + 1;
}

int WhereY() {
  EnsureWindow();
  int col, row;
  GetCursorPos(col, row);
  return row - winTop + 1;
}

void ConsoleWrite(const std::string& text) {
  EnsureWindow();
  int col, row;
  GetCursorPos(col, row);
  // A cursor left outside the window (by a direct SetCursorPos) is taken
  // back into it before writing.
  col = std::clamp(col, winLeft, winRight);
  row = std::clamp(row, winTop, winBottom);
  auto newline = [&] {
    col = winLeft;
    if (row < winBottom)
      ++row;
    else
      ScrollUp();
  };
  for (unsigned char ch : text) {
    switch (ch) {
    case '\r':
      col = winLeft;
      break;
    case '\n':
      newline();
      break; // a line feed starts a new line
    case 8:
      if (col > winLeft) --col;
      break;
    case 7:
      detail::Bell();
      break;
    default: {
      uint8_t* p = Cell(col, row);
      p[0] = ch;
      p[1] = TextAttr;
      // The cursor moves on at once after the last column, so filling the bottom right cell
      // already scrolls the window.
      if (col < winRight)
        ++col;
      else
        newline();
    }
    }
  }
  SetCursorPos(col, row);
}

void ConsoleWriteLn(const std::string& text) { ConsoleWrite(text + "\r\n"); }

void ConsoleWriteLnKept(const std::string& text) {
  ConsoleWriteLn(text);
  int col, row;
  GetCursorPos(col, row); // the row below the line, even after a scroll
  KeepRowsAfterExit(row - 1, row - 1);
}

} // namespace platform

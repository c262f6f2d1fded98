// Cells of fields, with the multi-row rule for input areas past the last
// column (80, or the terminal's width where display memory follows it).
#include "screen/draw.h"
#include "forms/forms_internal.h"
#include "platform/display.h"

namespace forms::detail {

namespace {

// Screen position of column `col` on row `row` (both 1-based, col >= 1).
void Wrap(int row, int col, int& r, int& c) {
  const int cols = platform::VideoColumns();
  r = row + (col - 1) / cols;
  c = (col - 1) % cols + 1;
}

bool OnScreen(int r, int c) {
  return r >= 1 && r <= platform::VideoRows() && c >= 1 && c <= platform::VideoColumns();
}

} // namespace

void PutText(int row, int col, const std::string& text, uint8_t attr) {
  for (size_t i = 0; i < text.size(); ++i) {
    int r, c;
    if (col + int(i) < 1) continue;
    Wrap(row, col + int(i), r, c);
    if (OnScreen(r, c)) screen::WriteCells(r, c, std::string(1, text[i]), attr);
  }
}

void PutAttrs(int row, int col, int count, uint8_t attr) {
  for (int i = 0; i < count; ++i) {
    int r, c;
    if (col + i < 1) continue;
    Wrap(row, col + i, r, c);
    if (OnScreen(r, c)) screen::SetAttrs(r, c, 1, attr);
  }
}

void PlaceCursor(int row, int col) {
  int r, c;
  Wrap(row, col < 1 ? 1 : col, r, c);
  if (r > platform::VideoRows()) r = platform::VideoRows();
  if (r < 1) r = 1;
  platform::SetCursorPos(c - 1, r - 1);
}

} // namespace forms::detail

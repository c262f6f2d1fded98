/*
 * Draws text, attributes and framed boxes straight into display cells of two bytes, character then
 * attribute. Writes go through Cell, which gives null outside the screen, so a drawing that runs
 * past an edge loses only those cells. WriteAt, ColorArea and DrawBox first pass their coordinates
 * through ConvertPosition; the raw cell operations take them as given. DrawBox may draw a series
 * of growing frames before the final one, then puts the console window and cursor back.
 */
#include "screen/draw.h"

#include <algorithm>
#include <cmath>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/display.h"
#include "screen/colors.h"
#include "screen/internal.h"

namespace screen {

uint8_t RowColMode = 0;
uint8_t ClearBoxInterior = 1;
uint8_t ExplodeMode = 2;
uint16_t ExplodeDelay = 20;

namespace {

// Frame characters per style: top-left, bottom line, top line, top-right,
// side, bottom-left, bottom-right.
constexpr uint8_t kFrames[5][7] = {
    {0xDA, 0xC4, 0xC4, 0xBF, 0xB3, 0xC0, 0xD9}, {0xC9, 0xCD, 0xCD, 0xBB, 0xBA, 0xC8, 0xBC},
    {0xDB, 0xDC, 0xDF, 0xDB, 0xDB, 0xDB, 0xDB}, {0xD6, 0xC4, 0xC4, 0xB7, 0xBA, 0xD3, 0xBD},
    {0xD5, 0xCD, 0xCD, 0xB8, 0xB3, 0xD4, 0xBE},
};

void Put(int col, int row, uint8_t ch, uint8_t attr) {
  if (uint8_t* c = detail::Cell(col, row)) {
    c[0] = ch;
    c[1] = attr;
  }
}

void PutAttr(int col, int row, uint8_t attr) {
  if (uint8_t* c = detail::Cell(col, row)) c[1] = attr;
}

// One box at its size (clear, frame, shadow, title), absolute coordinates.
void DrawFrame(int left, int top, int right, int bottom, uint8_t style, const std::string& title) {
  uint8_t attr = StdAttr;
  // DrawBox does not put this back: after a box the console writes in StdAttr.
  platform::TextAttr = attr;
  if (ClearBoxInterior)
    for (int r = top; r <= bottom; ++r)
      for (int c = left; c <= right; ++c) Put(c, r, ' ', attr);

  int frame = style & 0x3F;
  if (frame > 5) frame = 1;
  if (frame != 0) {
    const uint8_t* f = kFrames[frame - 1];
    for (int c = left; c <= right; ++c) Put(c, top, f[2], attr);
    // The bottom line comes after the top one, so a box of one row shows the bottom line; the
    // corners come last because the sides overwrite the ends of both lines.
    for (int c = left; c <= right; ++c) Put(c, bottom, f[1], attr);
    for (int r = top; r <= bottom; ++r) {
      Put(left, r, f[4], attr);
      Put(right, r, f[4], attr);
    }
    Put(left, top, f[0], attr);
    Put(right, top, f[3], attr);
    Put(left, bottom, f[5], attr);
    Put(right, bottom, f[6], attr);
  }

  // The shadow changes attributes only, so the text beneath it stays, in 0x08.
  if (style & 0x80) {
    int width = right <= 78 ? 2 : (right == 79 ? 1 : 0);
    for (int r = top + 1; r <= bottom + 1; ++r)
      for (int k = 1; k <= width; ++k) PutAttr(right + k, r, 0x08);
    if (bottom < ScreenRows()) {
      // Ends in the same column as the side shadow: left 10, right 20, width 2 gives 11 cells,
      // columns 12 to 22.
      int count = (right - left) + width - 1;
      for (int k = 0; k < count; ++k) PutAttr(left + 2 + k, bottom + 1, 0x08);
    }
  }

  if (!title.empty()) {
    int inner = std::max(0, right - left);
    std::string t = title.substr(0, size_t(inner));
    // With left 1, right 11 and a title of 4, inner is 10 and the title starts in column 5.
    int start = left + (inner - int(t.size())) / 2 + 1;
    for (size_t i = 0; i < t.size(); ++i) Put(start + int(i), top, uint8_t(t[i]), attr);
  }
}

} // namespace

uint8_t* detail::Cell(int col, int row) {
  const int cols = platform::VideoColumns();
  if (col < 1 || col > cols || row < 1 || row > platform::VideoRows()) return nullptr;
  return platform::VideoMemory() + ((row - 1) * cols + (col - 1)) * 2;
}

int ScreenRows() {
  int b = platform::BiosRowsMinusOne();
  return b >= 25 ? b + 1 : 25;
}

int ViewRows() {
  int b = platform::BiosRowsMinusOne();
  return b > 25 ? b + 1 : 25;
}

// The pair comes in by value, so callers may pass the same variables as input and output.
void ConvertPosition(int a, int b, int& col, int& row) {
  if (!RowColMode) {
    col = a;
    row = b;
    return;
  }
  col = std::clamp(b + 1, 1, platform::VideoColumns());
  row = std::clamp(a + 1, 1, ScreenRows());
}

void WriteAt(int col, int row, const std::string& text) {
  ConvertPosition(col, row, col, row);
  int wl, wt, wr, wb;
  platform::GetConsoleWindow(wl, wt, wr, wb);
  // Window position to screen position: row 1 of a window whose top is 5 is screen row 5.
  WriteCells(wt + row - 1, wl + col - 1, text, StdAttr);
  platform::GotoXY(col + int(text.size()) + 1, row);
}

void ColorArea(int col, int row, int count, uint8_t fg, uint8_t bg) {
  ConvertPosition(col, row, col, row);
  SetAttrs(row, col, count, uint8_t(fg + bg * 16));
}

void DrawBox(int left, int top, int right, int bottom, uint8_t style, const std::string& title) {
  int cx = platform::WhereX(), cy = platform::WhereY();
  int wl, wt, wr, wb;
  platform::GetConsoleWindow(wl, wt, wr, wb);
  uint8_t savedMode = RowColMode;
  if (RowColMode) {
    ConvertPosition(left, top, left, top);
    ConvertPosition(right, bottom, right, bottom);
    RowColMode = 0;
  }

  bool explode = ExplodeMode == 0 || (ExplodeMode == 2 && (style & 0x40));
  style &= uint8_t(~0x40);

  if (explode) {
    // A twentieth of the size on each side per step: left 10, right 30 goes 20..20, 19..21 and so
    // on, reaching full size at about step 10. The loop then stops without drawing, as the final
    // frame follows.
    double mx = (left + right) / 2.0, my = (top + bottom) / 2.0;
    double dx = (right - left) / 20.0, dy = (bottom - top) / 20.0;
    double hx = 0, hy = 0;
    for (int step = 0; step < 1000; ++step) {
      int l = std::max(left, int(std::floor(mx - hx)));
      int r = std::min(right, int(std::ceil(mx + hx)));
      int t = std::max(top, int(std::floor(my - hy)));
      int b = std::min(bottom, int(std::ceil(my + hy)));
      if (l == left && r == right && t == top && b == bottom) break;
      DrawFrame(l, t, r, b, style, title);
      platform::Delay(ExplodeDelay);
      hx += dx;
      hy += dy;
    }
  }
  DrawFrame(left, top, right, bottom, style, title);

  platform::ConsoleWindow(wl, wt, wr, wb);
  platform::GotoXY(cx, cy);
  RowColMode = savedMode;
}

void WriteCells(int row, int col, const std::string& text, uint8_t attr) {
  for (size_t i = 0; i < text.size(); ++i) Put(col + int(i), row, uint8_t(text[i]), attr);
}

void SetAttrs(int row, int col, int count, uint8_t attr) {
  for (int i = 0; i < count; ++i) PutAttr(col + i, row, attr);
}

void CopyFromScreen(int row, int col, int count, uint8_t* dest) {
  for (int i = 0; i < count; ++i) {
    const uint8_t* c = detail::Cell(col + i, row);
    // Cells off the screen are filled too, so all 2 * count bytes of dest are set.
    dest[2 * i] = c ? c[0] : ' ';
    dest[2 * i + 1] = c ? c[1] : 0x07;
  }
}

void CopyToScreen(int row, int col, int count, const uint8_t* src) {
  for (int i = 0; i < count; ++i) Put(col + i, row, src[2 * i], src[2 * i + 1]);
}

} // namespace screen

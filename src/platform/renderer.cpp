// Display memory to terminal escape sequences.
#include "platform/renderer.h"

#include <cstring>

#include "platform/display.h"
#include "platform/keyboard.h"

namespace platform::render {

CursorMode CursorModeOf(uint16_t shape) {
  int start = shape >> 8, end = shape & 0xFF;
  if ((start & 0x20) || start > end) return CursorMode::Hidden;
  // the normal shape is one or two scan lines at the bottom of the cell
  return end - start >= 2 ? CursorMode::Insert : CursorMode::Normal;
}

void Invalidate(Screen& s) {
  s.valid = false;
  s.termCol = s.termRow = -1;
  s.attr = -1;
  s.cursorMode = -1;
  s.cursorVisible = -1;
}

static void AppendNum(std::string& out, int n) {
  char buf[12];
  int len = 0;
  do buf[len++] = char('0' + n % 10), n /= 10;
  while (n);
  while (len) out.push_back(buf[--len]);
}

std::string Sgr(uint8_t attr, bool color, bool brightCodes) {
  std::string s = "\x1b[0";
  int fg = attr & 0x0F, bg = (attr >> 4) & 7;
  if (color) {
    s += ';';
    if (fg >= 8 && brightCodes)
      AppendNum(s, 90 + AnsiIndex(fg & 7));
    else {
      if (fg >= 8) s += "1;";
      AppendNum(s, 30 + AnsiIndex(fg & 7));
    }
    s += ';';
    AppendNum(s, 40 + AnsiIndex(bg));
  } else {
    // monochrome: reverse, underline, high intensity as the MDA shows them
    if (bg == 7 && (fg & 7) != 7)
      s += ";7";
    else if ((fg & 7) == 1 && bg == 0)
      s += ";4";
    if (fg & 8) s += ";1";
  }
  if (attr & 0x80) s += ";5";
  s += 'm';
  return s;
}

void AppendGlyph(std::string& out, uint8_t ch) {
  if (ch >= 0x20 && ch < 0x7F) {
    out.push_back(char(ch));
    return;
  }
  char32_t u = UnicodeFromCp437(ch);
  if (u < 0x80)
    out.push_back(char(u));
  else if (u < 0x800) {
    out.push_back(char(0xC0 | u >> 6));
    out.push_back(char(0x80 | (u & 0x3F)));
  } else {
    out.push_back(char(0xE0 | u >> 12));
    out.push_back(char(0x80 | ((u >> 6) & 0x3F)));
    out.push_back(char(0x80 | (u & 0x3F)));
  }
}

// On a monochrome display attribute 0 (and 0x08, 0x80, 0x88) is invisible.
static bool Invisible(uint8_t attr, bool color) { return !color && (attr & 0x77) == 0; }

static void MoveTo(Screen& s, int col, int row, std::string& out) {
  if (s.termCol == col && s.termRow == row) return;
  out += "\x1b[";
  AppendNum(out, row + 1);
  out += ';';
  AppendNum(out, col + 1);
  out += 'H';
  s.termCol = col;
  s.termRow = row;
}

namespace {

// An estimate of the bytes that bring row b to row a: each differing cell,
// and a cursor move for each run of them.
int RowDiff(const uint8_t* a, const uint8_t* b, int cols) {
  constexpr int kMoveCost = 8;
  int n = 0;
  bool inRun = false;
  for (int c = 0; c < cols; ++c) {
    const bool differs = a[c * 2] != b[c * 2] || a[c * 2 + 1] != b[c * 2 + 1];
    if (differs) n += inRun ? 1 : 1 + kMoveCost;
    inRun = differs;
  }
  return n;
}

// What a scroll costs beyond the bytes it saves: the region, the index, the
// reset, and the exposed row sent whole.
int ScrollOverhead(int cols) { return 24 + cols + 8; }

// Finds the block of rows that display memory shows moved by one line
// against what the terminal shows, where scrolling it saves the most cells.
// Returns the exposed row (the new bottom row for a move up, the new top row
// for a move down) or -1 when no scroll pays.
int ScrollIfItPays(Screen& s, const uint8_t* cells, int rows, std::string& out) {
  const int cols = s.cols, overhead = ScrollOverhead(cols);
  const size_t rowBytes = size_t(cols) * 2;
  std::vector<int> same(static_cast<size_t>(rows), 0);
  int changed = 0;
  for (int r = 0; r < rows; ++r) {
    same[size_t(r)] = RowDiff(cells + r * rowBytes, s.cells.data() + r * rowBytes, cols);
    changed += same[size_t(r)];
  }
  if (changed <= overhead) return -1;
  int bestGain = 0, bestTop = -1, bestBottom = -1;
  bool bestUp = true;
  for (int dir = 0; dir < 2; ++dir) {
    const bool up = dir == 0;
    // gain[r]: cells saved on row r when it shows the shown row next to it
    std::vector<int> gain(static_cast<size_t>(rows), 0);
    for (int r = 0; r < rows; ++r) {
      const int from = up ? r + 1 : r - 1;
      if (from < 0 || from >= rows) continue;
      gain[size_t(r)] = same[size_t(r)] - RowDiff(cells + r * rowBytes,
                                                  s.cells.data() + size_t(from) * rowBytes, cols);
    }
    // up: region [a, b] moves rows a..b-1, exposes b; down: moves a+1..b, exposes a
    for (int a = 0; a < rows; ++a) {
      int sum = 0;
      for (int b = a + 1; b < (s.scrollToLastRow ? rows : rows - 1); ++b) {
        const int exposed = up ? b : a;
        if (up)
          sum += gain[size_t(b - 1)];
        else
          sum += gain[size_t(b)];
        const int total = sum + same[size_t(exposed)] - overhead;
        if (total > bestGain) {
          bestGain = total;
          bestTop = a;
          bestBottom = b;
          bestUp = up;
        }
      }
    }
  }
  if (bestTop < 0) return -1;

  if (s.cursorVisible != 0) {
    out += "\x1b[?25l";
    s.cursorVisible = 0;
  }
  // the exposed line is erased in the default colours
  out += "\x1b[0m\x1b[";
  AppendNum(out, bestTop + 1);
  out += ';';
  AppendNum(out, bestBottom + 1);
  out += "r\x1b[";
  AppendNum(out, (bestUp ? bestBottom : bestTop) + 1);
  out += ";1H";
  out += bestUp ? "\x1b"
                  "D"
                : "\x1b"
                  "M";
  out += "\x1b[r";
  s.attr = -1;
  s.termCol = s.termRow = 0; // resetting the region homes the cursor
  uint8_t* shown = s.cells.data();
  const int exposed = bestUp ? bestBottom : bestTop;
  if (bestUp)
    std::memmove(shown + bestTop * rowBytes, shown + (bestTop + 1) * rowBytes,
                 size_t(bestBottom - bestTop) * rowBytes);
  else
    std::memmove(shown + (bestTop + 1) * rowBytes, shown + bestTop * rowBytes,
                 size_t(bestBottom - bestTop) * rowBytes);
  return exposed;
}

} // namespace

void Render(Screen& s, const uint8_t* cells, int rows, int col, int row, uint16_t shape,
            std::string& out) {
  const int cols = s.cols;
  size_t n = size_t(rows) * cols * 2;
  bool full = !s.valid || s.rows != rows || s.drawnCols != cols || s.cells.size() != n;
  if (full) {
    s.rows = rows;
    s.drawnCols = cols;
    if (s.bce) {
      // erase in the colours of most blanks; those blanks need not be sent
      size_t count[256] = {};
      for (size_t i = 0; i < n; i += 2)
        if (cells[i] == ' ') ++count[cells[i + 1]];
      uint8_t at = cells[1];
      for (int a = 0; a < 256; ++a)
        if (count[a] > count[at]) at = uint8_t(a);
      out += Sgr(at, s.color, s.brightCodes);
      out += "\x1b[H\x1b[2J";
      s.cells.assign(n, ' ');
      for (size_t i = 1; i < n; i += 2) s.cells[i] = at;
      s.attr = at;
      full = false;
    } else {
      s.cells.assign(n, 0);
      out += "\x1b[0m\x1b[H\x1b[2J";
      s.attr = -1;
    }
    s.termCol = s.termRow = 0;
    s.beyondBlank = true;
  }
  if (s.blankBeyond && !s.beyondBlank) {
    if (s.termCols > cols) {
      out += "\x1b[0m";
      s.attr = -1;
      for (int r = 0; r < rows; ++r) {
        out += "\x1b[";
        AppendNum(out, r + 1);
        out += ';';
        AppendNum(out, cols + 1);
        out += "H\x1b[K";
      }
      s.termCol = s.termRow = -1;
    }
    s.beyondBlank = true;
  }
  int exposed = -1;
  if (!full && s.scrollRegion) exposed = ScrollIfItPays(s, cells, rows, out);
  bool hidCursor = false;
  for (int r = 0; r < rows; ++r) {
    const uint8_t* src = cells + size_t(r) * cols * 2;
    uint8_t* shown = s.cells.data() + size_t(r) * cols * 2;
    const bool all = full || r == exposed;
    if (!all && std::memcmp(src, shown, cols * 2) == 0) continue;
    for (int c = 0; c < cols; ++c) {
      uint8_t ch = src[c * 2], at = src[c * 2 + 1];
      if (!all && shown[c * 2] == ch && shown[c * 2 + 1] == at) continue;
      if (!hidCursor && s.cursorVisible != 0) {
        out += "\x1b[?25l"; // no cursor flying over the picture
        s.cursorVisible = 0;
      }
      hidCursor = true;
      MoveTo(s, c, r, out);
      if (s.attr != at) {
        out += Sgr(at, s.color, s.brightCodes);
        s.attr = at;
      }
      AppendGlyph(out, Invisible(at, s.color) ? uint8_t(' ') : ch);
      shown[c * 2] = ch;
      shown[c * 2 + 1] = at;
      // past the last column the terminal's cursor position is its own
      if (++s.termCol >= cols) s.termCol = s.termRow = -1;
    }
  }
  s.valid = true;
  CursorMode mode = CursorModeOf(shape);
  if (mode == CursorMode::Hidden || col < 0 || row < 0 || row >= rows || col >= cols) {
    if (s.cursorVisible != 0) {
      out += "\x1b[?25l";
      s.cursorVisible = 0;
    }
    return;
  }
  MoveTo(s, col, row, out);
  if (s.cursorMode != int(mode)) {
    if (s.cursorShapes)
      out += mode == CursorMode::Insert ? "\x1b[1 q" : "\x1b[3 q";
    else if (s.linuxCursor)
      out += mode == CursorMode::Insert ? "\x1b[?4c" : "\x1b[?2c";
    s.cursorMode = int(mode);
  }
  if (s.cursorVisible != 1) {
    out += "\x1b[?25h";
    s.cursorVisible = 1;
  }
}

std::string RowAsText(const uint8_t* rowCells, bool color, bool brightCodes, int cols) {
  int last = cols - 1;
  while (last >= 0 && (rowCells[last * 2] == ' ' || rowCells[last * 2] == 0)) --last;
  std::string out;
  int attr = -1;
  for (int c = 0; c <= last; ++c) {
    uint8_t ch = rowCells[c * 2], at = rowCells[c * 2 + 1];
    if (at != attr) {
      out += Sgr(at, color, brightCodes);
      attr = at;
    }
    AppendGlyph(out, Invisible(at, color) ? uint8_t(' ') : ch);
  }
  out += "\x1b[0m";
  return out;
}

} // namespace platform::render

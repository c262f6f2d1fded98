// The editor's screen: geometry, frame, text area with the block highlight,
// status line, ruler and cursor.
#include <algorithm>

#include "editor/internal.h"
#include "platform/console.h"
#include "platform/display.h"
#include "screen/colors.h"
#include "screen/cursor.h"
#include "screen/draw.h"
#include "screen/strings.h"

namespace editor::detail {

uint8_t SlotAttr(int slot) {
  const Color& c = R.colors[slot];
  return screen::MakeAttr(c.fg, c.bg);
}

// Works out the text area, status row and ruler row from R.win and R.opt, so it has to run again
// whenever either changes. Row 0 means that the status line or ruler is not shown, and the drawing
// functions test for it.
void ComputeGeometry() {
  const WindowRec& w = R.win;
  if (w.style != 0) {
    R.textLeft = w.left + 1;
    R.textRight = w.right - 1;
    R.textTop = R.opt.noStatus ? w.top + 1 : w.top + 2;
    R.textBottom = w.bottom - 1;
    R.statusRow = R.opt.noStatus ? 0 : w.top + 1;
  } else {
    R.textLeft = w.left;
    R.textRight = w.right;
    R.textTop = R.opt.noStatus ? w.top : w.top + 1;
    R.textBottom = w.bottom;
    R.statusRow = R.opt.noStatus ? 0 : w.top;
  }
  R.rulerRow = 0;
  if (R.opt.ruler && !R.opt.fullScreen) {
    // The ruler takes its row from the bottom of the text area, so the height below must be worked
    // out after this.
    R.rulerRow = R.textBottom;
    --R.textBottom;
  }
  R.width = std::max(1, R.textRight - R.textLeft + 1);
  R.height = std::max(1, R.textBottom - R.textTop + 1);
}

std::string DisplayName() {
  if (R.blockState == 1) return "Grow Mode   ";
  if (R.blockState == 2) return "Shrink Mode ";
  if (R.blockState == 3) return "Move Mode   ";
  if (MemoMode) return " >> MEMO << ";
  // the name as given, in the room the status line has; a longer one loses
  // its start
  std::string name = ShownName(FileName == kNoName ? FileName : ShortName(FileName));
  // In an 80-column window the room is 36, so a 40-character name shows as "..." and its last 33
  // characters. Short names are padded to 12, the width of the mode labels above.
  size_t room = size_t(std::max(12, R.width - 44));
  if (name.size() > room) name = "..." + name.substr(name.size() - (room - 3));
  if (name.size() < 12) name.resize(12, ' ');
  return name;
}

void DrawFrame() {
  screen::SetColors(R.colors[3].fg, R.colors[3].bg, R.colors[3].fg, R.colors[3].bg);
  if (R.win.style != 0) {
    // The box setting belongs to the whole screen module, so it is put back after the frame is
    // drawn.
    uint8_t keepClear = screen::ClearBoxInterior;
    screen::ClearBoxInterior = 1;
    screen::DrawBox(R.win.left, R.win.top, R.win.right, R.win.bottom, R.win.style,
                    R.opt.fullScreen ? std::string() : R.win.title);
    screen::ClearBoxInterior = keepClear;
  }
}

static std::string LeftNumber(int n, int width) {
  std::string s = std::to_string(n);
  if (int(s.size()) < width) s.resize(width, ' ');
  return s;
}

void DrawStatus() {
  if (R.statusRow == 0) return;
  std::string s;
  if (!R.statusMessage.empty()) {
    s = R.statusMessage;
  } else {
    s = DisplayName() + " Line " + LeftNumber(R.line, 5) + " Col " + LeftNumber(R.col, 3) + " " +
        (InsertMode ? "Insert   " : "OverWrite") + " " + (WordWrap ? "Wrap ON " : "Wrap OFF") +
        " " + (B.marked ? "Block" : "     ") + (R.readOnlyWhy.empty() ? "" : " Read only");
  }
  // Cut first and then padded to the window width, so that a shorter text wipes out what the row
  // held before.
  s = s.substr(0, std::min(platform::VideoColumns(), R.width));
  s.resize(R.width, ' ');
  screen::WriteCells(R.statusRow, R.textLeft, s, SlotAttr(R.statusMessage.empty() ? 4 : 2));
}

static void DrawRuler() {
  if (R.rulerRow == 0) return;
  std::string ruler(254, char(0xF9));
  // Each tenth column shows its tens digit: column 10 gets 1, column 100 gets 0, column 120 gets
  // 2.
  for (int i = 10; i <= 254; i += 10) ruler[i - 1] = char('0' + (i / 10) % 10);
  if (WordWrap && WrapWidth >= 1 && WrapWidth <= 254) ruler[WrapWidth - 1] = ']';
  std::string part = R.firstCol <= 254 ? ruler.substr(R.firstCol - 1) : std::string();
  part.resize(R.width, ' ');
  screen::WriteCells(R.rulerRow, R.textLeft, part.substr(0, R.width), SlotAttr(4));
}

// The begin column is inside the block and the end column is outside: from column 3 to 5 on one
// line, columns 3 and 4 are marked. An end column of 255 takes in the whole rest of the last line.
bool InBlock(int line, int col) {
  if (!B.marked) return false;
  if (line < B.bLine || line > B.eLine) return false;
  if (line == B.bLine && col < B.bCol) return false;
  if (line == B.eLine && B.eCol != 255 && col >= B.eCol) return false;
  return true;
}

// tavo-edit shows a tab as blanks to the next multiple of 8 and a NUL as a
// middle dot; the memo editor shows every character as one cell.
static bool Expanding() { return !MemoMode; }

constexpr char kNulMark = char(0xFA); // the middle dot of code page 437

// Turns a character column into a screen column by walking the line from its start. With "a", a
// tab and "b", character column 3 is screen column 9. Columns past the end of the line count one
// cell each.
int ScreenCol(int n, int col) {
  if (!Expanding() || n < 1 || n > LineCount) return col;
  const std::string& l = Line(n);
  int v = 1;
  for (int i = 1; i < col; ++i)
    v = (i <= int(l.size()) && l[size_t(i - 1)] == '\t') ? (v - 1) / 8 * 8 + 9 : v + 1;
  return v;
}

// The cells of line n from screen column R.firstCol, and the character
// column each cell shows.
static std::string Cells(int n, std::vector<int>& colOf) {
  std::string text;
  colOf.clear();
  if (n <= LineCount) {
    const std::string& l = Line(n);
    if (!Expanding()) {
      if (R.firstCol <= int(l.size())) text = l.substr(R.firstCol - 1, R.width);
      for (int i = 0; i < R.width; ++i) colOf.push_back(R.firstCol + i);
    } else {
      // This is the first screen column past the right edge. Counting starts at column 1 even when
      // the view is scrolled, because the width of a tab depends on where it starts.
      int v = 1, last = R.firstCol + R.width;
      for (size_t i = 0; i < l.size() && v < last; ++i) {
        int next = l[i] == '\t' ? (v - 1) / 8 * 8 + 9 : v + 1;
        char shown = l[i] == '\t' ? ' ' : l[i] == '\0' ? kNulMark : l[i];
        for (; v < next && v < last; ++v)
          if (v >= R.firstCol) {
            // Each cell of a tab is given the tab's own character column, so the highlight covers
            // a tab wholly or not at all, even when its left part is scrolled out.
            text.push_back(shown);
            colOf.push_back(int(i) + 1);
          }
      }
      // Cells after the line's end get the character columns that follow it, so a block highlight
      // runs on to the window edge.
      for (int c = int(l.size()) + 1; int(colOf.size()) < R.width; ++c, ++v)
        if (v >= R.firstCol) colOf.push_back(c);
    }
  }
  while (int(colOf.size()) < R.width) colOf.push_back(R.firstCol + int(colOf.size()));
  return text;
}

static void DrawLine(int row, int n) {
  std::vector<int> colOf;
  std::string text = Cells(n, colOf);
  text.resize(R.width, ' ');
  uint8_t normal = SlotAttr(1), marked = SlotAttr(2);
  // Cells go straight into display memory, so the last cell of the window
  // never scrolls the screen.
  if (!B.marked || n > LineCount || n < B.bLine || n > B.eLine) {
    screen::WriteCells(row, R.textLeft, text, normal);
    return;
  }
  // The row is written in runs of cells that are all inside or all outside the block, one
  // attribute for each run.
  int start = 0;
  while (start < R.width) {
    bool in = InBlock(n, colOf[size_t(start)]);
    int end = start;
    while (end < R.width && InBlock(n, colOf[size_t(end)]) == in) ++end;
    screen::WriteCells(row, R.textLeft + start, text.substr(start, end - start),
                       in ? marked : normal);
    start = end;
  }
}

void KeepCursorVisible() {
  if (R.line < 1) R.line = 1;
  if (R.line > LineCount) R.line = LineCount;
  R.col = std::clamp(R.col, 1, 255);
  if (R.line < R.topLine) R.topLine = R.line;
  if (R.line > R.topLine + R.height - 1) R.topLine = R.line - R.height + 1;
  if (R.topLine < 1) R.topLine = 1;
  int sc = ScreenCol(R.line, R.col);
  if (sc < R.firstCol) R.firstCol = sc;
  if (sc > R.firstCol + R.width - 1) R.firstCol = sc - R.width + 1;
}

void DrawAll() {
  // A resize is taken in first, since it changes the geometry that all the steps below use.
  FollowResize();
  screen::CursorOff();
  KeepCursorVisible();
  for (int r = 0; r < R.height; ++r) DrawLine(R.textTop + r, R.topLine + r);
  DrawStatus();
  DrawRuler();
  ShowCursor();
}

void ShowCursor() {
  bool color = screen::IsColorDisplay();
  uint16_t shape = color ? 0x0607 : 0x0B0C;
  // The high byte is the cursor's first scan line, so insert mode shows a cursor one line taller:
  // 0x0607 becomes 0x0507.
  if (InsertMode) shape = uint16_t(shape - 0x0100);
  platform::SetCursorPos(R.textLeft + (ScreenCol(R.line, R.col) - R.firstCol) - 1,
                         R.textTop + (R.line - R.topLine) - 1);
  screen::SetCursorShape(shape);
}

void ScreenSave() {
  int rows = platform::VideoRows();
  // The column count is kept with the cells, two bytes each, because ScreenRestore needs the old
  // row length to find where each row begins.
  R.savedCols = platform::VideoColumns();
  R.savedScreen.assign(platform::VideoMemory(),
                       platform::VideoMemory() + size_t(rows) * R.savedCols * 2);
  R.haveScreen = true;
}

// At another size the cells the screen still has come back.
void ScreenRestore() {
  if (!R.haveScreen) return;
  // Row lengths in bytes, then and now. Going from 80 to 100 columns, 160 bytes of each row are
  // copied to offsets 200 apart.
  const size_t from = size_t(R.savedCols) * 2, to = size_t(platform::VideoColumns()) * 2;
  const int rows = std::min(platform::VideoRows(), int(R.savedScreen.size() / from));
  for (int r = 0; r < rows; ++r)
    std::copy_n(R.savedScreen.begin() + std::ptrdiff_t(r * from), std::min(from, to),
                platform::VideoMemory() + r * to);
}

int ToneCount = 0;
unsigned LastToneHz = 0;

// Rings the console bell. The pitch is only recorded in LastToneHz and the duration is ignored, so
// different tones sound alike.
void Tone(unsigned hz, unsigned) {
  ++ToneCount;
  LastToneHz = hz;
  platform::ConsoleWrite("\x07");
}

void ErrorTone() { Tone(2200, 30); }

void RefuseTone() {
  Tone(990, 30);
  Tone(770, 30);
}

} // namespace editor::detail

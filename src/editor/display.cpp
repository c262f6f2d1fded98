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

// Works out which screen rows and columns the editor may use and paints the text, status line,
// ruler and cursor there. ComputeGeometry turns the window and options into the text area, which
// has to be settled before anything is drawn. DrawAll then fits the view to the cursor and
// repaints from R, B and the lines. ScreenSave and ScreenRestore hold the picture that was there
// before the editor, and the tone functions give audible refusals.
uint8_t SlotAttr(int slot) {
  const Color& c = R.colors[slot];
  return screen::MakeAttr(c.fg, c.bg);
}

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
  // Row 0 means there is no ruler, as it does for the status row; the drawing functions return at
  // once on it.
  R.rulerRow = 0;
  if (R.opt.ruler && !R.opt.fullScreen) {
    R.rulerRow = R.textBottom;
    --R.textBottom;
  }
  R.width = std::max(1, R.textRight - R.textLeft + 1);
  R.height = std::max(1, R.textBottom - R.textTop + 1);
}

// Each result is exactly 12 characters wide, so the line and column numbers after it keep their
// place on the status line.
std::string DisplayName() {
  if (R.blockState == 1) return "Grow Mode   ";
  if (R.blockState == 2) return "Shrink Mode ";
  if (R.blockState == 3) return "Move Mode   ";
  if (MemoMode) return " >> MEMO << ";
  std::string name = ShownName(FileName);
  size_t slash = name.rfind('/');
  if (slash != std::string::npos) name = name.substr(slash + 1);
  name = screen::UpperCase(name).substr(0, 12);
  name.resize(12, ' ');
  return name;
}

void DrawFrame() {
  screen::SetColors(R.colors[3].fg, R.colors[3].bg, R.colors[3].fg, R.colors[3].bg);
  if (R.win.style != 0) {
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
        " " + (B.marked ? "Block" : "     ");
  }
  s = s.substr(0, std::min(80, R.width));
  s.resize(R.width, ' ');
  screen::WriteCells(R.statusRow, R.textLeft, s, SlotAttr(R.statusMessage.empty() ? 4 : 2));
}

static void DrawRuler() {
  if (R.rulerRow == 0) return;
  std::string ruler(254, char(0xF9));
  for (int i = 10; i <= 254; i += 10) ruler[i - 1] = char('0' + (i / 10) % 10);
  if (WordWrap && WrapWidth >= 1 && WrapWidth <= 254) ruler[WrapWidth - 1] = ']';
  std::string part = R.firstCol <= 254 ? ruler.substr(R.firstCol - 1) : std::string();
  part.resize(R.width, ' ');
  screen::WriteCells(R.rulerRow, R.textLeft, part.substr(0, R.width), SlotAttr(4));
}

// The end column is the first one outside the block, except that 255 takes in the rest of the
// line. A block from column 3 to 6 on one line covers 3, 4 and 5.
bool InBlock(int line, int col) {
  if (!B.marked) return false;
  if (line < B.bLine || line > B.eLine) return false;
  if (line == B.bLine && col < B.bCol) return false;
  if (line == B.eLine && B.eCol != 255 && col >= B.eCol) return false;
  return true;
}

static void DrawLine(int row, int n) {
  std::string text;
  if (n <= LineCount) {
    const std::string& l = Line(n);
    if (R.firstCol <= int(l.size())) text = l.substr(R.firstCol - 1, R.width);
  }
  text.resize(R.width, ' ');
  uint8_t normal = SlotAttr(1), marked = SlotAttr(2);
  // Cells go straight into display memory, so the last cell of the window
  // never scrolls the screen.
  if (!B.marked || n > LineCount || n < B.bLine || n > B.eLine) {
    screen::WriteCells(row, R.textLeft, text, normal);
    return;
  }
  // Writes the line in runs of one colour: columns 3 to 5 marked in an 80-column view give runs of
  // 2, 3 and 75 cells.
  int start = 0;
  while (start < R.width) {
    bool in = InBlock(n, R.firstCol + start);
    int end = start;
    while (end < R.width && InBlock(n, R.firstCol + end) == in) ++end;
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
  if (R.col < R.firstCol) R.firstCol = R.col;
  if (R.col > R.firstCol + R.width - 1) R.firstCol = R.col - R.width + 1;
}

void DrawAll() {
  screen::CursorOff();
  // Has to come before the drawing, which reads the top line and first column set here.
  KeepCursorVisible();
  for (int r = 0; r < R.height; ++r) DrawLine(R.textTop + r, R.topLine + r);
  DrawStatus();
  DrawRuler();
  ShowCursor();
}

void ShowCursor() {
  bool color = screen::IsColorDisplay();
  uint16_t shape = color ? 0x0607 : 0x0B0C;
  // Starts the shape one scan line higher, 0x0507 for 0x0607, so insert mode shows a taller
  // cursor.
  if (InsertMode) shape = uint16_t(shape - 0x0100);
  platform::SetCursorPos(R.textLeft + (R.col - R.firstCol) - 1,
                         R.textTop + (R.line - R.topLine) - 1);
  screen::SetCursorShape(shape);
}

void ScreenSave() {
  int rows = platform::VideoRows();
  // A row is 80 cells of a character and an attribute, 160 bytes.
  R.savedScreen.assign(platform::VideoMemory(), platform::VideoMemory() + rows * 160);
  R.haveScreen = true;
}

void ScreenRestore() {
  if (!R.haveScreen) return;
  // Takes the smaller row count, so after a change of screen size the copy stays within both the
  // saved picture and the display.
  int rows = std::min(platform::VideoRows(), int(R.savedScreen.size() / 160));
  std::copy(R.savedScreen.begin(), R.savedScreen.begin() + rows * 160, platform::VideoMemory());
}

int ToneCount = 0;
unsigned LastToneHz = 0;

// The console bell has no pitch or length, so the frequency is only recorded.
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

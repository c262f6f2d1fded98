// The framed, scrolling pick list.
#include <algorithm>

#include "editor/pick.h"
#include "platform/display.h"
#include "platform/keyboard.h"
#include "screen/colors.h"
#include "screen/cursor.h"
#include "screen/draw.h"
#include "screen/strings.h"
#include "screen/windows.h"

namespace editor {

// Lets the user choose one item number from a framed, scrolling list whose texts come from a
// callback. The setters fill the shared Pick, and PickList reads the window, colours and options
// from it during its whole run, again after each resize, so a setter counts only if it runs before
// the list opens or inside the relayout callback. PickList opens the box, then repeats reading a
// key, moving the current item and drawing until a key ends the loop, and puts back the screen
// state it changed.
PickSettings Pick;

void InitPick() { Pick = PickSettings(); }

void SetPickColors(uint8_t fg, uint8_t bg, uint8_t enhFg, uint8_t enhBg) {
  Pick.fg = fg, Pick.bg = bg, Pick.enhFg = enhFg, Pick.enhBg = enhBg;
}

// Takes 1-based column and row pairs, or 0-based row and column pairs in RowColMode, and keeps
// 0-based edges clamped to the screen. In RowColMode, row 4 and column 9 become r1 = 5 and c1 =
// 10, and are stored as top 4 and left 9.
void SetPickWindow(int x1, int y1, int x2, int y2, uint8_t style, const std::string& title) {
  int c1 = x1, r1 = y1, c2 = x2, r2 = y2;
  if (screen::RowColMode) { // row then column, 0-based
    c1 = y1 + 1, r1 = x1 + 1, c2 = y2 + 1, r2 = x2 + 1;
  }
  int lastRow = screen::ViewRows() - 1, lastCol = platform::VideoColumns() - 1;
  Pick.left = std::clamp(c1 - 1, 0, lastCol);
  Pick.top = std::clamp(r1 - 1, 0, lastRow);
  Pick.right = std::clamp(c2 - 1, 0, lastCol);
  Pick.bottom = std::clamp(r2 - 1, 0, lastRow);
  Pick.style = style;
  Pick.title = title.substr(0, 80);
  // A title wider than the inside pushes the right edge out. With left 10, right 20 and a title of
  // 20 characters, the right edge becomes 31, which leaves 20 inner columns, unless the last
  // screen column stops it.
  if (Pick.right - Pick.left - 1 < int(Pick.title.size()))
    Pick.right = std::min(lastCol, Pick.left + int(Pick.title.size()) + 1);
}

static uint8_t BottomLineChar(uint8_t style) {
  // The mask drops the two high bits, one of which (0x80) is the shadow flag, so a shadowed style
  // gets the same line character.
  switch (style & 0x3F) {
  case 0:
    return ' ';
  case 2:
  case 5:
    return 0xCD;
  case 3:
    return 0xDC;
  default:
    return 0xC4;
  }
}

// Returns the chosen item number, 0 for Esc, -1 or -2 for the side exits on keys 19 and 4, and -3
// when the screen under the box could not be saved.
int32_t PickList(const std::function<std::string(int32_t)>& itemText, int32_t first, int32_t last,
                 int32_t initial) {
  // std::clamp needs its lower bound first, so reversed limits are swapped before use.
  if (last < first) std::swap(first, last);
  int32_t cur = std::clamp(initial, first, last);
  int keepCol, keepRow;
  platform::GetCursorPos(keepCol, keepRow);
  uint16_t keepShape = screen::GetCursorShape();
  uint8_t rowCol = screen::RowColMode;
  screen::RowColMode = 1;
  screen::PushColors();
  screen::SetColors(Pick.fg, Pick.bg, Pick.enhFg, Pick.enhBg);
  uint8_t normal = screen::MakeAttr(Pick.fg, Pick.bg);
  uint8_t high = screen::MakeAttr(Pick.enhFg, Pick.enhBg);
  // With equal attributes the current item could not be told from the others, so the normal
  // colours are reversed for it.
  if (high == normal) high = screen::MakeAttr(Pick.bg, Pick.fg);
  bool saved = false;
  int page = 1, inner = 0;
  // The box in Pick's window; false when the screen under it could not be
  // saved.
  auto open = [&]() {
    int rows = platform::VideoRows();
    if (Pick.saveScreen) {
      int depth = screen::WindowStackDepth();
      bool shadow = Pick.style & 0x80;
      screen::PushWindow(Pick.left + 1, Pick.top + 1,
                         std::min(platform::VideoColumns(), Pick.right + 1 + (shadow ? 3 : 0)),
                         std::min(rows, Pick.bottom + 1 + (shadow ? 1 : 0)));
      // An unchanged stack depth means that nothing was pushed. Stopping here leaves the screen
      // undrawn and saved false, so no window is popped later.
      if (screen::WindowStackDepth() == depth) return false;
      saved = true;
    }
    screen::DrawBox(Pick.top, Pick.left, Pick.bottom, Pick.right, Pick.style, Pick.title);
    page = std::max(1, Pick.bottom - Pick.top - 1);
    inner = std::max(0, Pick.right - Pick.left - 1);
    return true;
  };
  if (!open()) {
    screen::PopColors();
    screen::RowColMode = rowCol;
    return -3;
  }
  // Puts the current item mid-page, then pulls the page back from the end. For items 1 to 100,
  // page 10 and item 98, top is first 93, then 91, so that the last row shows 100.
  int32_t top = std::max(first, cur - page / 2);
  if (top + page - 1 > last) top = std::max(first, last - page + 1);
  screen::CursorOff();

  auto draw = [&]() {
    if (cur < top) top = cur;
    // Scrolls just far enough: with page 10 and top 1, moving to item 11 makes top 2.
    if (cur > top + page - 1) top = cur - page + 1;
    for (int i = 0; i < page; ++i) {
      int32_t item = top + i;
      std::string text = item <= last ? itemText(item) : std::string();
      // Padding to the inner width wipes what the row showed before, and rows past the last item
      // become blank.
      text.resize(inner, ' ');
      screen::WriteCells(Pick.top + 2 + i, Pick.left + 2, text.substr(0, inner),
                         item == cur ? high : normal);
    }
    if (last - first + 1 > page && Pick.right >= 3) {
      std::string ind;
      if (cur == first)
        ind = {char(BottomLineChar(Pick.style)), char(25)};
      else if (cur == last)
        ind = {char(24), char(BottomLineChar(Pick.style))};
      else
        ind = {char(24), char(25)};
      screen::WriteCells(Pick.bottom + 1, Pick.right + 1 - 3, ind, normal);
    }
  };
  draw();
  int32_t result = 0;
  unsigned sizes = platform::ScreenResizeCount();
  for (;;) {
    if (Pick.relayout) {
      // Waits only when neither a resize nor a key is pending, so that a resize is handled before
      // the blocking key read below.
      if (platform::ScreenResizeCount() == sizes && !platform::KeyPressed())
        platform::WaitForKeyOrResize(sizes);
      if (platform::ScreenResizeCount() != sizes) {
        // the list is taken away, the screen below laid out at the new
        // size, and the list drawn again with the same choice
        if (saved) screen::PopWindow();
        // Cleared before open() runs again, because a failed open() would otherwise leave the
        // final PopWindow taking off a window that is not this list's.
        saved = false;
        screen::RowColMode = rowCol;
        Pick.relayout();
        sizes = platform::ScreenResizeCount();
        screen::RowColMode = 1;
        screen::SetColors(Pick.fg, Pick.bg, Pick.enhFg, Pick.enhBg);
        if (!open()) {
          result = -3;
          break;
        }
        screen::CursorOff();
        draw();
        continue;
      }
    }
    platform::KeyEvent ev = platform::ReadKeyEvent();
    int key = ev.ch;
    // Extended keys are turned into control characters, so scan 72 and a typed character 5 share
    // one case below. Other extended keys are skipped without a redraw.
    if (ev.ch == 0) {
      switch (ev.scan) {
      case 71:
        key = 1;
        break;
      case 72:
        key = 5;
        break;
      case 73:
        key = 18;
        break;
      case 75:
        key = 19;
        break;
      case 77:
        key = 4;
        break;
      case 79:
        key = 255;
        break;
      case 80:
        key = 24;
        break;
      case 81:
        key = 3;
        break;
      default:
        continue;
      }
    }
    if (key == 13) {
      result = cur;
      break;
    }
    if (key == 27) {
      result = 0;
      break;
    }
    if (Pick.sideExit && key == 19) {
      result = -1;
      break;
    }
    if (Pick.sideExit && key == 4) {
      result = -2;
      break;
    }
    switch (key) {
    case 5:
      if (cur > first) --cur;
      break;
    case 24:
      if (cur < last) ++cur;
      break;
    case 18:
      for (int i = 0; i < page && cur > first; ++i) --cur;
      break;
    case 3:
      for (int i = 0; i < page && cur < last; ++i) ++cur;
      break;
    case 1:
      top = first, cur = first;
      break;
    case 255:
      cur = last;
      break;
    default: {
      uint8_t up = screen::UpCaseChar(uint8_t(key));
      bool searchable = (up >= 33 && up <= 96) || (up >= 123 && up <= 126);
      if (!Pick.letterSearch || !searchable) break;
      auto starts = [&](int32_t n) {
        std::string t = screen::TrimLeft(itemText(n));
        return !t.empty() && screen::UpCaseChar(uint8_t(t[0])) == up;
      };
      int32_t start = cur, found = 0;
      // Looks from the item after the current one to the end, then from the top to just before it,
      // so repeated presses of a letter step through its matches. Without a match the choice
      // stays.
      for (int32_t n = cur + 1; n <= last && !found; ++n)
        if (starts(n)) found = n;
      for (int32_t n = first; n < start && !found; ++n) // wrapped to the top
        if (starts(n)) found = n;
      if (found) cur = found;
    }
    }
    draw();
  }
  if (saved) screen::PopWindow();
  screen::SetCursorShape(keepShape);
  platform::SetCursorPos(keepCol, keepRow);
  screen::RowColMode = rowCol;
  screen::PopColors();
  return result;
}

} // namespace editor

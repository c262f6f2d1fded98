/*
 * Runs a menu over text that is already on the screen: the items are found by reading the cells
 * back, not passed in by the caller. MenuChoose scans the area into a list of items, lays a bar on
 * one of them and handles keys until an item is chosen or the menu is left with Esc. The outcome
 * goes into the Menu globals, and MenuStart carries the chosen position over to the next call. A
 * bar keeps a copy of the cells under it, so it has to be removed before another is drawn.
 */
#include "screen/menu.h"

#include <algorithm>
#include <vector>

#include "platform/display.h"
#include "platform/keyboard.h"
#include "screen/colors.h"
#include "screen/cursor.h"
#include "screen/internal.h"
#include "screen/prompt.h"
#include "screen/strings.h"

namespace screen {

uint16_t MenuChoice = 0;
uint8_t MenuHotChar = ' ';
std::string MenuText;
uint8_t MenuLastKey = 0;
int16_t MenuStart = 1;
uint8_t MenuEscAllowed = 1;
uint8_t MenuSideExit = 1;
uint8_t MenuPageExit = 1;
uint8_t MenuTimeout = 0;
uint8_t MenuBarAttr = 0x70;
uint8_t MenuForceInverse = 0;

namespace {

constexpr int kMaxWords = 24;
constexpr uint8_t kEnter = 13, kEsc = 27, kTab = 9;
constexpr uint8_t kUp = 72, kDown = 80, kLeft = 75, kRight = 77, kHome = 71, kEnd = 79, kPgUp = 73,
                  kPgDn = 81, kShiftTab = 15;

// Leaves out the blank and 0xA9 to 0xDF, the range that holds DrawBox's frame characters, so a
// border inside the area is not taken for an item.
bool InItemSet(uint8_t c) { return (c >= 0x21 && c <= 0xA8) || (c >= 0xE0 && c <= 0xF0); }
bool InFirstSet(uint8_t c) { return c == 0x10 || InItemSet(c); }

uint8_t Ch(int col, int row) {
  const uint8_t* c = detail::Cell(col, row);
  return c ? c[0] : ' ';
}
uint8_t Attr(int col, int row) {
  const uint8_t* c = detail::Cell(col, row);
  return c ? c[1] : 0x07;
}

struct Item {
  int row;
  int first, last; // columns of the item's characters
  int barLeft, barRight;
  uint8_t hot;
};

// A letter drawn in another colour than the item's first character marks the
// hot key, but only when it is the only one.
uint8_t HotChar(int row, int first, int from, int to) {
  uint8_t hot = UpCaseChar(Ch(first, row));
  uint8_t a0 = Attr(first, row);
  int found = 0;
  uint8_t other = 0;
  for (int c = from; c <= to; ++c)
    if (Attr(c, row) != a0 && InItemSet(UpCaseChar(Ch(c, row)))) {
      // Two letters in a differing colour cancel each other, and the first character stays the hot
      // key.
      ++found;
      other = UpCaseChar(Ch(c, row));
    }
  return found == 1 ? other : hot;
}

// One item per row, with the bar across the whole area. Rows without text are skipped and not
// numbered: text on rows 5 and 7 gives items 1 and 2.
std::vector<Item> FindVertical(int left, int top, int right, int bottom) {
  std::vector<Item> items;
  for (int r = top; r <= bottom; ++r) {
    int first = 0;
    for (int c = left; c <= right && !first; ++c)
      if (InFirstSet(UpCaseChar(Ch(c, r)))) first = c;
    if (!first) continue;
    items.push_back({r, first, right, left, right, HotChar(r, first, first + 1, right)});
  }
  return items;
}

std::vector<Item> FindHorizontal(int left, int row, int right) {
  std::vector<Item> items;
  int c = left;
  while (c <= right && int(items.size()) < kMaxWords) {
    while (c <= right && !InItemSet(Ch(c, row))) ++c;
    if (c > right) break;
    int first = c;
    while (c <= right && InItemSet(Ch(c, row))) ++c;
    int last = c - 1;
    // The bar takes one extra cell on each side, so neighbours can share one: words at columns
    // 10-13 and 15-18 both cover column 14.
    int barLeft = std::max(left, first - 1);
    int barRight = std::min(80, last + 1);
    items.push_back({row, first, last, barLeft, barRight, HotChar(row, first, first + 1, last)});
  }
  return items;
}

// Stops at the first blank, so a vertical item of several words gives only its first, in upper
// case.
std::string ItemText(const Item& it) {
  std::string t;
  for (int c = it.first; c <= 80 && t.size() < 80; ++c) {
    uint8_t ch = Ch(c, it.row);
    if (ch == ' ') break;
    t += char(UpCaseChar(ch));
  }
  return t;
}

// The bar: the item's cells saved, their attributes set to the bar colour.
struct Bar {
  std::vector<uint8_t> saved;
  // Points into the caller's item list, which must not change while the bar is shown.
  const Item* on = nullptr;
};

void DrawBar(Bar& bar, const Item& it) {
  int n = it.barRight - it.barLeft + 1;
  bar.saved.assign(size_t(n) * 2, 0);
  for (int i = 0; i < n; ++i) {
    bar.saved[size_t(2 * i)] = Ch(it.barLeft + i, it.row);
    bar.saved[size_t(2 * i + 1)] = Attr(it.barLeft + i, it.row);
  }
  uint8_t attr = MenuBarAttr;
  // The XOR swaps dark and light in both colours but keeps the intensity and blink bits: 0x07
  // becomes 0x70. Bar colours of 0 on 0 therefore ask for an inverse bar.
  if (attr == 0 || MenuForceInverse) attr = Attr(it.first, it.row) ^ 0x77;
  for (int i = 0; i < n; ++i)
    if (uint8_t* c = detail::Cell(it.barLeft + i, it.row)) c[1] = attr;
  bar.on = &it;
}

void RemoveBar(Bar& bar) {
  // Without a bar there is nothing saved to put back.
  if (!bar.on) return;
  const Item& it = *bar.on;
  for (int i = 0; i < it.barRight - it.barLeft + 1; ++i)
    if (uint8_t* c = detail::Cell(it.barLeft + i, it.row)) {
      c[0] = bar.saved[size_t(2 * i)];
      c[1] = bar.saved[size_t(2 * i + 1)];
    }
  bar.on = nullptr;
}

// Runs as the idle step of the key wait. With Num Lock on, a keyboard without separate arrow keys
// would send digits from its keypad.
void ClearNumLock() {
  if (!EnhancedKbd) platform::SetShiftFlags(platform::ShiftFlags() & uint8_t(~platform::kNumLock));
}

} // namespace

void InitMenus() {
  MenuChoice = 0;
  MenuHotChar = ' ';
  MenuText.clear();
  MenuLastKey = 0;
  MenuStart = 1;
  MenuEscAllowed = 1;
  MenuSideExit = 1;
  MenuPageExit = 1;
  MenuTimeout = 0;
  MenuBarAttr = 0x70;
  MenuForceInverse = 0;
}

void MenuChoose(int left, int top, int right, int bottom, uint8_t barFg, uint8_t barBg) {
  MenuBarAttr = uint8_t(barFg + barBg * 16);
  bool horizontal = top == bottom;
  MenuChoice = 0;
  MenuHotChar = ' ';
  MenuText.clear();
  // The high four bits are the lock states, which ClearNumLock may change during the menu.
  uint8_t toggles = platform::ShiftFlags() & 0xF0;
  uint16_t shape = GetCursorShape();
  CursorOff();

  // Has to run on each way out, the one without items included. The low four bits are read afresh,
  // because they show the keys held down now.
  auto finish = [&] {
    SetCursorShape(MonoFixedShape(shape));
    if (!EnhancedKbd) platform::SetShiftFlags(uint8_t((platform::ShiftFlags() & 0x0F) | toggles));
  };

  // The scan must come before the first bar, which gives its cells a single attribute and would
  // hide the colour that marks a hot key.
  std::vector<Item> items =
      horizontal ? FindHorizontal(left, top, right) : FindVertical(left, top, right, bottom);
  if (items.empty()) {
    ErrorBox(254, "ERROR: No menu choices found.");
    finish();
    return;
  }
  int n = int(items.size());
  // A MenuStart out of range goes to the nearest end: 9 with four items starts on the fourth, 0 on
  // the first.
  int cur = std::clamp(int(MenuStart), 1, n) - 1;
  Bar bar;
  DrawBar(bar, items[size_t(cur)]);

  int chosen = -1;
  uint8_t lastKey = 0;
  while (chosen < 0) {
    MenuChoice = uint16_t(cur + 1);
    MenuHotChar = items[size_t(cur)].hot;
    MenuText = ItemText(items[size_t(cur)]);

    bool extended = false;
    uint8_t key;
    // Time-out when (ticks since the step began) div 18 exceeds MenuTimeout.
    detail::TickWatch watch = detail::StartWatch();
    // A MenuTimeout of 5 gives 108 ticks, about six seconds; 0 passes no watch and waits without
    // limit.
    bool got = detail::WaitForKey(MenuTimeout ? &watch : nullptr, (uint64_t(MenuTimeout) + 1) * 18,
                                  ClearNumLock);
    // A time-out counts as Esc. When MenuEscAllowed is 0 it does not end the menu, and the next
    // pass starts a new watch.
    key = got ? detail::ReadWholeKey(extended) : kEsc;

    int next = cur;
    if (!extended) {
      if (key == kEnter) {
        chosen = cur, lastKey = kEnter;
      } else if (key == kEsc) {
        if (MenuEscAllowed) break;
      } else if (key == ' ' || key == kTab) {
        next = cur + 1;
      } else {
        uint8_t up = UpCaseChar(key);
        // A hot key chooses at once, without Enter; if two items share one, the first wins.
        for (int i = 0; i < n; ++i)
          if (items[size_t(i)].hot == up) {
            chosen = i, lastKey = up;
            break;
          }
      }
    } else if (!horizontal) {
      if (key == kUp || key == kShiftTab)
        next = cur - 1;
      else if (key == kDown)
        next = cur + 1;
      else if (MenuSideExit && key == kLeft)
        chosen = cur, lastKey = 19;
      else if (MenuSideExit && key == kRight)
        chosen = cur, lastKey = 4;
    } else {
      uint8_t code = 0;
      switch (key) {
      case kLeft:
      case kShiftTab:
        next = cur - 1;
        break;
      case kRight:
        next = cur + 1;
        break;
      case kUp:
        code = 5;
        break;
      case kDown:
        code = 24;
        break;
      case kPgUp:
        code = 18;
        break;
      case kPgDn:
        code = 3;
        break;
      case kHome:
        code = 1;
        break;
      case kEnd:
        code = 26;
        break;
      default:
        break;
      }
      // These keys choose the current item instead of moving the bar, and the code in MenuLastKey
      // tells the caller which was pressed. With MenuPageExit at 0 they do nothing.
      if (code && MenuPageExit) chosen = cur, lastKey = code;
    }
    if (chosen < 0 && next != cur) {
      // Wraps at both ends; n is added first because the remainder of -1 would be negative: with
      // four items, -1 becomes 3.
      next = (next + n) % n;
      RemoveBar(bar);
      cur = next;
      DrawBar(bar, items[size_t(cur)]);
    }
  }

  // Taken off even after a choice, since a hot key can choose an item other than the one under the
  // bar.
  RemoveBar(bar);
  if (chosen < 0) {
    MenuChoice = 0;
    MenuHotChar = ' ';
    MenuText.clear();
    // MenuStart is left alone here, so the next call opens where this one did.
    MenuLastKey = kEsc;
  } else {
    // The bar stays on the chosen item after the return; after Esc the text is left without one.
    DrawBar(bar, items[size_t(chosen)]);
    MenuChoice = uint16_t(chosen + 1);
    MenuHotChar = items[size_t(chosen)].hot;
    MenuText = ItemText(items[size_t(chosen)]);
    MenuStart = int16_t(chosen + 1);
    MenuLastKey = lastKey;
  }
  finish();
}

} // namespace screen

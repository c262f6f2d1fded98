// Key reading and the control and extended key tables.
#include <cstring>

#include "editor/internal.h"
#include "platform/clock.h"
#include "platform/keyboard.h"
#include "screen/strings.h"

namespace editor {

std::function<void(int key)> UserKeyProc;
std::function<void(int scan)> FunctionKeyProc;

namespace detail {

// Control table: row c (1..27) for control character c; column 0 is the key
// alone, columns 1..27 the second key of a prefix (a row with 0 in column 0).
static uint8_t controlTable[28][28];
static uint8_t extendedTable[256];

constexpr uint8_t kF12 = 134;

static void SetPrefix(char prefix, const char* seconds, std::initializer_list<uint8_t> codes) {
  int row = prefix - '@';
  controlTable[row][0] = 0;
  const uint8_t* c = codes.begin();
  for (const char* s = seconds; *s; ++s, ++c) controlTable[row][*s - '@'] = *c;
}

void InitKeyTables() {
  std::memset(controlTable, 0, sizeof controlTable);
  std::memset(extendedTable, 0, sizeof extendedTable);
  const uint8_t single[28] = {0,  50, 61, 41, 43, 45, 51, 49, 1,  20, 0,  0,  12, 21,
                              22, 0,  59, 0,  46, 42, 18, 0,  48, 10, 44, 19, 0,  23};
  for (int c = 1; c <= 27; ++c) controlTable[c][0] = single[c];
  SetPrefix('K', "BKHRWCVYPSDQ", {54, 55, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
  SetPrefix('Q', "FABKCR", {14, 15, 16, 17, 52, 53});
  SetPrefix('O', "NRW", {36, 60, 62});
  SetPrefix('J', "", {});
  SetPrefix('U', "", {});
  SetPrefix('Z', "", {});
  const uint8_t ext[][2] = {
      {91, 2},   {60, 9},   {45, 10}, {16, 11}, {67, 14}, {92, 15}, {15, 24}, {59, 25},  {35, 25},
      {84, 26},  {85, 28},  {61, 29}, {86, 30}, {64, 34}, {89, 35}, {93, 38}, {71, 40},  {81, 41},
      {75, 42},  {77, 43},  {80, 44}, {72, 45}, {73, 46}, {82, 48}, {83, 49}, {115, 50}, {116, 51},
      {118, 52}, {132, 53}, {65, 54}, {66, 55}, {79, 56}, {117, 58}};
  for (const auto& e : ext) extendedTable[e[0]] = e[1];
}

static bool ScrollLockOn() { return platform::ShiftFlags() & platform::kScrollLock; }

// F12 toggles Scroll Lock without putting a key in the buffer, so a change
// of the lock must end the wait as well as a key does.
bool NextKeyEvent(platform::KeyEvent& ev, bool lockState, bool stopOnResize) {
  for (;;) {
    if (ScrollLockOn() != lockState) return false;
    if (stopOnResize && ResizePending()) return false;
    bool key = platform::KeyPressed();
    // a refused character is told once the keys typed before and with it
    // are in (its message must not take a pasted key as its answer)
    if (stopOnResize && !key && platform::RefusedCharWaiting()) return false;
    if (key) {
      if (ScrollLockOn() != lockState) return false;
      ev = platform::ReadKeyEvent();
      if (stopOnResize) ownKeysTaken = platform::KeysTaken();
      return true;
    }
    platform::Delay(10);
  }
}

bool KeyPasted = false;

char32_t RefusedChar = 0;
uint64_t ownKeysTaken = 0;

int ReadEditorKey() {
  KeyPasted = false;
  // refused among keys that a dialog or a second key took: not the text's
  uint64_t taken = platform::KeysTaken();
  if (taken != ownKeysTaken && platform::RefusedCharWaiting() &&
      platform::RefusedCharPlace() < taken)
    platform::TakeRefusedChar();
  for (;;) {
    bool lock = ScrollLockOn();
    if (lock && WindowModeAllowed()) {
      WindowMode();
      DrawAll();
      continue;
    }
    platform::KeyEvent ev;
    if (!NextKeyEvent(ev, lock, true)) {
      RefusedChar = platform::TakeRefusedChar();
      // the memo editor ignores it, as the log's forms do
      if (RefusedChar != 0 && !MemoMode) return kRefusedCharKey;
      if (ResizePending()) DrawAll();
      continue;
    }
    KeyPasted = ev.pasted;
    if (ev.ch == 0) {
      if (ev.scan == kF12) continue;
      return 256 + ev.scan; // extended keys live above the characters
    }
    return ev.ch;
  }
}

int TranslateCommand(int key) {
  if (key >= 256) {
    int scan = key - 256;
    uint8_t code = extendedTable[scan];
    if (code == 0 && FunctionKeyProc && scan >= 59 && scan <= 113) {
      FunctionKeyProc(scan);
      return -1;
    }
    return code;
  }
  if (key < 1 || key > 27) return 0;
  uint8_t code = controlTable[key][0];
  if (code != 0) return code;
  platform::KeyEvent ev = platform::ReadKeyEvent();
  if (ev.ch == 0) return 0;
  int second = screen::UpCaseChar(ev.ch);
  if (second >= 0x41 && second <= 0x61) second -= 0x40;
  if (second < 1 || second > 27) return 0;
  return controlTable[key][second];
}

} // namespace detail
} // namespace editor

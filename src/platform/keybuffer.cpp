// The key buffer and the BIOS shift flags. Keys come from the terminal's
// decoder or, headless, from the script; the same buffer serves both.
#include <algorithm>
#include <deque>

#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/internal.h"
#include "platform/keyboard.h"

namespace platform {

namespace {
// Room for a long paste; the terminal is read only while a whole read fits
// (ReadInput), so typed keys are never lost, only held back in the terminal.
constexpr size_t kBufferLimit = 16384;
constexpr unsigned kPollStepMs = 55; // one tick of the test clock per idle poll

std::deque<KeyEvent> buffer;
uint8_t lastMask = 0;
uint8_t toggles = kNumLock;
bool scanPending = false;
uint8_t pendingScan = 0;
uint64_t idleMs = 0;     // simulated time a blocking read has waited for nothing
uint64_t pollIdleMs = 0; // simulated time of polls without a key since the last one
uint64_t idleLimitMs = 10 * 60 * 1000;
// Polls (KeyPressed) only time out far later: a loop that checks for Esc
// once a record must be able to run through a large table, while a poll
// loop that can never end still fails instead of hanging.
constexpr uint64_t kPollLimitFactor = 100;

// Headless: nothing to deliver; the clock runs on by one tick, and a script
// that stays empty too long ends the wait.
void IdleStep(bool blocking) {
  detail::testClockMs += kPollStepMs;
  if (ScriptedKeysLeft() != 0) return;
  if (blocking) {
    idleMs += kPollStepMs;
    if (idleMs > idleLimitMs) {
      idleMs = 0;
      throw ScriptExhausted{};
    }
  } else {
    pollIdleMs += kPollStepMs;
    if (pollIdleMs > idleLimitMs * kPollLimitFactor) {
      pollIdleMs = 0;
      throw ScriptExhausted{};
    }
  }
}

bool Poll() {
  detail::CheckTerminationSignal();
  if (!buffer.empty()) return true;
  if (detail::backend == detail::Backend::Terminal) {
    detail::TerminalPoll(0);
    return !buffer.empty();
  }
  if (detail::DeliverScripted()) {
    pollIdleMs = 0;
    return !buffer.empty();
  }
  IdleStep(false);
  return false;
}
} // namespace

KeyDecoder detail::inputDecoder;

void detail::ResetKeyBuffer() {
  buffer.clear();
  lastMask = 0;
  toggles = kNumLock;
  scanPending = false;
  idleMs = 0;
  pollIdleMs = 0;
  inputDecoder = KeyDecoder{};
}

namespace {
bool (*keyFilter)(const KeyEvent&) = nullptr;
uint64_t keysTaken = 0;
// The last refused character and its place: the count of keys taken once
// every key that came before it is taken.
char32_t refusedChar = 0;
uint64_t refusedPlace = 0;

// Takes a refusal out of the decoder while the buffer still ends where the
// character came: before any key decoded after it is queued.
void PlaceRefused() {
  if (detail::inputDecoder.refused == 0) return;
  refusedChar = detail::inputDecoder.refused;
  refusedPlace = keysTaken + buffer.size();
  detail::inputDecoder.refused = 0;
}

void ForgetRefused() {
  detail::inputDecoder.refused = 0;
  refusedChar = 0;
}
} // namespace

void SetKeyFilter(bool (*filter)(const KeyEvent&)) { keyFilter = filter; }

void detail::AcceptKey(const KeyEvent& ev) {
  PlaceRefused();
  if (keyFilter && keyFilter(ev)) return;
  if (ev.ch == 0 && ev.scan == 134 && (ev.shift & (kShift | kCtrl | kAlt)) == 0) {
    // Terminals send no Scroll Lock; F12 stands in for it and, like the
    // lock key, puts nothing in the buffer.
    toggles ^= kScrollLock;
    return;
  }
  lastMask = ev.shift & 0x0F;
  if (buffer.size() < kBufferLimit) buffer.push_back(ev);
}

size_t detail::KeyBufferRoom() { return kBufferLimit - std::min(kBufferLimit, buffer.size()); }

void SetIdleLimitMs(uint64_t ms) { idleLimitMs = ms; }

bool KeyPressed() {
  FlushScreen();
  if (scanPending) return true;
  return Poll();
}

bool PeekKeyEvent(KeyEvent& ev) {
  FlushScreen();
  if (!Poll()) return false;
  ev = buffer.front();
  return true;
}

KeyEvent ReadKeyEvent() {
  FlushScreen();
  idleMs = 0;
  for (;;) {
    detail::CheckTerminationSignal();
    if (!buffer.empty()) {
      KeyEvent ev = buffer.front();
      buffer.pop_front();
      ++keysTaken;
      return ev;
    }
    if (detail::backend == detail::Backend::Terminal) {
      detail::TerminalPoll(-1);
    } else if (detail::DeliverScripted()) {
      pollIdleMs = 0;
    } else {
      IdleStep(true);
    }
  }
}

namespace {
void WaitForKey(bool orResize, unsigned resizes) {
  FlushScreen();
  idleMs = 0;
  for (;;) {
    detail::CheckTerminationSignal();
    if (!buffer.empty() || (orResize && ScreenResizeCount() != resizes)) return;
    if (detail::backend == detail::Backend::Terminal) {
      detail::TerminalPoll(-1);
    } else if (detail::DeliverScripted()) {
      pollIdleMs = 0;
    } else {
      IdleStep(true);
    }
  }
}
} // namespace

void WaitForKeyEvent() { WaitForKey(false, 0); }
void WaitForKeyOrResize(unsigned resizes) { WaitForKey(true, resizes); }

uint16_t BiosReadKey() { return ReadKeyEvent().Pair(); }

uint8_t ReadKey() {
  if (scanPending) {
    scanPending = false;
    return pendingScan;
  }
  KeyEvent ev = ReadKeyEvent();
  if (ev.ch == 0) {
    scanPending = true;
    pendingScan = ev.scan;
  }
  return ev.ch;
}

void PutKeyEvent(const KeyEvent& ev) {
  if (buffer.size() < kBufferLimit) buffer.push_back(ev);
}

bool detail::KeyBufferHasChar(uint8_t ch) {
  for (const KeyEvent& ev : buffer)
    if (ev.ch == ch) return true;
  return false;
}

size_t detail::KeyBufferCount() { return buffer.size(); }

void detail::DropKeysAfter(size_t n) {
  if (buffer.size() > n) buffer.resize(n);
  ForgetRefused();
}

void ClearKeyBuffer() {
  buffer.clear();
  scanPending = false;
  ForgetRefused();
}

bool RefusedCharWaiting() {
  PlaceRefused();
  return refusedChar != 0;
}

uint64_t RefusedCharPlace() {
  PlaceRefused();
  return refusedPlace;
}

char32_t TakeRefusedChar() {
  PlaceRefused();
  char32_t u = refusedChar;
  refusedChar = 0;
  return u;
}

uint64_t KeysTaken() { return keysTaken; }

uint8_t ShiftFlags() { return uint8_t((lastMask & 0x0F) | toggles); }

void SetShiftFlags(uint8_t flags) {
  lastMask = flags & 0x0F;
  toggles = flags & 0xF0;
}

bool EnhancedKeyboard() { return true; }

} // namespace platform

// The headless back end: display memory only, scripted keys, the test clock
// and a scripted printer.
#include <algorithm>
#include <deque>

#include "platform/backend.h"
#include "platform/console.h"
#include "platform/display.h"
#include "platform/internal.h"
#include "platform/printer.h"

namespace platform {

namespace {
struct ScriptItem {
  bool pause = false;
  unsigned ms = 0;
  KeyEvent ev;
  int cols = 0, rows = 0; // a resize of the terminal, when cols > 0
  std::string bytes;      // terminal bytes for the key decoder, when not empty
};
std::deque<ScriptItem> script;
size_t keysInScript = 0;
bool pauseRunning = false;
uint64_t pauseUntil = 0;

std::vector<uint8_t> printerStatuses;
size_t printerNext = 0;
std::string printed;

constexpr uint8_t kReady = kPrnSelected | kPrnNotBusy;

// Days from 1970-01-01 of a proleptic Gregorian date.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  int64_t era = (y >= 0 ? y : y - 399) / 400;
  unsigned yoe = unsigned(y - era * 400);
  unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + int64_t(doe) - 719468;
}

// A pause at the head of the script runs from the moment it got there: when
// the key before it was delivered, when the pause before it ended, or when
// it was scripted into an empty script.
void StartHeadPause(uint64_t from) {
  pauseRunning = false;
  if (!script.empty() && script.front().pause) {
    pauseRunning = true;
    pauseUntil = from + script.front().ms;
  }
}

void Push(const ScriptItem& it) {
  script.push_back(it);
  if (!it.pause && it.cols == 0) ++keysInScript;
  if (script.size() == 1) StartHeadPause(detail::testClockMs);
}
} // namespace

void StartHeadless(const HeadlessOptions& opts) {
  if (detail::backend == detail::Backend::Terminal) StopTerminal();
  detail::backend = detail::Backend::Headless;
  detail::colorDisplay = opts.color;
  detail::followWidth = opts.followWidth;
  detail::ResizeVideo(opts.cols, opts.rows);
  detail::cursorShape = opts.color ? 0x0607 : 0x0C0D;
  detail::bellsPending = 0;
  detail::bellsRung = 0;
  detail::keepFirstRow = detail::keepLastRow = -1;
  detail::testClockMs = 0;
  unsigned month = opts.month >= 1 && opts.month <= 12 ? opts.month : 1;
  unsigned day = opts.day >= 1 && opts.day <= 31 ? opts.day : 1;
  detail::testEpochLocal = DaysFromCivil(opts.year, month, day) * 86400 +
                           int64_t(opts.hour) * 3600 + int64_t(opts.minute) * 60 + opts.second;
  detail::ResetClockState();
  detail::ResetKeyBuffer();
  detail::ResetHeadlessScript();
  detail::ResetHeadlessPrinter();
  ConsoleInit();
}

bool IsHeadless() { return detail::backend != detail::Backend::Terminal; }

void detail::ResetHeadlessScript() {
  script.clear();
  keysInScript = 0;
  pauseRunning = false;
}

bool detail::DeliverScripted() {
  while (!script.empty()) {
    ScriptItem& it = script.front();
    if (it.pause) {
      if (!pauseRunning) StartHeadPause(testClockMs);
      if (testClockMs < pauseUntil) return false;
      uint64_t ended = pauseUntil;
      script.pop_front();
      StartHeadPause(ended);
      continue;
    }
    if (it.cols > 0) { // noticed at once, as a terminal's resize while waiting
      FollowTerminalSize(it.cols, it.rows);
      script.pop_front();
      StartHeadPause(testClockMs);
      continue;
    }
    KeyEvent ev = it.ev;
    std::string bytes = it.bytes;
    script.pop_front();
    --keysInScript;
    StartHeadPause(testClockMs);
    if (!bytes.empty()) {
      DecodeFeed(
          inputDecoder, bytes.data(), bytes.size(), testClockMs,
          [](const KeyEvent& e, void*) { AcceptKey(e); }, nullptr);
      inputDecoder.droppedBytes.clear();
      return true;
    }
    AcceptKey(ev);
    return true; // one key per poll, as typed
  }
  return false;
}

void ScriptKeys(const std::string& chars) {
  for (unsigned char c : chars) {
    ScriptItem it;
    it.ev = KeyEventFromChar(c);
    it.ev.ch = c; // the script's byte as given (0x7F stays 0x7F)
    Push(it);
  }
}

void ScriptKey(uint8_t ch, uint8_t scan, uint8_t shift) {
  ScriptItem it;
  it.ev = KeyEvent{ch, scan, shift, scan};
  if (scan == 0 && ch != 0) {
    it.ev = KeyEventFromChar(ch);
    it.ev.ch = ch;
    if (shift) it.ev.shift = shift;
  }
  Push(it);
}

void ScriptExtended(uint8_t scan, uint8_t shift) {
  ScriptItem it;
  it.ev = KeyEvent{0, scan, shift, uint8_t(scan <= 88 ? scan : 0)};
  Push(it);
}

void ScriptTyped(const std::string& bytes) {
  ScriptItem it;
  it.bytes = bytes;
  Push(it);
}

void ScriptPause(unsigned ms) {
  ScriptItem it;
  it.pause = true;
  it.ms = ms;
  Push(it);
}

void ScriptResize(int cols, int rows) {
  ScriptItem it;
  it.cols = std::max(cols, 1);
  it.rows = std::max(rows, 1);
  Push(it);
}

size_t ScriptedKeysLeft() { return keysInScript; }

void AdvanceClockMs(uint64_t ms) { detail::testClockMs += ms; }

size_t BellsRung() { return detail::bellsRung; }

void ScriptPrinterStatus(const std::vector<uint8_t>& statuses) {
  printerStatuses = statuses;
  printerNext = 0;
}

const std::string& PrintedBytes() { return printed; }
void ClearPrintedBytes() { printed.clear(); }

void detail::ResetHeadlessPrinter() {
  printerStatuses.clear();
  printerNext = 0;
  printed.clear();
}

uint8_t detail::HeadlessPrinterStatus() {
  if (printerStatuses.empty()) return kReady;
  uint8_t s = printerStatuses[printerNext];
  if (printerNext + 1 < printerStatuses.size()) ++printerNext;
  return s;
}

uint8_t detail::HeadlessPrinterWrite(uint8_t ch) {
  uint8_t s = HeadlessPrinterStatus();
  // taken when selected, without I/O error, time-out or paper out
  if ((s & (kPrnSelected | kPrnIoError | kPrnTimeout | kPrnOutOfPaper)) == kPrnSelected)
    printed.push_back(char(ch));
  return s;
}

} // namespace platform

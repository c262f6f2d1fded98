// The two back ends under the same code: a real terminal, or headless
// (display memory only, scripted keys, a test clock, a scripted printer).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// Real terminal: raw mode, alternate screen, terminfo capabilities. The
// display's rows (and columns, with FollowTerminalWidth) follow the
// terminal's at any time; while it is smaller than
// 80 x 25 the program waits, showing a one-line request.
// Returns false when standard input/output is not a terminal.
bool StartTerminal();
void StopTerminal(); // restores the terminal; idempotent
// The next flush repaints every cell (after something else drew on the
// terminal).
void InvalidateScreen();
// Bracketed paste: the terminal marks pasted text, whose key events then
// carry `pasted` (keyboard.h). Off unless asked for; turned off again when
// the terminal is restored (and while the program is stopped).
void EnableBracketedPaste(bool on);
// Bytes straight to the terminal (the resident run repainting a shell's
// screen); the next flush repaints everything.
void TerminalWrite(const std::string& bytes);
// The shell's output, written by a thread of its own while the caller goes
// on; every other write to the terminal comes after it. Waits while 4 MiB
// are queued.
void QueueTerminalOutput(std::string bytes);

// The resident run's pop-up: a descriptor watched while the program waits
// for keys (the shell's pseudo-terminal), with the call made when it is
// readable; and the call made at once when the terminal's size changes.
void SetSideInput(int fd, void (*ready)());
void SetResizeHook(void (*hook)(int cols, int rows));
// The bytes that bring the shell's text right of display memory back once a
// full-screen view has ended (the shell's screen is held meanwhile);
// nullptr: it stays blank until the shell's screen is painted again.
void SetBesideRepaint(std::string (*repaint)());
// While the terminal is too small during a pop-up: keys typed are dropped,
// and Esc, or a hot key (`hotKeySeen` answers true), ends the wait by
// throwing PopupAbandoned. nullptr: the wait keeps the keys.
struct PopupAbandoned {};
void SetSizeWaitEscape(bool (*hotKeySeen)());
// Bytes handed to the key decoder as if the terminal had sent them.
void FeedTerminalInput(const std::string& bytes);
// One bell now, also while nothing is rendered (pass-through).
void RingBell();

// Headless back end for tests. Resets display memory (rows x 80, blanks in
// attribute 7; cols x rows when it follows the terminal's width), the key
// buffer, the clock and the printer.
struct HeadlessOptions {
  int rows = 25;
  int cols = 80;
  bool followWidth = false; // FollowTerminalWidth(true) from the start
  bool color = true;
  // test clock start: local date and time
  uint16_t year = 2026, month = 12, day = 20;
  uint8_t hour = 12, minute = 0, second = 0;
};
void StartHeadless(const HeadlessOptions& opts = {});
bool IsHeadless();

// Scripted keys. Each is appended to the key buffer when the program polls.
void ScriptKeys(const std::string& chars); // plain characters (CP437 bytes)
void ScriptKey(uint8_t ch, uint8_t scan = 0, uint8_t shift = 0);
void ScriptExtended(uint8_t scan, uint8_t shift = 0); // (0, scan)
// Bytes as a terminal sends them (UTF-8, escape sequences), decoded when
// they are delivered: a character that code page 437 lacks gives no key.
void ScriptTyped(const std::string& bytes);
// A pause of ms on the test clock before the next scripted key arrives,
// counted from the delivery of the key before it.
void ScriptPause(unsigned ms);
// The terminal resized to cols x rows before the next scripted key: the
// rows (and, when asked for, the columns) follow from 80 x 25 up; a smaller
// size changes nothing.
void ScriptResize(int cols, int rows);
size_t ScriptedKeysLeft();
// When the program waits for a key or polls and the script is empty, the test
// clock runs on by one tick (55 ms) per poll; a blocking read that waits this
// much simulated time throws ScriptExhausted (polls only after 100 times as
// long without a key, so that a poll loop without an end fails too).
struct ScriptExhausted {};
void SetIdleLimitMs(uint64_t ms);

void AdvanceClockMs(uint64_t ms);

// Bells (character 7) written to the console since the back end started.
size_t BellsRung();

// Scripted printer: statuses returned in turn (the last one repeats), and
// the bytes received.
void ScriptPrinterStatus(const std::vector<uint8_t>& statuses);
const std::string& PrintedBytes();
void ClearPrintedBytes();

} // namespace platform

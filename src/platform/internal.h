// State shared between the files of the platform layer; not for other modules.
#pragma once
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <termios.h>
#include <vector>

#include "platform/keyboard.h"

namespace platform::detail {

enum class Backend { None, Headless, Terminal };
extern Backend backend;

// Test clock (headless): milliseconds since StartHeadless, and the local
// date and time it started from, as seconds since 1970 read as local time.
extern uint64_t testClockMs;
extern int64_t testEpochLocal;

void ResetClockState();

// Display memory and its size.
extern std::vector<uint8_t> video;
extern int videoRows;
extern bool colorDisplay;
// A new screen of that many rows, blank; of `cols` columns when the width
// follows the terminal, else 80.
void ResizeVideo(int cols, int rows);
// A terminal of cols x rows: from 80 x 25 up the rows follow it (SetVideoRows),
// the columns too when asked for (SetVideoColumns), and true comes back; a
// smaller one changes nothing and gives false.
// A terminal of 24 rows shows 24 of the 25 (ShownRows).
bool FollowTerminalSize(int cols, int rows);
constexpr int kLeastRows = 24;
extern int shownRows;
void SetVideoRows(int rows); // keeps the cells of the rows that stay
void ConsoleRowsChanged(int oldRows, int newRows);
extern int videoColumns;
extern bool followWidth;
void SetVideoColumns(int cols); // keeps each cell at its column and row
void ConsoleColumnsChanged(int oldCols, int newCols);
extern int cursorCol, cursorRow;
extern uint16_t cursorShape;
extern int bellsPending;
extern size_t bellsRung;
void Bell();
extern int keepFirstRow, keepLastRow;

// Key buffer.
void ResetKeyBuffer();
// Input from the terminal or the script: F12 toggles Scroll Lock, anything
// else is queued and sets the shift mask.
void AcceptKey(const KeyEvent& ev);
size_t KeyBufferRoom(); // events the key buffer can still take
bool KeyBufferHasChar(uint8_t ch);
size_t KeyBufferCount();
// Drops the keys after the first n, and a refused character.
void DropKeysAfter(size_t n);
extern KeyDecoder inputDecoder;
void ResetHeadlessScript();
// Headless: moves due scripted keys into the buffer; false when nothing came.
bool DeliverScripted();

// Terminal back end hooks used by the key buffer, the clock and the display.
void TerminalFlush();
// Waits up to timeoutMs (-1: no limit) for input bytes, feeding them to the
// decoder; returns when something arrived, a signal came or the time ran out.
void TerminalPoll(int timeoutMs);
void TerminalBell();
// Termination requested by SIGHUP/SIGTERM: runs the handlers and exits.
void CheckTerminationSignal();
void RequestTermination(int sig);
void InstallSignalHandlers(bool terminal);
// Async-signal-safe: puts the terminal back as it was (modes, screen).
void EmergencyRestore();
extern int wakeFd;                      // write end of the terminal's wake-up pipe, or -1
extern volatile sig_atomic_t continued; // SIGCONT seen: raw mode must be set again

// Pass-through terminal: the user's modes (for the shell's pseudo-terminal);
// the terminal already shows display memory; drawing stops after a pop-up.
bool SavedTerminalModes(struct ::termios& t);
void AssumeShown();
void StopRendering();

// terminfo: number of colours, whether the cursor shape can be set, and
// whether erasing uses the current background.
bool TerminfoQuery(int fd, int& colors, bool& cursorShapes, bool& bce);
// After TerminfoQuery: whether the terminal has a settable scroll region with
// forward and reverse index (csr, ind, ri).
bool TerminfoScrollRegion();

// Printer (headless).
void ResetHeadlessPrinter();
uint8_t HeadlessPrinterStatus();
uint8_t HeadlessPrinterWrite(uint8_t ch);
// The real port's write(2); tests put a failing device in its place.
extern ssize_t (*PrinterPortWriteCall)(int fd, const void* bytes, size_t n);

// Runs the termination handlers that are still registered, last first.
void RunExitProcs();

// DOS attributes of a directory entry.
uint8_t AttrFromStat(const std::string& name, const struct ::stat& st);
// The names in directory `dir` (".." and "." too); `st` its stat when known,
// so that the listing of a directory unchanged since it was read (and quiet
// then) is not read again. False, with errno, when it cannot be read.
bool DirNames(const std::string& dir, const struct ::stat* st, std::vector<std::string>& names);

// Default data directory: TAVO_DIR, $XDG_DATA_HOME/tavo, ~/.local/share/tavo.
std::string DataDirDefault();

} // namespace platform::detail

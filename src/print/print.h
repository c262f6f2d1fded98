// Page printing on the first parallel port: a page image of 80 columns by
// 66 rows filled by AtPrint, sent by EJECT with CR LF line ends; control
// strings are sent just before the character at their position. The
// printer's status is watched before and after every character, and a
// character counts as printed only once the port has taken it.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

namespace print {

constexpr int kPageColumns = 80;
constexpr int kPageRows = 66;
constexpr size_t kChannelSize = 128;

// PrinterReady results.
constexpr uint8_t kReady = 16;
constexpr uint8_t kNotSelected = 0;  // I/O error, paper present
constexpr uint8_t kPaperOut = 32;    // I/O error, paper out
constexpr uint8_t kNotSelOrOut = 64; // no I/O error but not ready

// Places text on the page image (created blank by the first call after an
// EJECT). A character 0 opens a control string that runs to the next 0 or
// the end; it is stored for column col + its position in the text - 1.
// Characters outside columns 1..80 or rows 1..66 are dropped.
// Raises 217 "[AtPrint]" when the heap cannot hold the page image.
void AtPrint(int col, int row, const std::string& text);
// Stores (or replaces) the control string of one position.
// Raises 217 "[AtPrint/AtPrintControl]" when the heap cannot hold it.
void AtPrintControl(int col, int row, const std::string& text);
// Sends the page image (66 rows, trailing blanks trimmed) and discards it;
// with no page image sends a form feed, asking Abort, Retry or Ignore on
// the top row when the printer does not take it.
void EJECT();
// While EJECT sends a page: called with the row number (1..66) each time the
// printer has taken a whole row, its line end included.
extern std::function<void(int row)> RowPrinted;

// Status of printer n (only 0 exists): one of the four codes above.
uint8_t PrinterReady(int n);
// The top-row wait until the printer is ready; Esc raises 160.
void WaitForPrinter();

// The printer channel: 128 bytes buffered, flushed through the status
// checks. The port under it is opened by the first byte of a listing and
// closed by EndListing, so that each listing meets the printer file or
// command as it is then (a file rotated meanwhile is created afresh).
void PrinterWrite(const std::string& bytes);
void PrinterFlush();
void EndListing();

// Start-up: opens the channel and registers its closing at program end. A
// second call (after the heap arena was started afresh) forgets the page.
void InitPrint();

} // namespace print

// Display memory: VideoColumns columns x ScreenRows rows of (CP437 character,
// attribute) cells, exactly as the system would write them into B800h. The
// renderer shows it on the terminal; headless runs keep it in memory only.
#pragma once
#include <cstdint>
#include <string>

namespace platform {

// The classic width, and the least a terminal must have.
constexpr int kLeastColumns = 80;
// The width of display memory in a program that keeps the classic width.
constexpr int kColumns = kLeastColumns;
// The widest display memory: coordinates are kept in bytes, and 255 stands
// for "the console's window" where a window is saved.
constexpr int kMaxColumns = 254;

// Pointer to cell (col, row), both 0-based; byte 0 is the character, byte 1
// the attribute. Offset of a cell = (row * VideoColumns() + col) * 2.
uint8_t* VideoMemory();
// Columns of display memory: 80, unless FollowTerminalWidth asked for the
// terminal's width (80 to kMaxColumns), followed like the rows. A change of
// width keeps each cell at its column and row; columns that come into view
// are blank.
int VideoColumns();
// Off (the default, and again at every back-end start of a test): display
// memory stays 80 columns wide whatever the terminal's width.
void FollowTerminalWidth(bool on);
// Rows of display memory: the terminal's rows (25 to 255), followed at any
// time: a resize takes effect when the program next waits for a key or
// pauses. Rows that come into view are blank; drawing clips to the rows, so
// a window saved at another size comes back clipped.
int VideoRows();
uint8_t BiosRowsMinusOne(); // BIOS data area 0x84
// Rows the terminal shows: all of them, but on a terminal of 24 rows 24 of
// the 25, the view following the cursor: ShownTop is the first row shown,
// 1 while the cursor is on the last row, else 0.
int ShownRows();
int ShownTop();
// Counts the changes of VideoRows and VideoColumns: a full-screen view compares it to redraw
// itself at the new size.
unsigned ScreenResizeCount();
uint8_t VideoMode();     // 3 on a colour display, 7 monochrome
bool TerminalHasColor(); // the terminal has colours and NO_COLOR is unset

// While one of these lives, a full-screen view (Browse, the editor) runs:
// the terminal's columns right of display memory are shown blank, where a
// wider terminal would show the shell's text beside the view. When the
// view ends the pop-up paints that text again (SetBesideRepaint).
struct FullScreenView {
  FullScreenView();
  ~FullScreenView();
  FullScreenView(const FullScreenView&) = delete;
  FullScreenView& operator=(const FullScreenView&) = delete;
};
bool InFullScreenView();

// The hardware cursor, 0-based.
void SetCursorPos(int col, int row);
void GetCursorPos(int& col, int& row);
// Start/end scan lines: 0x2020 hidden; an end line near the bottom of the cell
// is the normal shape, a taller one the insert shape.
void SetCursorShape(uint16_t shape);
uint16_t GetCursorShape();

// Sends the cells that changed since the last flush; called whenever the
// program waits for a key or pauses.
void FlushScreen();

// Rows (0-based, inclusive) that are printed to the terminal's normal screen
// after it has been restored at exit, so that a fatal report stays readable.
void KeepRowsAfterExit(int firstRow, int lastRow);

// Test helpers: the text of one row (CP437 bytes) and one cell.
std::string RowText(int row);
uint8_t CharAt(int col, int row);
uint8_t AttrAt(int col, int row);

} // namespace platform

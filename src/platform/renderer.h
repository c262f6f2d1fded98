// The renderer: turns display memory into the escape sequences that bring a
// terminal from what it shows to what display memory holds, sending only the
// cells that changed. It writes into a string, so that the terminal, a pipe or
// a test can be the sink.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace platform::render {

enum class CursorMode { Hidden, Normal, Insert };
CursorMode CursorModeOf(uint16_t shape);

// What the terminal shows, as far as we know.
struct Screen {
  std::vector<uint8_t> cells; // (char, attr) pairs, cols x rows
  int rows = 0;
  int cols = 80;      // of display memory; a change repaints everything
  int drawnCols = 0;  // the columns of `cells`
  bool valid = false; // false: the next render repaints everything
  int termCol = -1;   // where the terminal's cursor is; -1 unknown
  int termRow = -1;
  int attr = -1;          // attribute of the last SGR sent; -1 unknown
  int cursorMode = -1;    // CursorMode last sent; -1 unknown
  int cursorVisible = -1; // 0/1, -1 unknown
  // capabilities
  bool color = true;        // PC colours; false: monochrome attributes
  bool brightCodes = true;  // 90-97/100-107; false: bold for bright foregrounds
  bool cursorShapes = true; // DECSCUSR understood
  bool linuxCursor = false; // the linux console's own cursor sizes instead
  bool bce = false;         // erasing fills with the current background
  // A scroll region can be set (DECSTBM) and scrolled by one line (IND, RI):
  // rows moved by one line are then sent as a scroll plus the new row.
  bool scrollRegion = false;
  // False over a shell's screen: a region may not end at the last row, as
  // some terminals keep the lines scrolled out of such a region as history.
  bool scrollToLastRow = true;
  // The terminal's columns: those right of display memory are not drawn,
  // but blanked once while `blankBeyond` is asked for. `beyondBlank`: they
  // are known to be blank (a full repaint clears them).
  int termCols = 80;
  bool blankBeyond = false;
  bool beyondBlank = false;
};

void Invalidate(Screen& s);

// The SGR sequence of an attribute byte.
std::string Sgr(uint8_t attr, bool color, bool brightCodes);
// ANSI colour index of a BIOS colour number 0-7 (red and blue swapped).
inline int AnsiIndex(int bios) { return (bios & 2) | (bios & 1) << 2 | (bios & 4) >> 2; }
// UTF-8 of a CP437 byte as shown (NUL as a blank).
void AppendGlyph(std::string& out, uint8_t ch);

// Appends to `out` what brings the terminal from `s` to `cells` (s.cols x rows)
// with the cursor at (col, row), 0-based, in `shape`; updates `s`.
void Render(Screen& s, const uint8_t* cells, int rows, int col, int row, uint16_t shape,
            std::string& out);

// One row as text with colours, for the normal screen after exit; trailing
// blanks are left out.
std::string RowAsText(const uint8_t* rowCells, bool color, bool brightCodes, int cols = 80);

} // namespace platform::render

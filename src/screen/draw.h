// Direct drawing into display memory: text, attributes, framed boxes and the
// raw cell operations the other modules use.
#pragma once
#include <cstdint>
#include <string>

namespace screen {

// Row-first mode: when not 0, WriteAt, DrawBox, ColorArea, the prompt box and
// the form engine take (0-based row, 0-based column) where (column, row)
// otherwise stand. Initial 0.
extern uint8_t RowColMode;

// Box settings.
extern uint8_t ClearBoxInterior; // 1: a new box is cleared to StdAttr first
extern uint8_t ExplodeMode;      // 0 always, 1 never, 2 when style bit 6; initial 2
extern uint16_t ExplodeDelay;    // milliseconds per explode step; initial 20

// Screen height for the drawing primitives and the form engine: the BIOS
// rows-minus-one byte plus 1 when that byte is 25 or more, otherwise 25.
int ScreenRows();
// Height used by the menus, the prompt box, the browse view, the editor and
// the pick list: adds 1 only when the byte is above 25 (a byte of exactly 25
// gives 25 here).
int ViewRows();

// Converts a coordinate pair under RowColMode: (a, b) = (row0, col0) becomes
// col = b + 1, row = a + 1, clamped to 1..VideoColumns and 1..ScreenRows. Without the
// mode the pair is returned unchanged.
void ConvertPosition(int a, int b, int& col, int& row);

// Writes text at (col, row) of the console window in StdAttr and leaves the
// console cursor at col + length + 1 of that row.
void WriteAt(int col, int row, const std::string& text);
// Sets the attribute of count cells from screen (col, row) to fg + bg * 16.
void ColorArea(int col, int row, int count, uint8_t fg, uint8_t bg);
// Style bits 0-5 frame style (0 none, 1 single, 2 double, 3 blocks, 4 double
// sides, 5 double top/bottom; others as 1), bit 6 explode, bit 7 shadow.
void DrawBox(int left, int top, int right, int bottom, uint8_t style, const std::string& title);

// Raw cell operations, 1-based screen row and column (not window-relative);
// cells right of the last column or outside display memory are skipped (reads
// give blanks in attribute 7).
void WriteCells(int row, int col, const std::string& text, uint8_t attr);
void SetAttrs(int row, int col, int count, uint8_t attr);
// count cells (2 bytes each: char, attribute) between screen and memory.
void CopyFromScreen(int row, int col, int count, uint8_t* dest);
void CopyToScreen(int row, int col, int count, const uint8_t* src);

} // namespace screen

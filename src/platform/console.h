// The console of the run-time library: a text window, a current text
// attribute and a cursor, with teletype writing into display memory
// (line breaks, scrolling inside the window, bell). Coordinates are 1-based
// and relative to the window, as the drawing layer expects.
#pragma once
#include <cstdint>
#include <string>

namespace platform {

extern uint8_t TextAttr; // attribute of console writes; initial 0x07

// Window corners, 1-based screen columns and rows, inclusive.
void ConsoleWindow(int left, int top, int right, int bottom);
void GetConsoleWindow(int& left, int& top, int& right, int& bottom);
void ClrScr();                 // clears the window in TextAttr, cursor to 1,1
void ClrEol();                 // clears to the end of the window line
void GotoXY(int col, int row); // relative to the window; ignored outside it
// Inserts a blank line (TextAttr) at the cursor's row; the lines below move
// down inside the window and its bottom line is lost.
void InsLine();
int WhereX();
int WhereY();
// Teletype: CR, LF, BS and BEL (7) act; other bytes are CP437 glyphs. Past the
// window's right edge the text wraps; past its bottom the window scrolls.
void ConsoleWrite(const std::string& text);
void ConsoleWriteLn(const std::string& text = "");
// ConsoleWriteLn, and the line stays readable on the terminal after the
// program has ended and restored it.
void ConsoleWriteLnKept(const std::string& text);
// Resets window, attribute and cursor (start-up of the console).
void ConsoleInit();

} // namespace platform

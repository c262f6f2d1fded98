/*
 * Checks console output and the display memory beneath it on the headless back end. Text is
 * written through the console and read back cell by cell. Console coordinates start at 1 and are
 * relative to the window, while those of the screen readers start at 0. Each case starts the back
 * end anew, because window, colours and screen size are shared state.
 */
#include <gtest/gtest.h>

#include "platform/backend.h"
#include "platform/console.h"
#include "platform/display.h"

using namespace platform;

TEST(Console, WritesWrapsAndScrollsInsideTheWindow) {
  StartHeadless();
  TextAttr = 0x1F;
  ConsoleWindow(11, 6, 20, 8); // 10 columns, 3 rows
  ClrScr();
  EXPECT_EQ(WhereX(), 1);
  EXPECT_EQ(WhereY(), 1);
  ConsoleWriteLn("one");
  ConsoleWriteLn("two");
  // The ten digits fill the row; "A" needs a new one, so the window scrolls and "one" is lost.
  ConsoleWrite("0123456789AB"); // wraps on the third row and scrolls
  EXPECT_EQ(RowText(5).substr(10, 10), "two       ");
  EXPECT_EQ(RowText(6).substr(10, 10), "0123456789");
  EXPECT_EQ(RowText(7).substr(10, 10), "AB        ");
  EXPECT_EQ(WhereX(), 3);
  EXPECT_EQ(WhereY(), 3);
  // nothing outside the window moved or changed colour
  EXPECT_EQ(RowText(4), std::string(80, ' '));
  EXPECT_EQ(CharAt(9, 6), ' ');
  EXPECT_EQ(AttrAt(9, 6), 0x07);
  EXPECT_EQ(AttrAt(20, 6), 0x07);
  EXPECT_EQ(AttrAt(10, 7), 0x1F);
  // the hardware cursor follows the console
  int col, row;
  GetCursorPos(col, row);
  // Window column 3 is screen column 11 + 3 - 1 = 13, or 12 counted from 0.
  EXPECT_EQ(col, 12);
  EXPECT_EQ(row, 7);
}

TEST(Console, ControlCharacters) {
  StartHeadless();
  ConsoleInit();
  // Backspace only moves the cursor, so X replaces c; after the carriage return Z replaces a.
  ConsoleWrite("abc\bX\rZ\a");
  EXPECT_EQ(RowText(0).substr(0, 4), "ZbX ");
  EXPECT_EQ(BellsRung(), 1u);
  GotoXY(3, 1);
  ClrEol();
  EXPECT_EQ(RowText(0).substr(0, 4), "Zb  ");
  GotoXY(81, 1); // outside the window: ignored
  EXPECT_EQ(WhereX(), 3);
  ConsoleWindow(50, 10, 40, 12); // impossible: ignored
  int l, t, r, b;
  GetConsoleWindow(l, t, r, b);
  EXPECT_EQ(l, 1);
  EXPECT_EQ(r, 80);
  EXPECT_EQ(b, 25);
}

TEST(Console, FullScreenScrollAtTheBottomRow) {
  HeadlessOptions o;
  o.rows = 30;
  StartHeadless(o);
  EXPECT_EQ(VideoRows(), 30);
  EXPECT_EQ(BiosRowsMinusOne(), 29);
  GotoXY(1, 30);
  ConsoleWrite("last\n");
  EXPECT_EQ(RowText(28).substr(0, 4), "last");
  EXPECT_EQ(RowText(29), std::string(80, ' '));
  EXPECT_EQ(WhereY(), 30);
}

TEST(Display, ModeFollowsColour) {
  HeadlessOptions o;
  o.color = false;
  StartHeadless(o);
  EXPECT_EQ(VideoMode(), 7);
  EXPECT_FALSE(TerminalHasColor());
  StartHeadless();
  EXPECT_EQ(VideoMode(), 3);
  EXPECT_EQ(CharAt(0, 0), ' ');
  EXPECT_EQ(AttrAt(79, 24), 0x07);
  // A cell is two bytes, character first and then attribute.
  VideoMemory()[(24 * 80 + 79) * 2] = 'Q';
  EXPECT_EQ(CharAt(79, 24), 'Q');
}

TEST(Display, MemoryStaysWhereItIsAcrossStarts) {
  StartHeadless();
  uint8_t* before = VideoMemory();
  HeadlessOptions o;
  o.rows = 50;
  StartHeadless(o);
  EXPECT_EQ(VideoMemory(), before);
  before[(49 * 80 + 79) * 2] = 'E'; // the last cell of 50 rows
  EXPECT_EQ(CharAt(79, 49), 'E');
  StartHeadless();
  EXPECT_EQ(VideoMemory(), before);
  // The E was written at this place, but cells beyond the current rows read as 0.
  EXPECT_EQ(CharAt(79, 49), 0); // outside the 25 rows
}

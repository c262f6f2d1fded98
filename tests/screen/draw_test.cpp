/*
 * Checks the text-mode drawing routines by the cells they leave in display memory. A test starts
 * on the fixture's fresh headless screen, sets module variables such as the colours or RowColMode,
 * draws, and reads the result back through the 1-based, column-first helpers Text, Ch and Attr.
 * Tests that redraw from scratch call StartScreen between cases so that cells and settings do not
 * leak from one to the next, which means a case has to set its variables after that call. Pictures
 * are compared whole with Snapshot and ScreenDiff.
 */
#include <gtest/gtest.h>

#include "fixture.h"
#include "platform/clock.h"
#include "screen/colors.h"
#include "screen/draw.h"

using namespace screen_test;

namespace {

class DrawTest : public ScreenTest {};

// The seven frame characters of a drawn box, in table order: top-left,
// bottom line, top line, top-right, side, bottom-left, bottom-right.
std::string FrameOf(int l, int t, int r, int b) {
  // Both lines are sampled one cell right of the left corners, so a title reaching that column
  // would be taken for frame; callers draw with an empty title.
  return {char(Ch(l, t)),     char(Ch(l + 1, b)), char(Ch(l + 1, t)), char(Ch(r, t)),
          char(Ch(l, t + 1)), char(Ch(l, b)),     char(Ch(r, b))};
}

} // namespace

TEST_F(DrawTest, AttributesFromColourNumbers) {
  // The low four bits of the foreground fill the low nibble, 16 in the foreground sets the blink
  // bit 0x80, and three bits of the background count. So 16 + 14 on 1 is 0x0E + 0x10 + 0x80 =
  // 0x9E, and background 9 acts as 1, giving 0x12.
  struct Case {
    uint8_t fg, bg, attr;
  } cases[] = {{7, 0, 0x07},  {15, 1, 0x1F}, {16 + 14, 1, 0x9E},
               {31, 7, 0xFF}, {2, 9, 0x12},  {0, 15, 0x70}};
  for (const auto& c : cases) EXPECT_EQ(screen::MakeAttr(c.fg, c.bg), c.attr);

  screen::SetColors(14, 1, 0, 3);
  EXPECT_EQ(screen::StdAttr, 0x1E);
  EXPECT_EQ(screen::EnhAttr, 0x30);
  EXPECT_EQ(platform::TextAttr, 0x1E);
  uint8_t fg, bg, efg, ebg;
  // The pair is stored as 0xA4 and split again by nibbles, so foreground 20 comes back as 4 and
  // background 2 as 0xA.
  screen::SetColors(16 + 4, 2, 15, 4);
  screen::GetColors(fg, bg, efg, ebg);
  EXPECT_EQ(fg, 4);
  EXPECT_EQ(bg, 0x8 | 2); // the high nibble carries the blink bit
  EXPECT_EQ(efg, 15);
  EXPECT_EQ(ebg, 4);
  screen::SetFieldColor(14, 4);
  EXPECT_EQ(screen::FieldColor, 0x4E);
}

TEST_F(DrawTest, WriteAtIsWindowRelativeAndMovesTheCursor) {
  screen::SetColors(14, 1, 0, 7);
  screen::WriteAt(5, 3, "Hello");
  EXPECT_EQ(Text(5, 3, 5), "Hello");
  EXPECT_EQ(Attr(5, 3), 0x1E);
  EXPECT_EQ(Attr(10, 3), 0x07);
  // The cursor lands on column + length + 1 = 5 + 5 + 1, which leaves column 10 free after the
  // text.
  EXPECT_EQ(platform::WhereX(), 11);
  EXPECT_EQ(platform::WhereY(), 3);

  // With the window's corner at 11,6, position 2,2 is column 11 + 2 - 1 = 12 and row 6 + 2 - 1 =
  // 7.
  platform::ConsoleWindow(11, 6, 60, 20);
  screen::WriteAt(2, 2, "In");
  EXPECT_EQ(Text(12, 7, 2), "In");
  platform::ConsoleWindow(1, 1, 80, 25);
  // Text past column 80 is cut, not carried into the next row.
  screen::WriteAt(78, 10, "abcdef");
  EXPECT_EQ(Text(78, 10, 3), "abc");
  EXPECT_EQ(Text(1, 11, 3), "   ");
}

TEST_F(DrawTest, RowColModeSwapsAndClamps) {
  screen::RowColMode = 1;
  screen::WriteAt(2, 9, "X"); // row 2, column 9, both 0-based
  EXPECT_EQ(Ch(10, 3), 'X');
  screen::WriteAt(99, 200, "Y"); // clamped to the last row and column 80
  EXPECT_EQ(Ch(80, 25), 'Y');
  // Cell 0,0 is column 1 of row 1 here. Three cells get 2 * 16 + 4 = 0x24, so column 4 is the
  // first one outside the area.
  screen::ColorArea(0, 0, 3, 4, 2);
  EXPECT_EQ(Attr(1, 1), 0x24);
  EXPECT_EQ(Attr(3, 1), 0x24);
  EXPECT_EQ(Attr(4, 1), 0x07);
  screen::DrawBox(4, 9, 8, 29, 1, ""); // rows 5-9, columns 10-30
  EXPECT_EQ(Ch(10, 5), 0xDA);
  EXPECT_EQ(Ch(30, 9), 0xD9);
  // Drawing must leave the mode as the caller set it, or the caller's next coordinates would be
  // read in the other order.
  EXPECT_EQ(screen::RowColMode, 1);
}

TEST_F(DrawTest, ColorAreaKeepsCharacters) {
  screen::WriteAt(1, 4, "abcdef");
  screen::ColorArea(2, 4, 3, 15, 4);
  EXPECT_EQ(Text(1, 4, 6), "abcdef");
  EXPECT_EQ(Attr(1, 4), 0x07);
  EXPECT_EQ(Attr(2, 4), 0x4F);
  EXPECT_EQ(Attr(4, 4), 0x4F);
  EXPECT_EQ(Attr(5, 4), 0x07);
}

TEST_F(DrawTest, FrameStyles) {
  // Style 3 is the one whose bottom and top lines differ (0xDC and 0xDF), so it alone shows
  // whether the two are mixed up.
  const char* frames[] = {"\xDA\xC4\xC4\xBF\xB3\xC0\xD9", "\xC9\xCD\xCD\xBB\xBA\xC8\xBC",
                          "\xDB\xDC\xDF\xDB\xDB\xDB\xDB", "\xD6\xC4\xC4\xB7\xBA\xD3\xBD",
                          "\xD5\xCD\xCD\xB8\xB3\xD4\xBE"};
  for (int style = 1; style <= 5; ++style) {
    StartScreen();
    screen::DrawBox(10, 5, 30, 9, uint8_t(style), "");
    EXPECT_EQ(FrameOf(10, 5, 30, 9), frames[style - 1]) << style;
    // The cast matters where plain char is signed: 0xB3 from the table would otherwise compare as
    // a negative number.
    EXPECT_EQ(Ch(30, 7), uint8_t(frames[style - 1][4])) << style; // right side
    EXPECT_EQ(Ch(29, 9), uint8_t(frames[style - 1][1])) << style;
  }
}

TEST_F(DrawTest, UnknownStylesDrawAsStyleOneAndStyleZeroOnlyClears) {
  screen::DrawBox(10, 5, 30, 9, 1, "T");
  std::string single = Snapshot();
  // 63 is the highest style that leaves bits 0x40 and 0x80 clear; other tests use those as the
  // explode and shadow flags.
  for (int style = 6; style <= 63; ++style) {
    StartScreen();
    screen::DrawBox(10, 5, 30, 9, uint8_t(style), "T");
    ASSERT_EQ(ScreenDiff(Snapshot(), single), "") << style;
  }
  StartScreen();
  // On a blank screen a cleared cell looks like an untouched one. The # filling tells them apart,
  // and columns 9 and 31 show that clearing stops at the box edges.
  for (int r = 1; r <= 25; ++r) screen::WriteAt(1, r, std::string(80, '#'));
  screen::SetColors(7, 1, 0, 7);
  screen::DrawBox(10, 5, 30, 9, 0, "");
  for (int r = 5; r <= 9; ++r) {
    EXPECT_EQ(Text(10, r, 21), std::string(21, ' ')) << r;
    EXPECT_EQ(Attr(10, r), 0x17);
  }
  EXPECT_EQ(Ch(9, 5), '#');
  EXPECT_EQ(Ch(31, 9), '#');
}

TEST_F(DrawTest, ClearInteriorOffKeepsTheText) {
  screen::WriteAt(15, 7, "keep");
  screen::ClearBoxInterior = 0;
  screen::DrawBox(10, 5, 30, 9, 2, "");
  EXPECT_EQ(Text(15, 7, 4), "keep");
  EXPECT_EQ(Ch(10, 5), 0xC9);
}

TEST_F(DrawTest, ShadowWidthFollowsTheRightEdge) {
  struct Case {
    // The width is the number of shadow columns that still fit on 80 columns: a right edge on 79
    // leaves room for one, on 80 for none.
    int right, width;
  } cases[] = {{60, 2}, {78, 2}, {79, 1}, {80, 0}};
  for (const auto& c : cases) {
    StartScreen();
    int left = c.right - 20;
    screen::DrawBox(left, 5, c.right, 10, 0x84, "");
    EXPECT_EQ(Ch(left, 5), 0xD6) << c.right; // style 4 under the shadow bit
    // The side shadow starts one row below the top of the box and runs one row past its bottom:
    // rows 6 to 11 for a box on rows 5 to 10.
    for (int r = 6; r <= 11; ++r)
      for (int k = 1; k <= 2; ++k) {
        int col = c.right + k;
        if (col > 80) continue;
        EXPECT_EQ(Attr(col, r), k <= c.width ? 0x08 : 0x07) << c.right << " " << col << "," << r;
      }
    if (c.right + 1 <= 80) {
      EXPECT_EQ(Attr(c.right + 1, 5), 0x07) << c.right; // not beside the top row
    }
    // The row below: from left + 2 for (right - left) + width - 1 cells.
    EXPECT_EQ(Attr(left + 1, 11), 0x07) << c.right;
    EXPECT_EQ(Attr(left + 2, 11), 0x08) << c.right;
    // This comes down to right + width. With the right edge on 60 the row below is shaded from 42
    // to 62, which is 20 + 2 - 1 = 21 cells.
    int last = left + 2 + (c.right - left) + c.width - 2;
    EXPECT_EQ(Attr(last, 11), 0x08) << c.right;
    if (last + 1 <= 80) {
      EXPECT_EQ(Attr(last + 1, 11), 0x07) << c.right;
    }
  }
  // Characters under the shadow stay.
  StartScreen();
  screen::WriteAt(31, 7, "ab");
  screen::DrawBox(10, 5, 30, 9, 0x81, "");
  EXPECT_EQ(Text(31, 7, 2), "ab");
  EXPECT_EQ(Attr(31, 7), 0x08);
}

TEST_F(DrawTest, NoShadowRowBelowTheLastScreenRow) {
  // The box ends on row 25, so just the two side columns are shaded and the bottom corner has to
  // stay intact.
  screen::DrawBox(10, 20, 30, 25, 0x81, "");
  EXPECT_EQ(Attr(31, 25), 0x08);
  EXPECT_EQ(Attr(32, 25), 0x08);
  EXPECT_EQ(Ch(10, 25), 0xC0);
}

TEST_F(DrawTest, TitleIsCentredAndCut) {
  screen::DrawBox(10, 5, 30, 9, 1, "Log");
  // Inner width 20: start at 10 + (20 - 3) div 2 + 1 = 19.
  EXPECT_EQ(Text(18, 5, 5), "\xC4Log\xC4");
  EXPECT_EQ(Ch(19, 5), 'L');
  StartScreen();
  // The expected literal is split after \xDA because a hex escape takes in all hex digits that
  // follow it, and A to F would become part of the escape.
  screen::DrawBox(10, 5, 20, 9, 1, "ABCDEFGHIJKLMNOP");
  // Cut to right - left = 10 characters from left + 1: the last one lands on
  // the top-right corner.
  EXPECT_EQ(Text(10, 5, 12), "\xDA"
                             "ABCDEFGHIJ ");
}

TEST_F(DrawTest, ExplodeModes) {
  // Mode 0 explodes with and without bit 0x40 in the style, mode 1 with neither, and mode 2 only
  // when the bit is set. Mode 3 is expected to stay still even with the bit.
  struct Case {
    uint8_t mode, style;
    bool explodes;
  } cases[] = {{0, 0x04, true}, {0, 0x44, true},  {1, 0x44, false}, {1, 0x04, false},
               {2, 0x44, true}, {2, 0x04, false}, {3, 0x44, false}};
  StartScreen();
  screen::DrawBox(10, 5, 50, 15, 0x04, "Title");
  // The growing steps must leave nothing behind: each case has to end in the same cells as this
  // picture, title included.
  std::string plain = Snapshot();
  for (const auto& c : cases) {
    StartScreen();
    // Set after StartScreen, which returns the screen module to its start-up state.
    screen::ExplodeMode = c.mode;
    uint64_t before = platform::MonotonicMs();
    screen::DrawBox(10, 5, 50, 15, c.style, "Title");
    uint64_t spent = platform::MonotonicMs() - before;
    if (c.explodes)
      EXPECT_GE(spent, 5u * 20) << int(c.mode) << " " << int(c.style); // several 20 ms steps
    else
      EXPECT_EQ(spent, 0u) << int(c.mode) << " " << int(c.style);
    EXPECT_EQ(ScreenDiff(Snapshot(), plain), "") << int(c.mode) << " " << int(c.style);
  }
}

TEST_F(DrawTest, DrawBoxKeepsConsoleWindowAndCursor) {
  platform::ConsoleWindow(5, 5, 40, 20);
  platform::GotoXY(3, 4);
  screen::SetColors(15, 1, 0, 7);
  // The box reaches past the window on all four sides, so it can't be drawn through the window's
  // own coordinates, and window and cursor must still read the same afterwards.
  screen::DrawBox(2, 2, 70, 22, 2, "");
  int l, t, r, b;
  platform::GetConsoleWindow(l, t, r, b);
  EXPECT_EQ(l, 5);
  EXPECT_EQ(t, 5);
  EXPECT_EQ(r, 40);
  EXPECT_EQ(b, 20);
  EXPECT_EQ(platform::WhereX(), 3);
  EXPECT_EQ(platform::WhereY(), 4);
  EXPECT_EQ(platform::TextAttr, 0x1F);
  EXPECT_EQ(Ch(2, 2), 0xC9); // the box itself is not window-relative
}

TEST_F(DrawTest, ScreenRowRules) {
  struct Case {
    // 26 rows is the odd case: the screen counts all 26 but the view stays at 25. With 27 rows the
    // two agree again.
    int rows, screen, view;
  } cases[] = {{25, 25, 25}, {26, 26, 25}, {27, 27, 27}, {50, 50, 50}};
  for (const auto& c : cases) {
    platform::HeadlessOptions o;
    o.rows = c.rows;
    StartScreen(o);
    EXPECT_EQ(screen::ScreenRows(), c.screen) << c.rows;
    EXPECT_EQ(screen::ViewRows(), c.view) << c.rows;
  }
}

TEST_F(DrawTest, RawCellOperations) {
  // The raw cell calls take the row first, the fixture's helpers the column first: 3, 5 here is
  // Text(5, 3).
  screen::WriteCells(3, 5, "raw", 0x1E);
  EXPECT_EQ(Text(5, 3, 3), "raw");
  EXPECT_EQ(Attr(7, 3), 0x1E);
  screen::SetAttrs(3, 6, 5, 0x40);
  EXPECT_EQ(Attr(5, 3), 0x1E);
  EXPECT_EQ(Attr(10, 3), 0x40);
  // Room for four cells of two bytes, character then attribute. Thus cells[3] is the attribute of
  // column 6, which SetAttrs changed from 0x1E to 0x40.
  uint8_t cells[8];
  screen::CopyFromScreen(3, 5, 4, cells);
  EXPECT_EQ(cells[0], 'r');
  EXPECT_EQ(cells[1], 0x1E);
  EXPECT_EQ(cells[3], 0x40);
  screen::CopyToScreen(10, 1, 4, cells);
  EXPECT_EQ(Text(1, 10, 4), "raw ");
  EXPECT_EQ(Attr(4, 10), 0x40);
  // Cells off the screen are skipped (and read back as blanks).
  screen::WriteCells(26, 1, "x", 0x07);
  // Columns 79 and 80 exist, 81 and 82 do not. cells[4] is the character for column 81.
  screen::CopyFromScreen(25, 79, 4, cells);
  EXPECT_EQ(cells[4], ' ');
  screen::CopyToScreen(25, 79, 4, cells);
}

// Display memory whose width follows the terminal: only when asked for,
// within 80..254 columns, keeping each cell at its column and row, with the
// console window and the renderer following the width.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/console.h"
#include "platform/display.h"
#include "platform/keyboard.h"
#include "platform/renderer.h"

using namespace platform;

namespace {

// A resize is noticed while the program waits for a key.
void ResizeTo(int cols, int rows) {
  ScriptResize(cols, rows);
  ScriptKeys("k");
  EXPECT_EQ(ReadKey(), 'k');
}

void Put(int col, int row, char ch) {
  VideoMemory()[(size_t(row) * VideoColumns() + col) * 2] = uint8_t(ch);
}

int RightEdge() {
  int l, t, r, b;
  GetConsoleWindow(l, t, r, b);
  return r;
}

} // namespace

TEST(DisplayWidth, StaysAt80UnlessAskedFor) {
  StartHeadless();
  ResizeTo(120, 40);
  EXPECT_EQ(VideoRows(), 40);
  EXPECT_EQ(VideoColumns(), 80);
  EXPECT_EQ(RowText(0).size(), 80u);

  HeadlessOptions o;
  o.rows = 40;
  o.cols = 120;
  o.followWidth = true;
  StartHeadless(o);
  EXPECT_EQ(VideoColumns(), 120);
  EXPECT_EQ(RightEdge(), 120);
  Put(119, 39, 'E'); // the last cell of 120 x 40
  EXPECT_EQ(CharAt(119, 39), 'E');
  EXPECT_EQ(RowText(39).size(), 120u);
  EXPECT_EQ(RowText(39).back(), 'E');
  EXPECT_EQ(CharAt(120, 39), 0) << "beyond the row";
  // a start of the back end without the request is 80 wide again
  StartHeadless();
  EXPECT_EQ(VideoColumns(), 80);
  EXPECT_EQ(RightEdge(), 80);
}

TEST(DisplayWidth, FollowsTheTerminalWithinItsBounds) {
  StartHeadless();
  FollowTerminalWidth(true);
  struct Case {
    int cols, rows, wantCols, wantRows;
  } cases[] = {
      {120, 40, 120, 40}, {80, 25, 80, 25},  {300, 30, 254, 30},
      {254, 30, 254, 30}, {79, 50, 254, 30}, // too narrow: nothing changes
      {81, 24, 81, 25},                      // 24 rows show 24 of 25
  };
  for (const Case& c : cases) {
    const unsigned before = ScreenResizeCount();
    const int colsBefore = VideoColumns(), rowsBefore = VideoRows();
    ResizeTo(c.cols, c.rows);
    EXPECT_EQ(VideoColumns(), c.wantCols) << c.cols << "x" << c.rows;
    EXPECT_EQ(VideoRows(), c.wantRows) << c.cols << "x" << c.rows;
    const bool changed = colsBefore != c.wantCols || rowsBefore != c.wantRows;
    EXPECT_EQ(ScreenResizeCount() != before, changed) << c.cols << "x" << c.rows;
  }
  // asked no more: back to 80 at once
  FollowTerminalWidth(false);
  EXPECT_EQ(VideoColumns(), 80);
  ResizeTo(200, 30);
  EXPECT_EQ(VideoColumns(), 80);
}

// Each cell keeps its column and row across a change of width; columns that
// come into view are blank; the console window that reached the right edge
// keeps reaching it, a narrower one stays.
TEST(DisplayWidth, CellsKeepTheirPlaceAcrossWidths) {
  HeadlessOptions o;
  o.rows = 40;
  o.cols = 120;
  o.followWidth = true;
  StartHeadless(o);
  for (int r = 0; r < 40; ++r)
    for (int c = 0; c < 120; ++c) Put(c, r, char('A' + (r + c) % 26));
  const std::string row3 = RowText(3);
  ResizeTo(80, 25);
  ASSERT_EQ(VideoColumns(), 80);
  for (int r = 0; r < 25; ++r) {
    std::string want;
    for (int c = 0; c < 80; ++c) want += char('A' + (r + c) % 26);
    EXPECT_EQ(RowText(r), want) << r;
  }
  EXPECT_EQ(RowText(3), row3.substr(0, 80));
  EXPECT_EQ(CharAt(79, 24), uint8_t('A' + (24 + 79) % 26));
  EXPECT_EQ(RightEdge(), 80);
  ConsoleWindow(10, 2, 50, 20);
  ResizeTo(120, 40);
  ASSERT_EQ(VideoColumns(), 120);
  EXPECT_EQ(RowText(3), row3.substr(0, 80) + std::string(40, ' '));
  EXPECT_EQ(RowText(30), std::string(120, ' ')) << "a row that comes into view is blank";
  EXPECT_EQ(RightEdge(), 50);
  ConsoleWindow(1, 1, 120, 40);
  ResizeTo(90, 40);
  EXPECT_EQ(RightEdge(), 90);
  // teletype output wraps at the new edge
  GotoXY(1, 1);
  ConsoleWrite(std::string(95, 'w'));
  EXPECT_EQ(RowText(0), std::string(90, 'w'));
  EXPECT_EQ(RowText(1).substr(0, 6), "wwwww" + std::string(1, char('A' + (1 + 5) % 26)));
}

// The renderer draws the columns of display memory it is given, and a change
// of width repaints the whole screen.
TEST(DisplayWidth, RendererDrawsTheWholeWidth) {
  render::Screen s;
  s.cols = 120;
  s.termCols = 120;
  std::vector<uint8_t> cells(size_t(25) * 120 * 2);
  for (size_t i = 0; i < cells.size(); i += 2) cells[i] = ' ', cells[i + 1] = 0x07;
  std::string out;
  render::Render(s, cells.data(), 25, 0, 0, 0x2020, out);
  cells[(size_t(4) * 120 + 110) * 2] = 'Z';
  out.clear();
  render::Render(s, cells.data(), 25, 0, 0, 0x2020, out);
  EXPECT_EQ(out, "\x1b[5;111HZ");
  // the same cells read as 80 wide: another picture, drawn whole
  s.cols = 80;
  out.clear();
  render::Render(s, cells.data(), 25, 0, 0, 0x2020, out);
  EXPECT_EQ(out.rfind("\x1b[0m\x1b[H\x1b[2J", 0), 0u);
  EXPECT_EQ(render::RowAsText(cells.data() + size_t(4) * 240, true, true, 120),
            "\x1b[0;37;40m" + std::string(110, ' ') + "Z\x1b[0m");
}

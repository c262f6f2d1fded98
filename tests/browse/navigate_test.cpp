// Moving through the grid: rows, pages, ends of the table and the key
// reading rules.
#include "browse_fixture.h"
#include "screen/cursor.h"

namespace browsetest {
namespace {

// Record numbers on data rows 0..n-1.
std::vector<int32_t> Rows(int n) {
  std::vector<int32_t> v;
  for (int i = 0; i < n; ++i) v.push_back(browse::Grid.RowRecords[size_t(i)]);
  return v;
}
std::vector<int32_t> Range(int from, int to) {
  std::vector<int32_t> v;
  for (int i = from; i <= to; ++i) v.push_back(i);
  return v;
}

TEST_F(BrowseTest, DownAtTheLastDataRowScrollsOneLine) {
  MakeThree(40);
  std::string downs;
  for (int i = 0; i < 21; ++i) downs += "{Down}";
  Run(" ", downs);
  // 21 downs: record 22 on the last data row, record 2 at the top
  EXPECT_EQ(table::RecNo(), 22);
  EXPECT_EQ(Rows(21), Range(2, 22));
  EXPECT_EQ(Text(2, 0, 4), "C002");
  EXPECT_EQ(Text(22, 0, 4), "C022");
  EXPECT_EQ(Attr(22, 0), 0x70);
  EXPECT_EQ(Attr(21, 0), 0x07); // the cell left has its colours back
  EXPECT_EQ(Attr(22, 8), 0x08); // the new row has its separators
  EXPECT_EQ(Text(22, 8, 1), "\xB3");
  EXPECT_EQ(Text(23, 60, 5), "22/40");
  // and back up past the top: the grid scrolls down by one
  table::Go(22);
  Run(" ", "{End}{Up}{Up}");
  EXPECT_EQ(table::RecNo(), 38);
  EXPECT_EQ(Rows(2), (std::vector<int32_t>{38, 39}));
  EXPECT_EQ(Text(2, 0, 4), "C038");
  EXPECT_EQ(Text(4, 0, 4), "C040");
  EXPECT_EQ(Text(2, 19, 1), "\xB3");
}

TEST_F(BrowseTest, RowMovesStopAtBothEnds) {
  MakeThree(3);
  Run(" ", "{Up}{Up}");
  EXPECT_EQ(table::RecNo(), 1);
  EXPECT_EQ(Rows(4), (std::vector<int32_t>{1, 2, 3, 0}));
  Run(" ", "{Down}{Down}{Down}{Down}");
  EXPECT_EQ(table::RecNo(), 3);
  EXPECT_FALSE(table::dEOF());
  EXPECT_EQ(Rows(4), (std::vector<int32_t>{1, 2, 3, 0}));
  EXPECT_EQ(Attr(4, 0), 0x70);
}

TEST_F(BrowseTest, PagesAndEnds) {
  MakeThree(50);
  struct Case {
    const char* keys;
    int32_t current, top;
  } cases[] = {
      {"{PgDn}", 21, 21},             // to the record on the last data row
      {"{PgDn}{PgDn}", 41, 41},       // the next page is not full...
      {"{PgDn}{PgDn}{PgDn}", 41, 41}, // ...so PgDn there does nothing
      {"{End}", 50, 50},              // the last record alone on top
      {"{End}{PgDn}", 50, 50},
      {"{End}{PgUp}", 30, 30},      // data rows - 1 above the top
      {"{PgUp}", 1, 1},             // on record 1: nothing
      {"{Down}{Down}{PgUp}", 1, 1}, // back to the first record
      {"{PgDn}{Down}{Home}", 1, 1},
      {"{Down}{Down}{Down}{PgDn}", 21, 21}, // from row 3 to the last row's record
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    table::GoTop();
    Run(" ", c.keys);
    EXPECT_EQ(table::RecNo(), c.current);
    EXPECT_EQ(RowRecord(0), c.top);
    EXPECT_EQ(Text(2, 0, 4), Call(c.top));
  }
  // a page that is not full leaves the rest empty
  table::GoTop();
  Run(" ", "{End}");
  EXPECT_EQ(Rows(2), (std::vector<int32_t>{50, 0}));
  EXPECT_EQ(Text(3, 0, 8), "        ");
}

TEST_F(BrowseTest, PartialTableNavigationAndPageUpFromMiddle) {
  MakeThree(10);
  table::Go(4);
  Run(" ", "{PgDn}");
  EXPECT_EQ(table::RecNo(), 4); // records 4..10 do not fill the page
  Run(" ", "{PgUp}");
  EXPECT_EQ(table::RecNo(), 1);
  EXPECT_EQ(Rows(11), (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0}));
}

TEST_F(BrowseTest, IndexOrderIsFollowed) {
  MakeThree(30, true); // record 1 holds C030
  IndexOnFirst();
  Run(" ", "{Down}{Down}");
  EXPECT_EQ(Rows(3), (std::vector<int32_t>{30, 29, 28}));
  EXPECT_EQ(table::RecNo(), 28);
  Run(" ", "{End}");
  EXPECT_EQ(table::RecNo(), 1);
  EXPECT_EQ(Text(2, 0, 4), "C030");
}

TEST_F(BrowseTest, KeyReadingTranslations) {
  MakeThree(30);
  // ^X down, ^E up, Tab right, Shift-Tab left
  Run(" ", "\x18\x18\x05{Tab}{Tab}{ShiftTab}");
  EXPECT_EQ(table::RecNo(), 2);
  EXPECT_EQ(browse::Grid.CurrentColumn, 2);
  // Enter ends at once and the keys typed after it are discarded
  table::GoTop();
  Script("{Down}{Enter}{Down}{Down}");
  browse::Browse(" ");
  EXPECT_EQ(table::RecNo(), 2);
  platform::KeyEvent ev;
  EXPECT_FALSE(platform::PeekKeyEvent(ev));
  // PLAIN ignores the function keys: F5 opens no prompt
  table::GoTop();
  Run("PLAIN", "{F5}{Down}");
  EXPECT_EQ(table::RecNo(), 2);
  EXPECT_EQ(Text(1, 0, 4), "C001");
}

TEST_F(BrowseTest, TheCallersStateIsRestored) {
  MakeThree(5);
  screen::SetColors(2, 1, 1, 2);
  forms::EscapeEnabled = true;
  screen::SetCursorShape(0x0407);
  platform::ConsoleWindow(10, 5, 40, 20);
  platform::GotoXY(3, 4);
  Run(" ", "{Down}");
  uint8_t fg, bg, efg, ebg;
  screen::GetColors(fg, bg, efg, ebg);
  EXPECT_EQ(fg, 2);
  EXPECT_EQ(bg, 1);
  EXPECT_EQ(efg, 1);
  EXPECT_EQ(ebg, 2);
  EXPECT_TRUE(forms::EscapeEnabled);
  EXPECT_EQ(screen::RowColMode, 0);
  EXPECT_EQ(screen::GetCursorShape(), 0x0407);
  int l, t, r, b;
  platform::GetConsoleWindow(l, t, r, b);
  EXPECT_EQ(l, 10);
  EXPECT_EQ(t, 5);
  EXPECT_EQ(r, 40);
  EXPECT_EQ(b, 20);
  EXPECT_EQ(platform::WhereX(), 3);
  EXPECT_EQ(platform::WhereY(), 4);
  EXPECT_EQ(Attr(3, 0), 0x21); // cursor cell in the caller's enhanced colours
  EXPECT_EQ(Attr(3, 9), 0x12);
}

} // namespace
} // namespace browsetest

#include <gtest/gtest.h>

#include <vector>

#include "fixture.h"
#include "platform/keyboard.h"
#include "screen/colors.h"
#include "screen/draw.h"
#include "screen/windows.h"

using namespace screen_test;

namespace {

class WindowTest : public ScreenTest {
protected:
  void FillScreen() {
    for (int r = 1; r <= 25; ++r) {
      std::string line;
      for (int c = 0; c < 80; ++c) line += char('A' + (r + c) % 26);
      screen::WriteCells(r, 1, line, uint8_t(r));
    }
  }
  // Takes all of the heap but `leave` bytes (approximately).
  void Exhaust(size_t leave) {
    while (platform::MaxAvail() > leave + 64)
      if (void* p = platform::GetMem(platform::MaxAvail() - leave - 32))
        held.push_back(p);
      else
        break;
    while (platform::MaxAvail() > leave)
      if (void* p = platform::GetMem(1))
        held.push_back(p);
      else
        break;
  }
  void Release() {
    for (void* p : held) platform::FreeMem(p);
    held.clear();
  }
  std::vector<void*> held;
};

} // namespace

TEST_F(WindowTest, NestedWindowsRestoreInOrder) {
  FillScreen();
  std::string original = Snapshot();
  screen::PushWindow(5, 3, 40, 12);
  screen::DrawBox(5, 3, 40, 12, 2, "one");
  std::string afterOne = Snapshot();
  screen::PushWindow(1, 1, 80, 25);
  screen::DrawBox(20, 8, 70, 22, 0x81, "two");
  EXPECT_EQ(screen::WindowStackDepth(), 2);
  screen::PopWindow();
  EXPECT_EQ(ScreenDiff(Snapshot(), afterOne), "");
  screen::PopWindow();
  EXPECT_EQ(ScreenDiff(Snapshot(), original), "");
  EXPECT_EQ(screen::WindowStackDepth(), 0);
}

TEST_F(WindowTest, RestorePositionOverrideMovesTheRectangleOnce) {
  FillScreen();
  std::vector<std::string> saved;
  for (int r = 2; r <= 6; ++r) saved.push_back(Text(30, r, 20));
  uint8_t attr = Attr(30, 2);
  screen::PushWindow(30, 2, 49, 6); // 20 x 5
  screen::RestoreCol = 10;
  screen::RestoreRow = 5;
  screen::PopWindow();
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Text(10, 5 + i, 20), saved[size_t(i)]) << i;
  EXPECT_EQ(Attr(10, 5), attr);
  EXPECT_NE(Text(9, 5, 1), saved[0].substr(0, 1)); // column 9 untouched
  EXPECT_EQ(screen::RestoreCol, 0xFF);
  EXPECT_EQ(screen::RestoreRow, 0xFF);
  // The next window goes back where it was saved.
  screen::PushWindow(1, 20, 10, 20);
  std::string row20 = Text(1, 20, 10);
  screen::WriteAt(1, 20, "##########");
  screen::PopWindow();
  EXPECT_EQ(Text(1, 20, 10), row20);
}

TEST_F(WindowTest, CoordinatesOf255SaveTheConsoleWindow) {
  FillScreen();
  std::string original = Snapshot();
  platform::ConsoleWindow(11, 4, 30, 9);
  screen::PushWindow(255, 1, 1, 1);
  platform::ConsoleWindow(1, 1, 80, 25);
  for (int r = 1; r <= 25; ++r) screen::WriteCells(r, 1, std::string(80, '.'), 7);
  screen::PopWindow();
  std::string now = Snapshot();
  for (int r = 4; r <= 9; ++r)
    EXPECT_EQ(now.substr(size_t((r - 1) * 160 + 10 * 2), 40),
              original.substr(size_t((r - 1) * 160 + 10 * 2), 40))
        << r;
  EXPECT_EQ(Ch(10, 4), '.');
  EXPECT_EQ(Ch(11, 10), '.');
  EXPECT_EQ(Ch(31, 9), '.');
}

TEST_F(WindowTest, EmptyStackShowsErrorBox218) {
  platform::ScriptKeys("x");
  screen::PopWindow();
  EXPECT_EQ(errors::TrimRight(Row(1)),
            "Error # 218 Empty Window Stack [PopWindow] Press any key...");
  EXPECT_FALSE(platform::KeyPressed()); // the box took the key
  EXPECT_EQ(errors::ErrorCode, 0);      // the box is not the error report
}

TEST_F(WindowTest, NoHeapForTheNodeShowsErrorBox217AndKeepsPairs) {
  FillScreen();
  screen::PushWindow(1, 1, 10, 2); // a real window below
  screen::WriteCells(1, 1, "changed", 7);
  Exhaust(15);
  platform::ScriptKeys(" ");
  screen::PushWindow(20, 5, 30, 10);
  EXPECT_EQ(errors::TrimRight(Row(1)),
            "Error # 217 Insufficient Memory [PushWindow] Press any key...");
  EXPECT_EQ(screen::WindowStackDepth(), 1);
  Release();
  // The pop paired with the failed push takes nothing; the next one restores
  // the real window.
  std::string before = Snapshot();
  screen::PopWindow();
  EXPECT_EQ(ScreenDiff(Snapshot(), before), "");
  EXPECT_EQ(screen::WindowStackDepth(), 1);
  screen::PopWindow();
  EXPECT_EQ(screen::WindowStackDepth(), 0);
  EXPECT_EQ(Text(1, 1, 7), "BCDEFGH");
}

TEST_F(WindowTest, NoHeapForTheBufferPushesNothingSilently) {
  FillScreen();
  Exhaust(400); // room for a node, not for 80 x 25 cells
  std::string before = Snapshot();
  screen::PushWindow(1, 1, 80, 25);
  EXPECT_EQ(ScreenDiff(Snapshot(), before), ""); // no message
  EXPECT_EQ(screen::WindowStackDepth(), 0);
  // A small window still fits and stacks above the lost one.
  screen::PushWindow(1, 1, 10, 1);
  EXPECT_EQ(screen::WindowStackDepth(), 1);
  screen::WriteCells(1, 1, "##########", 7);
  screen::PopWindow();
  EXPECT_EQ(ScreenDiff(Snapshot(), before), "");
  screen::PopWindow(); // pairs with the lost push: no error box
  EXPECT_EQ(ScreenDiff(Snapshot(), before), "");
  Release();
}

TEST_F(WindowTest, ColourStackSavesFourBytes) {
  screen::SetColors(14, 1, 15, 4);
  screen::SetFieldColor(3, 5);
  platform::TextAttr = 0x2A;
  screen::PushColors();
  screen::SetColors(1, 2, 3, 4);
  screen::SetFieldColor(0, 0);
  screen::PushColors();
  EXPECT_EQ(screen::ColorStackDepth(), 2);
  screen::SetColors(7, 0, 0, 7);
  screen::PopColors();
  EXPECT_EQ(screen::StdAttr, 0x21);
  EXPECT_EQ(screen::FieldColor, 0);
  screen::PopColors();
  EXPECT_EQ(screen::StdAttr, 0x1E);
  EXPECT_EQ(screen::EnhAttr, 0x4F);
  EXPECT_EQ(screen::FieldColor, 0x53);
  EXPECT_EQ(platform::TextAttr, 0x2A);
  EXPECT_EQ(errors::ErrorCode, 0);
}

TEST_F(WindowTest, ColourStackErrors) {
  screen::PopColors();
  EXPECT_EQ(errors::ErrorCode, 217);
  EXPECT_EQ(errors::ErrorMessage, "Empty Colors Stack [PopColors]");
  EXPECT_EQ(screen::StdAttr, 0x07); // nothing changed

  errors::ErrorCode = 0;
  Exhaust(8);
  screen::PushColors();
  EXPECT_EQ(errors::ErrorCode, 217);
  EXPECT_EQ(errors::ErrorMessage, "[PushColors]");
  EXPECT_EQ(screen::ColorStackDepth(), 0);
  Release();
}

// The display's rows follow the terminal at any time: a screen saved at 40
// rows comes back clipped at 25, a box saved below row 25 restores nothing
// visible, a terminal below 80 x 25 changes nothing, and rows that come into
// view are blank.
TEST(WindowResize, RowsFollowTheTerminalAndSavedWindowsComeBackClipped) {
  platform::HeadlessOptions opts;
  opts.rows = 40;
  StartScreen(opts);
  for (int r = 1; r <= 40; ++r) screen::WriteCells(r, 1, "row " + std::to_string(r), 0x07);
  const std::string top25 = Snapshot().substr(0, 25 * 160);
  screen::PushWindow(1, 1, 80, screen::ScreenRows()); // the whole screen, as the menu saves it
  screen::DrawBox(10, 4, 30, 13, 1, " menu ");
  screen::PushWindow(10, 30, 40, 35);
  screen::DrawBox(10, 30, 40, 35, 2, "");

  const unsigned changes = platform::ScreenResizeCount();
  platform::ScriptResize(80, 25);
  platform::ScriptResize(70, 20);  // too small: the request, no change
  platform::ScriptResize(120, 25); // wider only: no change of rows
  platform::ScriptKeys("a");
  EXPECT_EQ(platform::ReadKey(), 'a');
  EXPECT_EQ(platform::ScreenResizeCount(), changes + 1); // a full-screen view redraws once
  EXPECT_EQ(platform::VideoRows(), 25);
  EXPECT_EQ(platform::BiosRowsMinusOne(), 24);
  EXPECT_EQ(screen::ScreenRows(), 25);
  EXPECT_EQ(screen::ViewRows(), 25);
  int l, t, r, b;
  platform::GetConsoleWindow(l, t, r, b);
  EXPECT_EQ(b, 25) << "the console window follows the last row";
  platform::ConsoleWriteLn("a line that scrolls inside 25 rows");

  screen::PopWindow();
  screen::PopWindow();
  EXPECT_EQ(screen::WindowStackDepth(), 0);
  EXPECT_EQ(ScreenDiff(Snapshot(), top25), "");

  platform::ScriptResize(100, 50);
  platform::ScriptKeys("b");
  EXPECT_EQ(platform::ReadKey(), 'b');
  ASSERT_EQ(platform::VideoRows(), 50);
  EXPECT_EQ(Snapshot().substr(0, 25 * 160), top25);
  for (int row = 26; row <= 50; ++row) EXPECT_EQ(Row(row), std::string(80, ' ')) << row;
  platform::GetConsoleWindow(l, t, r, b);
  EXPECT_EQ(b, 50);
}

// Window mode under Scroll Lock (F12): moving, growing, shrinking, Esc,
// and the reformat question.
#include "editor_fixture.h"

namespace edtest {
namespace {

using platform::kCtrl;
using platform::kShift;

class WindowTest : public EditorTest {
protected:
  void SetUp() override {
    EditorTest::SetUp();
    editor::SetEditorWindow(20, 5, 60, 15, 1, "");
  }
  void TearDown() override {
    platform::SetShiftFlags(0);
    editor::WordWrap = false;
    EditorTest::TearDown();
  }
  static const editor::detail::WindowRec& Win() { return editor::detail::MemoWindow; }
};

TEST_F(WindowTest, ArrowsMoveShiftGrowsCtrlShrinks) {
  Ext(kF12);
  Ext(kRight);
  Ext(kRight);
  Ext(kDown);
  Ext(kUp, kShift);    // grow: top edge up
  Ext(kRight, kShift); // grow: right edge right
  Ext(kLeft, kCtrl);   // shrink: right edge left
  Ext(115);            // Ctrl-Left as its own scan code: shrink again
  Ext(kDown, kCtrl);   // shrink: top edge down
  Ext(kF12);
  Keys({'#', Ctrl('K'), 'D'});
  EXPECT_EQ(EditMemo({"x"}), "#x\n");
  EXPECT_EQ(Win().left, 22);
  EXPECT_EQ(Win().top, 6);
  EXPECT_EQ(Win().right, 61);
  EXPECT_EQ(Win().bottom, 16);
}

TEST_F(WindowTest, ModeNameOnTheStatusLine) {
  editor::PrepareLines();
  editor::ClearLines();
  editor::MemoMode = true;
  Ext(kF12);
  EditUntilIdle("");
  EXPECT_NE(Row(6).find("Move Mode   "), std::string::npos);
  Ext(kUp, kShift);
  EditUntilIdle("");
  EXPECT_TRUE(ScreenHas("Grow Mode   "));
  Ext(kLeft, kCtrl);
  EditUntilIdle("");
  EXPECT_TRUE(ScreenHas("Shrink Mode "));
  editor::MemoMode = false;
}

TEST_F(WindowTest, MovingStopsAtTheScreenEdgeAndScreenIsRestored) {
  screen::WriteCells(3, 1, "BACKGROUND", 0x07);
  Ext(kF12);
  for (int i = 0; i < 30; ++i) Ext(kLeft);
  Keys({27}); // Esc ends the mode and switches Scroll Lock off
  Keys({'#', Ctrl('K'), 'D'});
  EXPECT_EQ(EditMemo({"x"}), "#x\n");
  EXPECT_EQ(Win().left, 1);
  EXPECT_EQ(Win().right, 41);
  EXPECT_FALSE(platform::ShiftFlags() & platform::kScrollLock);
  EXPECT_EQ(Row(3).substr(0, 10), "BACKGROUND");
}

TEST_F(WindowTest, ShrinkStopsAtTheMinimumSize) {
  Ext(kF12);
  for (int i = 0; i < 40; ++i) Ext(kLeft, kCtrl);
  for (int i = 0; i < 20; ++i) Ext(kUp, kCtrl);
  Keys({27, Ctrl('K'), 'D'});
  EditMemo({"x"});
  EXPECT_EQ(Win().right - Win().left - 1, 12); // text width stays at 12
  EXPECT_EQ(Win().bottom - Win().top - 2, 3);  // text height stays above 2
}

TEST_F(WindowTest, NoResizeIgnoresScrollLock) {
  Ext(kF12);
  Ext(kRight);
  Keys("#");
  Ext(kF12);
  Keys({Ctrl('K'), 'D'});
  EXPECT_EQ(EditMemo({"x"}, "NORESIZE"), "x#\n");
  EXPECT_EQ(Win().left, 20);
}

TEST_F(WindowTest, NewWidthOffersToReformat) {
  Ext(kF12);
  for (int i = 0; i < 20; ++i) Ext(kLeft, kCtrl);
  Ext(kF12);
  Keys("y");
  Pause();
  Keys({Ctrl('K'), 'D'});
  EXPECT_EQ(EditMemo({"aaaa bbbb cccc dddd eeee ffff"}, "WRAP"),
            "aaaa bbbb cccc dddd\neeee ffff\n");
  EXPECT_EQ(editor::WrapWidth, 19);
}

} // namespace
} // namespace edtest

namespace edtest {
namespace {

// The text row (1-based screen row) that shows `text`, 0 when none does.
int RowShowing(const std::string& text) {
  for (int r = 0; r < platform::VideoRows(); ++r)
    if (platform::RowText(r).find(text) != std::string::npos) return r + 1;
  return 0;
}

TEST_F(EditorTest, TheFileWindowFollowsTheTerminalsSize) {
  std::string text;
  for (int i = 1; i <= 100; ++i) text += "row " + std::to_string(i) + " |\n";
  WriteFile("t.txt", text);
  // grown to 40 rows: the frame reaches the bottom and 37 lines show
  platform::ScriptResize(120, 40);
  Keys({Ctrl('Q'), 'R'});
  EditUntilIdle("t.txt");
  ASSERT_EQ(platform::VideoRows(), 40);
  EXPECT_EQ(RowShowing("row 37 |"), 39);
  EXPECT_EQ(RowShowing("row 38 |"), 0);
  EXPECT_EQ(Row(40).substr(0, 1), "\xC0"); // the frame's lower left corner
  // the cursor on line 38, shrunk back to 25: the current line stays in view
  platform::ClearKeyBuffer();
  for (int i = 1; i < 38; ++i) Ext(kDown);
  platform::ScriptResize(80, 25);
  Keys({'*'});
  EditUntilIdle("t.txt");
  ASSERT_EQ(platform::VideoRows(), 25);
  int row = RowShowing("*row 38 |");
  EXPECT_GE(row, 3);
  EXPECT_LE(row, 24);
  EXPECT_EQ(Row(25).substr(0, 1), "\xC0");
}

// A question waiting for its answer follows a resize too: the window is laid
// out again below it and the box is drawn anew in view, centred on the new
// size; the answer then acts as before.
TEST_F(EditorTest, AQuestionFollowsTheTerminalsSize) {
  WriteFile("t.txt", "one\n");
  platform::ScriptResize(80, 60);
  Keys({'x', Ctrl('K'), 'Q'});
  EditUntilIdle("t.txt");
  ASSERT_EQ(platform::VideoRows(), 60);
  EXPECT_GE(RowShowing("Abandon changes"), 30);
  platform::ClearKeyBuffer();
  Keys({'x', Ctrl('K'), 'Q'});
  platform::ScriptResize(80, 25);
  EditUntilIdle("t.txt");
  ASSERT_EQ(platform::VideoRows(), 25);
  int row = RowShowing("Abandon changes");
  EXPECT_GE(row, 11);
  EXPECT_LE(row, 15);
  EXPECT_EQ(Row(25).substr(0, 1), "\xC0"); // the window's frame ends on the last row
  EXPECT_EQ(RowShowing("xone"), 3);
  // grown while asking: the window reaches the new bottom
  platform::ClearKeyBuffer();
  Keys({'x', Ctrl('K'), 'Q'});
  platform::ScriptResize(80, 40);
  EditUntilIdle("t.txt");
  row = RowShowing("Abandon changes");
  EXPECT_GE(row, 19);
  EXPECT_LE(row, 23);
  EXPECT_EQ(Row(40).substr(0, 1), "\xC0");
  // the answer after a resize acts as before: N keeps the text open
  platform::ClearKeyBuffer();
  Keys({'x', Ctrl('K'), 'Q'});
  platform::ScriptResize(80, 25);
  Keys({'N', Ctrl('K'), 'D'});
  Edit("t.txt NOBACKUP");
  EXPECT_EQ(ReadFile("t.txt"), "xone\n");
}

} // namespace
} // namespace edtest

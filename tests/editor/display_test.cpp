// The screen: geometry by options, status line, ruler, colours, SHOW,
// SetEditorWindow and the start-up memory rules.
#include "editor_fixture.h"
#include "platform/heap.h"

namespace edtest {
namespace {

// Fills the editor's shared line table without starting a run, for tests that do not go through
// EditMemo. StoreLine counts lines from 1, hence i + 1.
void MemoLines(const std::vector<std::string>& lines) {
  editor::PrepareLines();
  editor::ClearLines();
  for (size_t i = 0; i < lines.size(); ++i) editor::StoreLine(int(i + 1), lines[i]);
}

TEST_F(EditorTest, StatusLineLayout) {
  WriteFile("status.txt", "abc\r\n");
  Ext(kRight);
  Ext(kIns);
  EditUntilIdle("status.txt");
  // Drops the left frame column, so offset n here is column n + 1 of the status line.
  std::string status = Row(2).substr(1, 78);
  EXPECT_EQ(status.substr(0, 12), "status.txt  "); // the name as given
  EXPECT_EQ(status.substr(12, 6), " Line ");
  EXPECT_EQ(status.substr(18, 5), "1    "); // column 19 of the status line
  EXPECT_EQ(status.substr(23, 5), " Col ");
  EXPECT_EQ(status.substr(28, 3), "2  "); // column 29
  EXPECT_EQ(status.substr(31, 25), " OverWrite Wrap OFF      ");
  EXPECT_EQ(platform::AttrAt(1, 1), 0x17); // slot 4 of the file table: 7 on 1
  EXPECT_EQ(platform::AttrAt(1, 2), 0x1E); // text in slot 1: 14 on 1
  // Ins switched a shared setting that outlives the run, so it is put back.
  editor::detail::InsertMode = true;
}

TEST_F(EditorTest, MemoOptionsNoStatusNoResize) {
  editor::SetEditorWindow(40, 3, 78, 20, 0x84, " Tavo Memo Editor ");
  MemoLines({"first line"});
  editor::MemoMode = true;
  Ext(kF12); // Scroll Lock does nothing under NORESIZE
  Ext(kRight);
  Keys("#");
  EditUntilIdle("NOSTATUS NORESIZE");
  editor::MemoMode = false;
  // the frame is on row 3; the text starts right below it
  EXPECT_EQ(Row(4).substr(40, 11), "f#irst line");
  EXPECT_EQ(uint8_t(Row(3)[39]), 0xD6); // style 4 corner
  EXPECT_NE(Row(3).find("Tavo Memo Editor"), std::string::npos);
  // Rows 3 to 20 are 18 rows; the frame takes two, which leaves 16, and the status line takes one
  // more.
  EXPECT_EQ(editor::MemoTextRows("NOSTATUS NORESIZE"), 16);
  EXPECT_EQ(editor::MemoTextRows(""), 15);
  platform::SetShiftFlags(0);
}

TEST_F(EditorTest, RulerWithWrapWidth) {
  MemoLines({"x"});
  editor::MemoMode = true;
  EditUntilIdle("wrap=40 ruler");
  editor::MemoMode = false;
  EXPECT_TRUE(editor::WordWrap);
  EXPECT_EQ(editor::WrapWidth, 40);
  std::string ruler = Row(24).substr(1, 78);
  EXPECT_EQ(uint8_t(ruler[0]), 0xF9);
  EXPECT_EQ(ruler[9], '1');
  EXPECT_EQ(ruler[19], '2');
  // ruler[i] is column i + 1, so the tens digits sit at 9 and 19. At column 40 the wrap mark takes
  // the place of the 4.
  EXPECT_EQ(ruler[39], ']');
  EXPECT_EQ(ruler[49], '5');
  EXPECT_NE(Row(2).find("Wrap ON "), std::string::npos);
  editor::WordWrap = false;
}

TEST_F(EditorTest, WrapOptionWithoutNumberUsesTheWindowWidth) {
  for (const char* opt : {"WRAP", "WRAP=abc"}) {
    SCOPED_TRACE(opt);
    // Starts from a different width, so the 78 must be set by the run: 80 columns less two for the
    // frame.
    editor::WrapWidth = 5;
    Keys({Ctrl('K'), 'D'});
    EditMemo({"x"}, opt);
    EXPECT_EQ(editor::WrapWidth, 78);
    editor::WordWrap = false;
  }
}

TEST_F(EditorTest, FullScreenAndHorizontalScroll) {
  editor::SetEditorWindow(40, 3, 78, 20, 0x84, "title");
  MemoLines({std::string(100, 'a') + "END"});
  editor::MemoMode = true;
  Ext(kEnd);
  // The line has 103 characters, so End puts the cursor at column 104, beyond the 78 that fit.
  // FULLSCREEN overrides the window set above.
  EditUntilIdle("FULLSCREEN RULER");
  editor::MemoMode = false;
  EXPECT_EQ(uint8_t(Row(1)[0]), 0xDA); // style 1 over the whole screen
  EXPECT_EQ(Row(1).find("title"), std::string::npos);
  // no ruler with FULLSCREEN; the view scrolled so the end is visible
  EXPECT_NE(Row(3).find("aEND"), std::string::npos);
  EXPECT_NE(Row(2).find("Col 104"), std::string::npos);
}

TEST_F(EditorTest, SetEditorWindowKeepsDefaultsForInvalidCorners) {
  namespace d = editor::detail;
  // A corner that fails its check falls back to the screen edge while the others stand. Left needs
  // left + 20 < right, and top needs top + 3 < bottom.
  editor::SetEditorWindow(70, 3, 78, 20, 1, "");
  EXPECT_EQ(d::MemoWindow.left, 1);   // 70 + 20 is not below 78
  EXPECT_EQ(d::MemoWindow.right, 78); // the others are taken
  EXPECT_EQ(d::MemoWindow.top, 3);
  EXPECT_EQ(d::MemoWindow.bottom, 20);
  editor::SetEditorWindow(10, 20, 60, 22, 1, "");
  EXPECT_EQ(d::MemoWindow.top, 1); // 20 + 3 is not below 22
  EXPECT_EQ(d::MemoWindow.bottom, 22);
  EXPECT_EQ(d::MemoWindow.left, 10);
  editor::SetEditorWindow(0, 30, 81, 2, 1, ""); // nothing valid: the full screen
  EXPECT_EQ(d::MemoWindow.left, 1);
  EXPECT_EQ(d::MemoWindow.right, 80);
  EXPECT_EQ(d::MemoWindow.top, 1);
  EXPECT_EQ(d::MemoWindow.bottom, 25);
  screen::RowColMode = 1; // 0-based row, column
  // In this mode the arguments are row, column, row, column from 0, so each pair is swapped and
  // raised by 1: (2, 39) becomes left 40, top 3.
  editor::SetEditorWindow(2, 39, 19, 77, 1, "");
  screen::RowColMode = 0;
  EXPECT_EQ(d::MemoWindow.left, 40);
  EXPECT_EQ(d::MemoWindow.top, 3);
  EXPECT_EQ(d::MemoWindow.right, 78);
  EXPECT_EQ(d::MemoWindow.bottom, 20);
}

TEST_F(EditorTest, SetEditorColorChangesTheMemoTable) {
  editor::SetEditorColor(1, 15, 1);
  editor::SetEditorColor(11, 1, 1); // no such slot: ignored
  MemoLines({"x"});
  editor::MemoMode = true;
  EditUntilIdle("");
  editor::MemoMode = false;
  EXPECT_EQ(platform::AttrAt(1, 2), 0x1F);
  EXPECT_EQ(platform::AttrAt(1, 1), 0x2F); // status line: memo slot 4, 15 on 2
  EXPECT_NE(Row(2).find(" >> MEMO << "), std::string::npos);
}

TEST_F(EditorTest, ShowDrawsAndReturnsAtOnce) {
  MemoLines({"shown"});
  editor::MemoMode = true;
  // No keys are scripted, so a run that waited for one would throw ScriptExhausted and fail the
  // test. NORESTORE leaves the drawing there to be read.
  editor::EditText("SHOW NORESTORE");
  editor::MemoMode = false;
  EXPECT_EQ(editor::EditorStatus, 1);
  EXPECT_NE(Row(3).find("shown"), std::string::npos);
  EXPECT_EQ(platform::GetCursorShape(), 0x2020);
}

TEST_F(EditorTest, ScreenIsRestoredUnlessNoRestore) {
  screen::WriteCells(10, 10, "UNDER", 0x07);
  Keys({Ctrl('K'), 'D'});
  EditMemo({"x"});
  // Column 10 is index 9 of the row string. The word lies under the editor's window and comes back
  // with the restored screen.
  EXPECT_EQ(Row(10).substr(9, 5), "UNDER");
  Keys({Ctrl('K'), 'D'});
  EditMemo({"x"}, "NORESTORE");
  EXPECT_NE(Row(10).substr(9, 5), "UNDER");
}

TEST_F(EditorTest, CursorShapeFollowsInsertMode) {
  MemoLines({"x"});
  editor::MemoMode = true;
  EditUntilIdle("");
  EXPECT_EQ(platform::GetCursorShape(), 0x0507);
  Ext(kIns);
  EditUntilIdle("");
  EXPECT_EQ(platform::GetCursorShape(), 0x0607);
  editor::MemoMode = false;
  editor::detail::InsertMode = true;
}

TEST_F(EditorTest, UnknownKeysSoundTheErrorTone) {
  // The counter may already be above zero, so the difference is tested. Four tones come from ^J x,
  // ^U a, ^K 9 and Ctrl-F7: an unknown pair sounds once, and its second key does not land in the
  // text.
  int before = editor::detail::ToneCount;
  Keys({Ctrl('J'), 'x', Ctrl('U'), 'a', Ctrl('K'), '9'});
  Ext(100); // Ctrl-F7: no command
  Keys({Ctrl('K'), 'D'});
  EXPECT_EQ(EditMemo({"abc"}), "abc\n");
  EXPECT_EQ(editor::detail::ToneCount - before, 4);
  EXPECT_EQ(editor::detail::LastToneHz, 2200u);
}

TEST_F(EditorTest, StartUpMemoryRules) {
  // The line table is dropped before the heap changes, so that the next run has to size a new one.
  editor::detail::DropLineTable();
  platform::HeapInit(20000);
  Keys({Ctrl('K'), 'D'});
  EditMemo({"x"});
  EXPECT_EQ(editor::EditorCapacity, 1024); // 2500 lines would fit
  editor::detail::DropLineTable();
  platform::HeapInit(12000);
  Keys({Ctrl('K'), 'D'});
  EditMemo({"x"});
  EXPECT_LT(editor::EditorCapacity, 1024);
  EXPECT_GE(editor::EditorCapacity, 25);
  editor::detail::DropLineTable();
  platform::HeapInit(10050);
  // With this heap no line table can be made: the run uses up one key and ends by itself.
  Keys(" ");
  editor::MemoMode = true;
  Edit("");
  editor::MemoMode = false;
  EXPECT_EQ(editor::EditorStatus, 1);
  EXPECT_FALSE(editor::PrepareLines());
  platform::HeapInit(8192 * 1024);
  editor::detail::DropLineTable();
}

} // namespace
} // namespace edtest

namespace edtest {
namespace {

TEST_F(EditorTest, TheStatusLineShowsTheNameAsGiven) {
  const struct {
    std::string name, shown;
  } cases[] = {
      {"Dockerfile.template", "Dockerfile.template Line 1"},
      {"Mixed Case.txt", "Mixed Case.txt Line 1"},
      // too long for the room (78 - 44 = 34): shortened from the left
      {std::string(30, 'd') + "/notes-of-the-week.txt",
       "..." + std::string(9, 'd') + "/notes-of-the-week.txt Line 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::create_directories((dir / c.name).parent_path());
    WriteFile(c.name, "x\n");
    EditUntilIdle(c.name);
    // The long name has 30 + 22 = 52 characters; three dots, nine d's and the last 22 characters
    // make exactly 34.
    EXPECT_EQ(Row(2).substr(1, c.shown.size()), c.shown);
    platform::ClearKeyBuffer();
  }
  // and so does the question when a changed text is left
  Keys({'x', Ctrl('K'), 'Q'});
  EditUntilIdle("Mixed Case.txt");
  EXPECT_TRUE(ScreenHas("Abandon changes to Mixed Case.txt? [Y/N]"));
  platform::ClearKeyBuffer();
}

} // namespace
} // namespace edtest

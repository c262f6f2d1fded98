// Memo mode: how each way of leaving sets EditorStatus for the memo store,
// and what memo mode refuses.
#include "editor_fixture.h"
#include "platform/heap.h"

namespace edtest {
namespace {

// The status separates three outcomes: 0 for changed text to store, 1 for nothing to store, 2 for
// a memo whose text is all gone. Every case starts from the single line "m".
TEST_F(EditorTest, MemoStatusByWayOfLeaving) {
  struct Case {
    const char* what;
    // A function rather than a key list, because plain and extended keys are scripted by different
    // calls. It runs just before its own memo is edited, not while the table is built.
    std::function<void()> keys;
    int status;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"save and leave, unchanged",
       [] {
         platform::ScriptKeys({Ctrl('K'), 'D'});
       },
       1, "m\n"},
      {"save and leave, changed",
       [] {
         platform::ScriptKeys({'x', Ctrl('W')});
       },
       0, "xm\n"},
      {"Ctrl-End, changed",
       [] {
         platform::ScriptKeys("x");
         platform::ScriptExtended(kCtrlEnd);
       },
       0, "xm\n"},
      {"quit abandons",
       [] {
         // Abandoning does not roll the lines back: the text is still "xm", and only status 1
         // tells the caller not to store it.
         platform::ScriptKeys({'x', Ctrl('K'), 'Q', 'y'});
       },
       1, "xm\n"},
      {"deleted entirely",
       [] {
         // Deleting the only line leaves one empty line, so the text reads as a lone newline, and
         // the status is 2 rather than 0.
         platform::ScriptKeys({Ctrl('Y'), Ctrl('K'), 'D'});
       },
       2, "\n"},
      {"deleted with Shift-F10",
       [] {
         platform::ScriptExtended(kShiftF10);
         platform::ScriptKeys({'y', Ctrl('W')});
       },
       2, "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.keys();
    EXPECT_EQ(EditMemo({"m"}), c.text);
    EXPECT_EQ(editor::EditorStatus, c.status);
  }
}

TEST_F(EditorTest, MemoQuestionNamesTheMemo) {
  editor::PrepareLines();
  editor::ClearLines();
  editor::MemoMode = true;
  // The script stops before answering, which leaves the question on the screen to be checked.
  Keys({'x', Ctrl('K'), 'Q'});
  EditUntilIdle("");
  editor::MemoMode = false;
  EXPECT_TRUE(ScreenHas("Abandon changes to memo? [Y/N]"));
}

TEST_F(EditorTest, MemoModeHasNoFileCommands) {
  // The counter runs on, so only the difference counts: one tone for each of the two refused keys.
  int tones = editor::detail::ToneCount;
  Ext(kF3); // load file
  Ext(kF2); // save
  Keys({Ctrl('K'), 'D'});
  EXPECT_EQ(EditMemo({"m"}), "m\n");
  EXPECT_EQ(editor::detail::ToneCount - tones, 2);
  EXPECT_FALSE(Exists("NONAME.TXT"));
}

TEST_F(EditorTest, MemoLinesStayForTheCaller) {
  // Enter at column 1 splits "a" into an empty line and "a"; the b then goes in front, giving
  // "ba".
  Keys({'\r', 'b', Ctrl('K'), 'D'});
  EditMemo({"a"});
  EXPECT_EQ(editor::LineCount, 2);
  EXPECT_EQ(editor::EditorLines[0], "");
  EXPECT_EQ(editor::EditorLines[1], "ba");
}

TEST_F(EditorTest, StoreLineRespectsCapacityAndMemory) {
  editor::PrepareLines();
  editor::ClearLines();
  EXPECT_TRUE(editor::StoreLine(3, "third"));
  EXPECT_EQ(editor::LineCount, 3);
  EXPECT_FALSE(editor::StoreLine(0, "x"));
  EXPECT_FALSE(editor::StoreLine(editor::EditorCapacity + 1, "x"));
  EXPECT_EQ(editor::LineCount, 3);
  platform::HeapInit(900); // 1000 bytes or less free: the line is not stored
  EXPECT_FALSE(editor::StoreLine(4, "x"));
  EXPECT_TRUE(editor::LinesOutOfMemory);
  EXPECT_EQ(editor::LineCount, 3);
  // Gives the heap 8 MiB again, so later tests do not run with 900 bytes.
  platform::HeapInit(8192 * 1024);
}

} // namespace
} // namespace edtest

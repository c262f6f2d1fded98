// Block marking, highlighting, copying, moving, deleting, and block files.
#include "editor_fixture.h"

namespace edtest {
namespace {

// Queues keys that put the cursor downs lines and rights columns from the start of the text.
// Ctrl-PgUp comes first, so earlier cursor moves do not matter. Nothing moves until an editing run
// reads the script.
void Go(int downs, int rights) {
  platform::ScriptExtended(kCtrlPgUp);
  for (int i = 0; i < downs; ++i) platform::ScriptExtended(kDown);
  for (int i = 0; i < rights; ++i) platform::ScriptExtended(kRight);
}

TEST_F(EditorTest, BlockBeginAcceptsEveryFormOfTheSecondKey) {
  for (char second : {'b', 'B', Ctrl('B')}) {
    SCOPED_TRACE(int(second));
    Go(0, 1);
    Keys({Ctrl('K'), second});
    // The end mark is exclusive: begin before b and end before d enclose bc, which the copy puts
    // in front of xy.
    Go(0, 3);
    Keys({Ctrl('K'), 'K'});
    Go(1, 0);
    Keys({Ctrl('K'), 'C', Ctrl('K'), 'D'});
    EXPECT_EQ(EditMemo({"abcdef", "xy"}), "abcdef\nbcxy\n");
  }
}

TEST_F(EditorTest, BlockCommands) {
  struct Case {
    const char* what;
    std::function<void()> keys;
    std::string after;
  };
  std::vector<std::string> text = {"one two", "three four", "five six", "seven"};
  // The end mark needs a line below the last marked one to stand on, so no case marks the fourth
  // line this way.
  auto markLines = [](int from, int to) { // whole lines from..to (0-based)
    Go(from, 0);
    platform::ScriptKeys({Ctrl('K'), 'B'});
    Go(to + 1, 0); // column 1 of the next line: through the end of the line above
    platform::ScriptKeys({Ctrl('K'), 'K'});
  };
  const std::vector<Case> cases = {
      {"copy whole lines",
       [&] {
         markLines(0, 1);
         Go(3, 0);
         platform::ScriptKeys({Ctrl('K'), 'C'});
       },
       "one two\nthree four\nfive six\none two\nthree four\nseven\n"},
      {"move whole lines down",
       [&] {
         markLines(0, 0);
         Go(3, 0);
         platform::ScriptKeys({Ctrl('K'), 'V'});
       },
       "three four\nfive six\none two\nseven\n"},
      {"move a part of a line up",
       [&] {
         // The marks enclose six, columns 5 up to 8. The blank left at the end of the line is gone
         // from the expected text.
         Go(2, 5);
         platform::ScriptKeys({Ctrl('K'), 'B'});
         Go(2, 8);
         platform::ScriptKeys({Ctrl('K'), 'K'});
         Go(0, 0);
         platform::ScriptKeys({Ctrl('K'), 'V'});
       },
       "sixone two\nthree four\nfive\nseven\n"},
      {"delete across lines joins the parts",
       [&] {
         Go(0, 4);
         platform::ScriptKeys({Ctrl('K'), 'B'});
         Go(1, 6);
         platform::ScriptKeys({Ctrl('K'), 'K', Ctrl('K'), 'Y'});
       },
       "one four\nfive six\nseven\n"},
      {"delete whole lines",
       [&] {
         markLines(1, 2);
         platform::ScriptKeys({Ctrl('K'), 'Y'});
       },
       "one two\nseven\n"},
      {"copy into the block itself is refused",
       [&] {
         markLines(0, 1);
         // The cursor is inside the marked lines. No key is scripted to answer a message, so the
         // ^K D added by the loop must still work as a command.
         Go(1, 2);
         platform::ScriptKeys({Ctrl('K'), 'C'});
       },
       "one two\nthree four\nfive six\nseven\n"},
      {"hidden block is not copied",
       [&] {
         markLines(0, 0);
         platform::ScriptKeys({Ctrl('K'), 'H'});
         Go(3, 0);
         platform::ScriptKeys({Ctrl('K'), 'C'});
       },
       "one two\nthree four\nfive six\nseven\n"},
      {"end before begin marks nothing",
       [&] {
         Go(2, 0);
         platform::ScriptKeys({Ctrl('K'), 'B'});
         Go(1, 0);
         platform::ScriptKeys({Ctrl('K'), 'K'});
         Go(3, 0);
         platform::ScriptKeys({Ctrl('K'), 'Y'});
       },
       "one two\nthree four\nfive six\nseven\n"},
      {"go to block begin and end",
       [&] {
         Go(1, 2);
         platform::ScriptKeys({Ctrl('K'), 'B'});
         Go(2, 3);
         platform::ScriptKeys({Ctrl('K'), 'K'});
         // Starting away from both marks shows that ^Q B and ^Q K do the moving.
         Go(0, 0);
         platform::ScriptKeys({Ctrl('Q'), 'B', '<', Ctrl('Q'), 'K', '>'});
       },
       "one two\nth<ree four\nfiv>e six\nseven\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // This call just queues keys; EditMemo then loads a fresh copy of text and runs them. ^K D
    // must come last, as Edit fails on a run that still waits or on leftover keys.
    c.keys();
    Keys({Ctrl('K'), 'D'});
    EXPECT_EQ(EditMemo(text), c.after);
  }
}

TEST_F(EditorTest, BlockIsHighlightedInSlotTwo) {
  editor::PrepareLines();
  editor::ClearLines();
  editor::StoreLine(1, "abcdef");
  editor::StoreLine(2, "ghij");
  editor::MemoMode = true;
  Go(0, 2);
  Keys({Ctrl('K'), 'B'});
  Go(1, 2);
  Keys({Ctrl('K'), 'K'});
  // No leaving command is queued, so the run stops with the block still on screen. Positions below
  // are 0-based and column 0 is the frame, so the third character of a line is at x = 3.
  EditUntilIdle("");
  editor::MemoMode = false;
  // memo colours on a colour display: text 14/0, block 7/0; rows 3 and 4
  uint8_t text = 0x0E, block = 0x07;
  EXPECT_EQ(platform::AttrAt(1, 2), text);   // 'a'
  EXPECT_EQ(platform::AttrAt(3, 2), block);  // 'c'
  EXPECT_EQ(platform::AttrAt(10, 2), block); // to the end of the first line
  EXPECT_EQ(platform::AttrAt(2, 3), block);  // 'h'
  EXPECT_EQ(platform::AttrAt(3, 3), text);   // 'i' is the end mark: outside
  EXPECT_NE(Row(2).find("Block"), std::string::npos);
}

TEST_F(EditorTest, CopyThatMakesALineTooLongIsRefused) {
  std::string longLine(250, 'x');
  Keys({Ctrl('K'), 'B'});
  Go(0, 10);
  Keys({Ctrl('K'), 'K'});
  // The copy would give 10 + 250 = 260 characters, past the longest line of 254.
  Go(1, 200);
  Keys({Ctrl('K'), 'C'});
  Pause();
  // Answers the refusal message; taken as text, the space would show up in the result.
  Keys(" ");
  Keys({Ctrl('K'), 'D'});
  EXPECT_EQ(EditMemo({"0123456789", longLine}), "0123456789\n" + longLine + "\n");
}

TEST_F(EditorTest, WriteBlockAndReadItBack) {
  WriteFile("doc.txt", "alpha\r\nbeta\r\ngamma\r\n");
  Go(1, 0);
  Keys({Ctrl('K'), 'B'});
  Go(2, 0);
  Ext(kEnd);
  Keys({Ctrl('K'), 'K', Ctrl('K'), 'W'});
  Keys("part.txt\r");
  // read it in at the start of the text: it becomes the block
  Go(0, 0);
  Keys({Ctrl('K'), 'R'});
  Keys("part.txt\r");
  Keys({Ctrl('K'), 'Y'}); // and deleting it again gives the text back
  Keys({Ctrl('K'), 'R'});
  Keys("\r"); // the last block file name is offered again
  Keys({Ctrl('K'), 'D'});
  Edit("doc.txt");
  EXPECT_EQ(ReadFile("part.txt"), "beta\r\ngamma\r\n");
  // The block was read in twice and deleted once, so it stands in front one time.
  EXPECT_EQ(ReadFile("doc.txt"), "beta\r\ngamma\r\nalpha\r\nbeta\r\ngamma\r\n");
  EXPECT_EQ(ReadFile("doc.txt.BAK"), "alpha\r\nbeta\r\ngamma\r\n");
}

TEST_F(EditorTest, ReadBlockSplitsTheCursorLine) {
  WriteFile("in.txt", "1\r\n2\r\n");
  // The cursor stands between ab and cd; the lines read go between the halves without joining
  // them.
  Go(0, 2);
  Keys({Ctrl('K'), 'R'});
  Keys("in.txt\r");
  Keys({Ctrl('K'), 'D'});
  EXPECT_EQ(EditMemo({"abcd"}), "ab\n1\n2\ncd\n");
}

} // namespace
} // namespace edtest

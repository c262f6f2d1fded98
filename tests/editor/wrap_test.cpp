// Word wrap while typing, the paragraph mark, reformatting and the width
// dialog.
#include "editor_fixture.h"

namespace edtest {
namespace {

const std::string kMark = "\xAE";

class WrapTest : public EditorTest {
protected:
  void TearDown() override {
    editor::WordWrap = false;
    EditorTest::TearDown();
  }
};

TEST_F(WrapTest, TypingPastTheWidthMovesTheWordDown) {
  Keys("the quick brown fox");
  Keys({Ctrl('K'), 'D'});
  EXPECT_EQ(EditMemo({""}, "WRAP=10"), "the quick\nbrown fox\n");
  // a word that starts in column 1 is cut at the cursor
  Keys("abcdefghijkl");
  Keys({Ctrl('K'), 'D'});
  EXPECT_EQ(EditMemo({""}, "WRAP=10"), "abcdefghij\nkl\n");
}

TEST_F(WrapTest, EnterEndsAParagraphWithTheMark) {
  Keys("one\rtwo");
  Ext(kHome);
  Ext(kUp);
  Ext(kEnd);
  Keys("!");
  Keys({Ctrl('K'), 'D'});
  EXPECT_EQ(EditMemo({""}, "WRAP=20"), "one!" + kMark + "\ntwo\n");
}

TEST_F(WrapTest, ReformatJoinsAndBreaksParagraphs) {
  Keys({Ctrl('B')});
  Pause(); // a key waiting would stop the reformat
  Keys({Ctrl('K'), 'D'});
  EXPECT_EQ(EditMemo({"aa bb", "cc dd ee ff gg", "", "hh", "ii"}, "WRAP=8"),
            "aa bb cc\ndd ee ff\ngg\n\nhh ii\n");
}

TEST_F(WrapTest, ReformatKeepsALineExactlyAsLongAsTheWidth) {
  Keys({Ctrl('B')});
  Pause();
  Keys({Ctrl('K'), 'D'});
  // 8 characters fit a width of 8; the 9th would not
  EXPECT_EQ(EditMemo({"aa bb cc", "", "aa bb cc d"}, "WRAP=8"), "aa bb cc\n\naa bb cc\nd\n");
}

TEST_F(WrapTest, ReformatStopsAtTheParagraphMark) {
  Keys({Ctrl('B')});
  Pause();
  Keys({Ctrl('K'), 'D'});
  EXPECT_EQ(EditMemo({"a b" + kMark, "c d"}, "WRAP=10"), "a b" + kMark + "\nc d\n");
}

TEST_F(WrapTest, ReformatRefusesAWordLongerThanTheWidth) {
  editor::PrepareLines();
  editor::ClearLines();
  editor::StoreLine(1, "abcdefghijklmnop qr");
  editor::MemoMode = true;
  Keys({Ctrl('B')});
  EditUntilIdle("WRAP=5");
  editor::MemoMode = false;
  EXPECT_TRUE(ScreenHas("Line too long... Only 254 Characters possible."));
  EXPECT_EQ(editor::EditorLines[0], "abcdefghijklmnop qr");
}

TEST_F(WrapTest, WidthDialogAsksAgainUntilValid) {
  Keys({Ctrl('O'), 'W'}); // wrap on
  Keys({Ctrl('O'), 'R'});
  Keys("1\r");   // too small: asked again
  Keys("200\r"); // too big: asked again
  Keys("6\r");   // taken, and the text is reformatted
  Pause();
  Keys({Ctrl('K'), 'D'});
  EXPECT_EQ(EditMemo({"ab cd ef gh"}), "ab cd\nef gh\n");
  EXPECT_EQ(editor::WrapWidth, 6);
  Keys({Ctrl('O'), 'R'});
  Keys("0\r"); // the window width
  Keys({Ctrl('K'), 'D'});
  EditMemo({"x"});
  EXPECT_EQ(editor::WrapWidth, 78);
}

TEST_F(WrapTest, AKeyStopsTheReformat) {
  Keys({Ctrl('B'), Ctrl('K'), 'D'});
  EXPECT_EQ(EditMemo({"aa bb", "cc"}, "WRAP=8"), "aa bb\ncc\n");
}

TEST_F(WrapTest, ToggleShowsOnTheStatusLine) {
  editor::PrepareLines();
  editor::ClearLines();
  editor::MemoMode = true;
  Keys({Ctrl('O'), 'W'});
  EditUntilIdle("");
  editor::MemoMode = false;
  EXPECT_NE(Row(2).find("Wrap ON "), std::string::npos);
}

} // namespace
} // namespace edtest

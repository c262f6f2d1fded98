// Typing, deleting and the other editing commands, driven by keys in memo
// mode (the text stays in the line table for checking).
#include "editor_fixture.h"

namespace edtest {
namespace {

using editor::EditorStatus;

// One row of the key table: the text to load, the keys to press and the whole text expected
// afterwards. The keys are held as a function because extended keys cannot be written in a plain
// string, and so that they enter the queue when their own row is run.
struct KeyCase {
  const char* what;
  std::vector<std::string> before;
  std::function<void()> keys;
  std::string after; // lines joined by "\n", each ended by one
};

std::vector<KeyCase> Cases() {
  // The returned lambda holds its own copy of the string, since the parameter is gone by the time
  // the row is run.
  auto K = [](std::string s) { return [s] { platform::ScriptKeys(s); }; };
  return {
      {"insert at start", {"abc"}, K("X"), "Xabc\n"},
      {"typing past the end pads with blanks",
       {"ab"},
       [] {
         // Four steps right from column 1 lead to column 5, past the end of "ab", so columns 3 and
         // 4 are filled with blanks before the Z.
         for (int i = 0; i < 4; ++i) platform::ScriptExtended(kRight);
         platform::ScriptKeys("Z");
       },
       "ab  Z\n"},
      {"overwrite replaces",
       {"abc"},
       [] {
         platform::ScriptExtended(kIns);
         platform::ScriptKeys("XY");
         // The second Ins turns insert mode back on, so that overwrite mode is not carried into
         // the rows that follow.
         platform::ScriptExtended(kIns);
       },
       "XYc\n"},
      {"trailing blanks go",
       {"ab"},
       [] {
         platform::ScriptExtended(kEnd);
         platform::ScriptKeys("  ");
       },
       "ab\n"},
      {"backspace joins at column 1",
       {"ab", "cd"},
       [] {
         platform::ScriptExtended(kDown);
         platform::ScriptKeys("\b");
       },
       "abcd\n"},
      {"DEL character acts as backspace",
       {"abc"},
       [] {
         platform::ScriptExtended(kEnd);
         platform::ScriptKeys("\x7f");
       },
       "ab\n"},
      {"backspace at line 1 column 1 does nothing", {"ab"}, K("\b"), "ab\n"},
      {"backspace in the blanks past the end only moves left",
       {"ab", "cd"},
       [] {
         // The cursor goes from column 5 back to column 4 without touching "ab" or joining lines.
         // X then lands in column 4, with one blank in column 3.
         for (int i = 0; i < 4; ++i) platform::ScriptExtended(kRight);
         platform::ScriptKeys("\bX");
       },
       "ab X\ncd\n"},
      {"delete joins the next line past the end, padding",
       {"ab", "cd"},
       [] {
         // With the cursor in column 5, "ab" is first padded to four characters and "cd" is joined
         // on after them.
         for (int i = 0; i < 4; ++i) platform::ScriptExtended(kRight);
         platform::ScriptExtended(kDel);
       },
       "ab  cd\n"},
      {"Ctrl-G deletes under the cursor", {"abc"}, K(std::string(1, Ctrl('G'))), "bc\n"},
      {"Ctrl-T deletes the word", {"hello world"}, K(std::string(1, Ctrl('T'))), " world\n"},
      {"Ctrl-T on blanks deletes the blanks",
       {"ab   cd"},
       [] {
         // Two steps right put the cursor on the first of the three blanks. The run of blanks goes
         // and "cd" stays, whereas on a word, as in the row above, the word goes and the blank
         // after it stays.
         platform::ScriptExtended(kRight);
         platform::ScriptExtended(kRight);
         platform::ScriptKeys({Ctrl('T')});
       },
       "abcd\n"},
      {"Ctrl-T on an empty line deletes it", {"", "x"}, K(std::string(1, Ctrl('T'))), "x\n"},
      {"Ctrl-Y deletes the line",
       {"a", "b", "c"},
       [] {
         platform::ScriptExtended(kDown);
         platform::ScriptKeys({Ctrl('Y')});
       },
       "a\nc\n"},
      {"Ctrl-Y on the last line empties it",
       {"a", "b"},
       [] {
         // There is no line below to move up, so the line count stays at two and the text ends in
         // an empty line.
         platform::ScriptExtended(kDown);
         platform::ScriptKeys({Ctrl('Y')});
       },
       "a\n\n"},
      {"Enter splits and indents like the line above",
       {"    abc def"},
       [] {
         // Eight steps right reach the "d" in column 9. The blank before it is left at the end of
         // the first line and dropped, and the new line takes over the four blanks of indent, so X
         // is typed in column 5.
         for (int i = 0; i < 8; ++i) platform::ScriptExtended(kRight);
         platform::ScriptKeys("\rX");
       },
       "    abc\n    Xdef\n"},
      {"Enter in overwrite mode only moves",
       {"ab", "cd"},
       [] {
         platform::ScriptExtended(kIns);
         platform::ScriptKeys("\rX");
         platform::ScriptExtended(kIns);
       },
       "ab\nXd\n"},
      {"Ctrl-N splits and keeps the cursor",
       {"abcd"},
       [] {
         // The split is made at column 3 and the cursor stays there on the first line, so X
         // follows "ab" and does not go before "cd".
         platform::ScriptExtended(kRight);
         platform::ScriptExtended(kRight);
         platform::ScriptKeys({Ctrl('N'), 'X'});
       },
       "abX\ncd\n"},
      {"Tab goes under the next word above",
       {"one two three", "x"},
       [] {
         // "two" starts in column 5 of the line above, so the tab puts four blanks before the "x"
         // and Y is typed under the "t".
         platform::ScriptExtended(kDown);
         platform::ScriptKeys("\tY");
       },
       "one two three\n    Yx\n"},
      {"Tab on line 1 does nothing", {"ab"}, K("\tZ"), "Zab\n"},
      {"Shift-Tab does nothing",
       {"ab"},
       [] {
         platform::ScriptExtended(kShiftTab);
         platform::ScriptKeys("Z");
       },
       "Zab\n"},
      {"Ctrl-P types a control character",
       {"ab"},
       K({Ctrl('P'), Ctrl('A')}),
       "\x01"
       "ab\n"},
      {"Ctrl-P ignores Enter", {"ab"}, K({Ctrl('P'), '\r'}), "ab\n"},
  };
}

// Ctrl-K D is added here for all rows, after their own keys, because EditMemo returns once the
// queued keys end the edit. The trace names the row when a check fails.
TEST_F(EditorTest, KeyTableOfEditingCommands) {
  for (const KeyCase& c : Cases()) {
    SCOPED_TRACE(c.what);
    c.keys();
    Keys({Ctrl('K'), 'D'});
    EXPECT_EQ(EditMemo(c.before), c.after);
  }
}

TEST_F(EditorTest, TypingRefusedPastColumn254AndIntoFullLines) {
  std::string full(254, 'a');
  // The tone counter keeps running between edits, so the refusal is shown by a rise over this
  // value and not by a fixed count.
  int tones = editor::detail::ToneCount;
  Ext(kEnd);
  Keys("b");
  Keys({Ctrl('K'), 'D'});
  EXPECT_EQ(EditMemo({full}), full + "\n");
  EXPECT_GT(editor::detail::ToneCount, tones);
}

TEST_F(EditorTest, JoinThatWouldPassTheLimitDoesNothing) {
  // Joined, the lines would have 260 characters against the limit of 254, so both must stay as
  // they were, with nothing cut off or moved up.
  std::string a(200, 'a'), b(60, 'b');
  Ext(kEnd);
  Ext(kDel);
  Keys({Ctrl('K'), 'D'});
  EXPECT_EQ(EditMemo({a, b}), a + "\n" + b + "\n");
}

// The status tells the caller what to do with the text: 2 when it was emptied, 0 when there is
// text to store. The line table still holds one empty line after the deletion, hence "\n" and not
// an empty string.
TEST_F(EditorTest, EmptyingTheOnlyLineMeansDeleted) {
  Keys({Ctrl('Y'), Ctrl('K'), 'D'});
  EXPECT_EQ(EditMemo({"abc"}), "\n");
  EXPECT_EQ(EditorStatus, 2);
  // text typed after the deletion is text to store again
  Keys({Ctrl('Y'), 'n', 'e', 'w', Ctrl('K'), 'D'});
  EXPECT_EQ(EditMemo({"abc"}), "new\n");
  EXPECT_EQ(EditorStatus, 0);
}

// Answering "n" must leave the text alone and give status 1, the same as an edit without changes.
// With "y" the result looks like that of emptying the text by hand, status 2.
TEST_F(EditorTest, DeleteAllAsksFirst) {
  Ext(kShiftF10);
  Keys("n");
  Keys({Ctrl('K'), 'D'});
  EXPECT_EQ(EditMemo({"a", "b"}), "a\nb\n");
  EXPECT_EQ(EditorStatus, 1);
  Ext(kShiftF10);
  Keys("y");
  Keys({Ctrl('K'), 'D'});
  EXPECT_EQ(EditMemo({"a", "b"}), "\n");
  EXPECT_EQ(EditorStatus, 2);
}

TEST_F(EditorTest, NoEditRefusesChangesButMoves) {
  Ext(kDown);
  // A typed character, a line delete, a word delete and a backspace are all refused, and the
  // status stays 1 since nothing changed.
  Keys({'x', Ctrl('Y'), Ctrl('T'), '\b'});
  Ext(kDel);
  Keys({Ctrl('K'), 'D'});
  EXPECT_EQ(EditMemo({"a", "b"}, "NOEDIT"), "a\nb\n");
  EXPECT_EQ(EditorStatus, 1);
}

TEST_F(EditorTest, DocumentLimitMessage) {
  editor::PrepareLines();
  editor::ClearLines();
  // All lines up to the capacity are filled, so Enter would need one more and must be refused. The
  // run stops without ending the edit, which keeps the message on the screen.
  for (int i = 1; i <= editor::EditorCapacity; ++i) editor::StoreLine(i, "x");
  editor::MemoMode = true;
  Keys("\r");
  EditUntilIdle("");
  EXPECT_TRUE(ScreenHas("Document can contain up to 1024 lines."));
  editor::MemoMode = false;
  EXPECT_EQ(editor::LineCount, 1024);
}

} // namespace
} // namespace edtest

namespace edtest {
namespace {

// Keys of a bracketed paste, straight into the key buffer.
void Paste(const std::string& text) {
  // Taking the bytes as unsigned keeps codes above 127 from turning negative on their way into the
  // key event.
  for (unsigned char c : text) {
    platform::KeyEvent ev = platform::KeyEventFromChar(c);
    // The raw byte is stored again after the conversion, so that the event carries exactly what
    // was pasted, and the flag marks it as not typed.
    ev.ch = c;
    ev.pasted = true;
    platform::PutKeyEvent(ev);
  }
}

TEST_F(EditorTest, PasteIsInsertedAsTypedText) {
  // no staircase from auto-indent, a tab is a character, CR LF one line end
  Paste("  if x:\r    go\tnow\r\n  done");
  Keys({Ctrl('K'), 'D'});
  EXPECT_EQ(EditMemo({"[]"}), "  if x:\n    go\tnow\n  done[]\n");
  // a paste into a read-only text changes nothing
  Paste("zz\r");
  Keys({Ctrl('K'), 'Q'});
  EXPECT_EQ(EditMemo({"ro"}, "NOEDIT"), "ro\n");
}

} // namespace
} // namespace edtest

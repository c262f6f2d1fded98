// Cursor movement: each case moves and then types a marker character, so
// the text shows where the cursor ended.
#include "editor_fixture.h"

namespace edtest {
namespace {

// One row of the movement table: the starting lines, the keys to press, and the whole text
// expected once the marker has been typed.
struct MoveCase {
  const char* what;
  std::vector<std::string> text;
  std::vector<std::pair<uint8_t, uint8_t>> keys; // (char, scan): scan 0 means a character
  std::string after;
};

TEST_F(EditorTest, MovementCommands) {
  const std::vector<MoveCase> cases = {
      {"left stops at column 1", {"ab"}, {{0, kLeft}}, "#ab\n"},
      {"Ctrl-D right, Ctrl-S left", {"abc"}, {{4, 0}, {4, 0}, {19, 0}}, "a#bc\n"},
      {"down keeps the column",
       {"abc", "def"},
       {{0, kRight}, {0, kRight}, {0, kDown}},
       "abc\nde#f\n"},
      {"down stops at the last line", {"a", "b"}, {{0, kDown}, {0, kDown}, {0, kDown}}, "a\n#b\n"},
      {"Ctrl-E up, Ctrl-X down", {"a", "b", "c"}, {{24, 0}, {24, 0}, {5, 0}}, "a\n#b\nc\n"},
      {"end goes after the last character", {"abc"}, {{0, kEnd}}, "abc#\n"},
      {"home goes to column 1", {"abc"}, {{0, kEnd}, {0, kHome}}, "#abc\n"},
      {"word right skips the word and blanks", {"one  two"}, {{0, kCtrlRight}}, "one  #two\n"},
      {"Ctrl-F at the end goes to the next line", {"ab", "cd"}, {{0, kEnd}, {6, 0}}, "ab\n#cd\n"},
      {"word left from a blank to the word before",
       {"one two"},
       {{0, kEnd}, {0, kLeft}, {0, kCtrlLeft}},
       "one #two\n"},
      {"word left inside a word to its start",
       {"one two"},
       {{0, kEnd}, {0, kLeft}, {0, kLeft}, {1, 0}},
       "one #two\n"},
      {"word left at column 1 to the end of the line above",
       {"ab", "cd"},
       {{0, kDown}, {0, kCtrlLeft}},
       "a#b\ncd\n"},
      {"Ctrl-PgDn end of text, Ctrl-PgUp start",
       {"a", "b", "c"},
       {{0, kCtrlPgDn}, {0, kEnd}, {0, kCtrlPgUp}},
       "#a\nb\nc\n"},
      {"Ctrl-Q C and Ctrl-Q R", {"a", "b"}, {{17, 0}, {'c', 0}, {17, 0}, {'R', 0}}, "#a\nb\n"},
  };
  for (const MoveCase& c : cases) {
    SCOPED_TRACE(c.what);
    for (auto [ch, scan] : c.keys) {
      if (scan)
        Ext(scan);
      else
        platform::ScriptKey(ch);
    }
    // The marker is inserted at the cursor and pushes the rest of the line right, so its place in
    // the saved text is the cursor's final position.
    Keys({'#', Ctrl('K'), 'D'});
    EXPECT_EQ(EditMemo(c.text), c.after);
  }
}

TEST_F(EditorTest, PagesMoveByTheWindowHeight) {
  std::vector<std::string> lines;
  for (int i = 1; i <= 100; ++i) lines.push_back(std::to_string(i));
  // full screen, framed: the text area is rows 3..24, 22 lines high
  Ext(kPgDn);
  Ext(kPgDn);
  Ext(kPgUp);
  Keys({'#', Ctrl('K'), 'D'});
  std::string t = EditMemo(lines);
  EXPECT_NE(t.find("\n#23\n"), std::string::npos);
  // PgDn at the end stops at the last line, which the view shows
  editor::MemoMode = true;
  Ext(kCtrlPgDn);
  Ext(kPgDn);
  EditUntilIdle("");
  editor::MemoMode = false;
  EXPECT_NE(Row(2).find("Line 100"), std::string::npos);
  EXPECT_EQ(Row(24).substr(1, 3), "100");
}

TEST_F(EditorTest, GoToLineMakesItTheTopLine) {
  std::vector<std::string> lines;
  for (int i = 1; i <= 100; ++i) lines.push_back("line " + std::to_string(i));
  editor::PrepareLines();
  editor::ClearLines();
  // The vector counts from 0 and StoreLine from 1, hence the i + 1.
  for (size_t i = 0; i < lines.size(); ++i) editor::StoreLine(int(i + 1), lines[i]);
  editor::MemoMode = true;
  Keys({Ctrl('O'), 'N'});
  Keys("50\r");
  EditUntilIdle("");
  editor::MemoMode = false;
  // framed full-screen window: the first text row is screen row 3
  EXPECT_EQ(Row(3).substr(1, 7), "line 50");
  EXPECT_NE(Row(2).find("Line 50"), std::string::npos);
}

TEST_F(EditorTest, GoToLineBeyondTheEndAndZero) {
  Keys({Ctrl('O'), 'N'});
  // There are only two lines, so 999 stops at the last one, and the marker typed right after the
  // answer shows it: "#b".
  Keys("999\r#");
  Keys({Ctrl('O'), 'N'});
  // No marker follows the 0, so this step checks that the number is accepted and the text stays as
  // it was, not where the cursor ends.
  Keys("0\r");
  Keys({Ctrl('K'), 'D'});
  EXPECT_EQ(EditMemo({"a", "b"}), "a\n#b\n");
}

} // namespace
} // namespace edtest

// Find and replace with their options, repeat, and the messages.
#include "editor_fixture.h"

namespace edtest {
namespace {

// Scripts keystrokes for the editor, runs it, and checks the text or the screen that results. Find
// and Replace queue a whole command beforehand: the Ctrl-Q chord, then the answer to each prompt,
// closed by Enter. EditMemo then works through the queue and returns the edited text, while
// EditUntilIdle stops where the keys run out, so that a question or message still on the screen
// can be read. Answers must be queued in the order the prompts ask for them, and the search state
// that outlives a run is reset between table cases.
void Find(const std::string& what, const std::string& options) {
  platform::ScriptKeys({Ctrl('Q'), 'F'});
  platform::ScriptKeys(what + "\r" + options + "\r");
}

void Replace(const std::string& what, const std::string& with, const std::string& options) {
  platform::ScriptKeys({Ctrl('Q'), 'A'});
  platform::ScriptKeys(what + "\r" + with + "\r" + options + "\r");
}

TEST_F(EditorTest, FindOptions) {
  struct Case {
    const char* what;
    std::vector<std::string> text;
    // Called when the loop reaches the case. Queuing keys while the table is built would run the
    // cases' input together.
    std::function<void()> keys;
    std::string after; // '#' typed where the cursor ended
  };
  const std::vector<Case> cases = {
      {"plain find puts the cursor after the match",
       {"xx abc abc"},
       [] { Find("abc", ""); },
       "xx abc# abc\n"},
      {"case matters without U", {"ABC abc"}, [] { Find("abc", ""); }, "ABC abc#\n"},
      {"U ignores case", {"x Abc"}, [] { Find("abc", "u"); }, "x Abc#\n"},
      {"W whole words only", {"abcd abc_ abc."}, [] { Find("abc", "W"); }, "abcd abc_ abc#.\n"},
      {"a count finds the n-th", {"a1 a2 a3"}, [] { Find("a", "3"); }, "a1 a2 a#3\n"},
      {"G starts at the top",
       {"ab", "ab"},
       [] {
         platform::ScriptExtended(kDown);
         platform::ScriptExtended(kEnd);
         Find("ab", "g1");
       },
       "ab#\nab\n"},
      {"B searches backwards to the match start",
       {"ab ab ab"},
       [] {
         // From the end of the line the nearest match backwards is the third "ab"; the '#' lands
         // in front of it, not behind.
         platform::ScriptExtended(kEnd);
         Find("ab", "B");
       },
       "ab ab #ab\n"},
      {"BG from the end", {"ab", "ab x"}, [] { Find("ab", "BG1"); }, "ab\n#ab x\n"},
      {"search goes line by line",
       {"none", "", "here it is"},
       [] { Find("it", ""); },
       "none\n\nhere it# is\n"},
      {"Ctrl-L repeats",
       {"ab ab ab"},
       [] {
         // Find stops behind the first "ab"; the repeat goes on from there to the second, with no
         // prompts to answer.
         Find("ab", "");
         platform::ScriptKeys({Ctrl('L')});
       },
       "ab ab# ab\n"},
      {"F9 finds too",
       {"x y"},
       [] {
         platform::ScriptExtended(kF9);
         platform::ScriptKeys("y\r\r");
       },
       "x y#\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The options live outside the editing run, so those of one case, such as "u", must not reach
    // a later case that answers the prompt with nothing.
    editor::detail::SearchOptions.clear();
    c.keys();
    // Queued after the case's own keys: '#' is typed as text and marks the cursor, then Ctrl-K D
    // ends the run.
    Keys({'#', Ctrl('K'), 'D'});
    EXPECT_EQ(EditMemo(c.text), c.after);
  }
}

TEST_F(EditorTest, ReplaceOptions) {
  struct Case {
    const char* what;
    std::vector<std::string> text;
    std::function<void()> keys;
    std::string after;
  };
  const std::vector<Case> cases = {
      {"N3 replaces the next three without asking",
       {"a a a a a"},
       [] { Replace("a", "bb", "N3"); },
       "bb bb bb a a\n"},
      {"GN replaces all",
       {"cat", "cat cat"},
       [] { Replace("cat", "dog", "GN"); },
       "dog\ndog dog\n"},
      {"asking: Y replaces, N skips, Q stops",
       {"x x x x"},
       [] {
         // Without N each match takes one answer: y, n, y settle the first three, and q leaves the
         // fourth as it is.
         Replace("x", "y", "G");
         platform::ScriptKeys("ynyq");
       },
       "y x y x\n"},
      {"without a count, N skips the one match and ends the command",
       {"x x"},
       [] {
         // If the command were still asking after the n, it would take the '#' as an answer. As
         // text in column 1 it shows that the command is over.
         Replace("x", "y", "");
         platform::ScriptKeys("n#");
       },
       "#x x\n"},
      {"a count covers skipped matches too",
       {"x x x"},
       [] {
         // The n uses up one of the two, the y the other, so the third x is never asked about.
         Replace("x", "y", "2");
         platform::ScriptKeys("ny#");
       },
       "x y# x\n"},
      {"Esc stops asking",
       {"x x"},
       [] {
         Replace("x", "y", "");
         platform::ScriptKey(27);
       },
       "x x\n"},
      {"UWN together",
       {"Cat cat CAT category"},
       [] { Replace("cat", "dog", "UWNG"); },
       "dog dog dog category\n"},
      {"backward replace",
       {"a a a"},
       [] {
         platform::ScriptExtended(kEnd);
         Replace("a", "b", "BN2");
       },
       "a b b\n"},
      {"replacing with nothing deletes", {"a-b-c"}, [] { Replace("-", "", "GN"); }, "abc\n"},
      {"a replacement containing the text does not loop",
       {"a a"},
       [] { Replace("a", "aa", "GN"); },
       "aa aa\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    editor::detail::SearchOptions.clear();
    // Matters most for the case that replaces with nothing: the case before it leaves "b" as the
    // replacement text.
    editor::detail::ReplaceText.clear();
    c.keys();
    Keys({Ctrl('K'), 'D'});
    EXPECT_EQ(EditMemo(c.text), c.after);
  }
}

TEST_F(EditorTest, ReplaceQuestionOnTheStatusLine) {
  editor::PrepareLines();
  editor::ClearLines();
  editor::StoreLine(1, "one");
  editor::StoreLine(2, "two x");
  editor::MemoMode = true;
  // No answer is queued, so the run stops with the question still on the screen.
  Replace("x", "y", "");
  EditUntilIdle("");
  editor::MemoMode = false;
  EXPECT_NE(Row(2).find("\"x\" found on line 2 Replace [Y/N/Q] ? "), std::string::npos);
  // the cursor blinks between the match and the question
  int col, row;
  platform::GetCursorPos(col, row);
  // Column 5 is the x in "two x". The question is 38 characters long, so column 39 is just behind
  // it. Either place is right, depending on the blink when the keys ran out.
  EXPECT_TRUE((row == 3 && col == 5) || (row == 1 && col == 39)) << col << "," << row;
}

TEST_F(EditorTest, SearchMessages) {
  struct Case {
    std::function<void()> keys;
    std::string message;
  };
  const std::vector<Case> cases = {
      {[] { Find("zzz", ""); }, "\"zzz\" not found."},
      {[] { Find("a", "GC"); }, "\"a\" found 3 times."},
      {[] { Find("b", "GC"); }, "\"b\" found 1 time."},
      {[] { Replace("a", "x", "GNC"); }, "\"a\" replaced with \"x\" 3 times."},
      {[] {
         // Without N all three matches are asked about. The message counts the two replaced, not
         // the three found.
         Replace("a", "x", "GC");
         platform::ScriptKeys("yny");
       },
       "\"a\" replaced with \"x\" 2 times."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    editor::PrepareLines();
    editor::ClearLines();
    editor::StoreLine(1, "a a b a");
    editor::MemoMode = true;
    c.keys();
    EditUntilIdle("");
    editor::MemoMode = false;
    EXPECT_TRUE(ScreenHas(c.message));
    EXPECT_TRUE(ScreenHas("Press any key..."));
    platform::ClearKeyBuffer();
  }
}

// Enter on an empty search text must not lead on to the options prompt, or the '#' would be taken
// there and not typed into the text.
TEST_F(EditorTest, EmptySearchTextCancels) {
  Keys({Ctrl('Q'), 'F', '\r', '#', Ctrl('K'), 'D'});
  EXPECT_EQ(EditMemo({"abc"}), "#abc\n");
}

TEST_F(EditorTest, ReplaceRefusedUnderNoEdit) {
  Replace("a", "b", "GN");
  Keys({Ctrl('K'), 'D'});
  // the dialogs are never opened, so the typed answers land as (ignored) text
  EXPECT_EQ(EditMemo({"a a"}, "NOEDIT"), "a a\n");
}

} // namespace
} // namespace edtest

namespace edtest {
namespace {

TEST_F(EditorTest, TavoEditReplacesEveryMatchWithG) {
  // 40000 matches: past the memo editor's 32767
  std::string text;
  // 1000 lines of 40 letters make the 40000. Long lines keep the line count down: KeepingTest
  // shows that a file of 1100 lines opens read only.
  for (int i = 0; i < 1000; ++i) text += std::string(40, 'a') + "\n";
  WriteFile("many.txt", text);
  Replace("a", "b", "GNC");
  EditUntilIdle("many.txt");
  EXPECT_TRUE(ScreenHas("\"a\" replaced with \"b\" 40000 times."));
  platform::ClearKeyBuffer();
}

} // namespace
} // namespace edtest

// Tabs in tavo-edit: shown as blanks to the next multiple of 8 and passed
// over as one character; the Tab key types a tab where tabs belong. NUL
// bytes are shown as a mark. The memo editor keeps its one cell a character.
#include "editor_fixture.h"

namespace edtest {
namespace {

// The screen column (0-based) of the cursor.
int CursorCol() {
  int col = 0, row = 0;
  platform::GetCursorPos(col, row);
  return col;
}

TEST_F(EditorTest, TabsAreShownToTheNextMultipleOfEight) {
  WriteFile("Makefile", "all:\n\tcc -o x x.c\nab\tc\n");
  Ext(kDown);
  EditUntilIdle("Makefile");
  // the frame is column 1: the text starts in column 2
  EXPECT_EQ(Row(4).substr(1, 20), "        cc -o x x.c ");
  EXPECT_EQ(Row(5).substr(1, 12), "ab      c   ");
  EXPECT_EQ(CursorCol(), 1); // line 2, column 1: before the tab
  platform::ClearKeyBuffer();
  Ext(kDown);
  Ext(kRight); // over the tab as one character
  EditUntilIdle("Makefile");
  EXPECT_EQ(CursorCol(), 9);
  EXPECT_TRUE(ScreenHas("Line 2     Col 2"));
}

TEST_F(EditorTest, TheTabKeyTypesATabWhereTabsBelong) {
  const struct {
    const char* name;
    const char* in;
    const char* out;
  } cases[] = {
      {"Makefile", "all:\nx\n", "all:\n\tx\n"},
      {"rules.mk", "a\nb\n", "a\n\tb\n"},
      {"main.go", "a\nb\n", "a\n\tb\n"},
      {"tabbed.txt", "a\tb\nc\n", "a\tb\n\tc\n"},
      // elsewhere Tab moves under the next word of the line above
      {"plain.txt", "one two\nx\n", "one two\n    x\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(c.name, c.in);
    Ext(kDown);
    Keys({'\t', Ctrl('K'), 'D'});
    Edit(std::string(c.name) + " NOBACKUP");
    EXPECT_EQ(ReadFile(c.name), c.out);
  }
}

TEST_F(EditorTest, NulBytesShowAsAMark) {
  WriteFile("nul.bin", std::string("a\0b\n", 4));
  EditUntilIdle("nul.bin");
  EXPECT_EQ(Row(3).substr(1, 4), std::string("a\xFA"
                                             "b "));
}

TEST_F(EditorTest, TheMemoEditorKeepsOneCellACharacter) {
  Ext(kDown);
  Keys({'\t', Ctrl('K'), 'D'});
  EXPECT_EQ(EditMemo({"one two", "x"}), "one two\n    x\n");
}

} // namespace
} // namespace edtest

// tavo-edit at the terminal's full width: the window, the status line, long
// lines and the questions use every column, and follow each resize.
#include "editor_fixture.h"

namespace edtest {
namespace {

constexpr char kTopRight = char(0xBF), kBottomRight = char(0xD9), kSide = char(0xB3);

class WidthTest : public EditorTest {
protected:
  void SetUp() override {
    EditorTest::SetUp();
    platform::HeadlessOptions o;
    o.rows = 40;
    o.cols = 120;
    o.followWidth = true;
    platform::StartHeadless(o);
    platform::SetIdleLimitMs(3000);
    editor::InitEditor();
  }

  // The columns (1-based) of the row in the status line's colours.
  static std::string StatusCells(int row1) {
    const editor::detail::Color& c = editor::detail::FileColors[4];
    const uint8_t attr = screen::MakeAttr(c.fg, c.bg);
    std::string marks;
    for (int col = 0; col < platform::VideoColumns(); ++col)
      marks += platform::AttrAt(col, row1 - 1) == attr ? 's' : '.';
    return marks;
  }
};

// At 120 x 40 the frame, the status line and the text span 120 columns; a
// line of 110 characters shows whole; a longer name than 80 columns hold is
// shown whole too.
TEST_F(WidthTest, TheWindowSpansTheWholeWidth) {
  const std::string longName = std::string(40, 'n') + ".txt";
  const std::string wide = std::string(100, 'w') + "tail at 110";
  WriteFile(longName, "short\n" + wide + "\n");
  EditUntilIdle(longName);
  ASSERT_EQ(platform::VideoColumns(), 120);
  EXPECT_EQ(Row(1).size(), 120u);
  EXPECT_EQ(Row(1)[119], kTopRight);
  EXPECT_EQ(Row(40)[119], kBottomRight);
  EXPECT_EQ(Row(2).substr(1, longName.size()), longName);
  EXPECT_EQ(StatusCells(2).substr(1, 118), std::string(118, 's'));
  EXPECT_EQ(Row(2)[119], kSide);
  EXPECT_EQ(Row(4).substr(1, 111), wide);
  EXPECT_EQ(Row(4)[119], kSide);
}

// A line longer than the window scrolls sideways by the window's real width.
TEST_F(WidthTest, LongLinesScrollAtTheRealWidth) {
  std::string line;
  for (int i = 0; i < 200; ++i) line += char('a' + i % 26);
  WriteFile("t.txt", line + "\n");
  Ext(kEnd);
  Keys("#");
  EditUntilIdle("t.txt");
  // the text area is 118 wide: the cursor on column 202 is its last cell
  EXPECT_EQ(editor::detail::R.width, 118);
  const int first = 202 - 118 + 1;
  EXPECT_EQ(editor::detail::R.firstCol, first);
  EXPECT_EQ(Row(3).substr(1, 118), line.substr(size_t(first - 1)) + "# ");
  platform::ClearKeyBuffer();
  Ext(kHome);
  EditUntilIdle("t.txt");
  EXPECT_EQ(Row(3).substr(1, 118), line.substr(0, 118));
}

// Shrunk to 80 x 25 and grown again, the window is laid out for each size:
// the right edge follows the terminal's as the bottom one does.
TEST_F(WidthTest, ShrinkAndGrowLayOutAgainEachTime) {
  const std::string wide = std::string(90, 'w') + "|at 91";
  WriteFile("t.txt", wide + "\n");
  EditUntilIdle("t.txt");
  struct Step {
    int cols, rows;
  } steps[] = {{80, 25}, {120, 40}, {80, 25}, {100, 30}, {120, 40}};
  for (const Step& s : steps) {
    platform::ClearKeyBuffer();
    platform::ScriptResize(s.cols, s.rows);
    EditUntilIdle("t.txt");
    const std::string at = std::to_string(s.cols) + "x" + std::to_string(s.rows);
    ASSERT_EQ(platform::VideoColumns(), s.cols) << at;
    EXPECT_EQ(Row(1)[size_t(s.cols - 1)], kTopRight) << at;
    EXPECT_EQ(Row(s.rows)[size_t(s.cols - 1)], kBottomRight) << at;
    EXPECT_EQ(StatusCells(2).substr(1, size_t(s.cols - 2)), std::string(size_t(s.cols - 2), 's'))
        << at;
    EXPECT_EQ(Row(2)[size_t(s.cols - 1)], kSide) << at;
    EXPECT_NE(Row(2).find("Line 1 "), std::string::npos) << at;
    EXPECT_EQ(Row(3).substr(1, size_t(s.cols - 2)),
              (wide + std::string(120, ' ')).substr(0, s.cols - 2))
        << at;
  }
  // typing goes on at the last size and lands in the file
  platform::ClearKeyBuffer();
  Keys({'>', Ctrl('K'), 'D'});
  Edit("t.txt NOBACKUP");
  EXPECT_EQ(ReadFile("t.txt"), ">" + wide + "\n");
}

// The questions are as wide as the screen allows: at 120 columns the find
// box is 40 columns wider than at 80 and takes a longer text in one line.
TEST_F(WidthTest, QuestionsUseTheWidth) {
  WriteFile("t.txt", "one\n" + std::string(70, '-') + "needle\n");
  const std::string what = std::string(70, '-') + "needle";
  Keys({Ctrl('Q'), 'F'});
  Keys(what);
  EditUntilIdle("t.txt");
  const int row = [&] {
    for (int r = 1; r <= 40; ++r)
      if (Row(r).find("Find:") != std::string::npos) return r;
    return 0;
  }();
  ASSERT_GT(row, 0);
  const std::string shown = Row(row);
  const size_t left = shown.find('\xBA'), right = shown.rfind('\xBA');
  EXPECT_EQ(right - left + 1, 104u) << shown;
  EXPECT_NE(shown.find("Find: " + what), std::string::npos) << shown;
  // the answer finds the text
  platform::ClearKeyBuffer();
  Keys({Ctrl('Q'), 'F'});
  Keys(what + "\r\r#");
  Keys({Ctrl('K'), 'D'});
  Edit("t.txt NOBACKUP");
  EXPECT_EQ(ReadFile("t.txt"), "one\n" + what + "#\n");
}

// The row (1-based) that shows `text`, 0 when none does.
int RowOf(const std::string& text) {
  for (int r = 0; r < platform::VideoRows(); ++r)
    if (platform::RowText(r).find(text) != std::string::npos) return r + 1;
  return 0;
}

// The column (1-based) where `text` starts on the screen, 0 when not shown.
int ColOf(const std::string& text) {
  const int r = RowOf(text);
  return r ? int(platform::RowText(r - 1).find(text)) + 1 : 0;
}

// An open question follows a resize with what was typed: the window is laid
// out again below it, the box is drawn anew at the new width, and the answer
// goes on where it was. An offered answer is still replaced by the first key
// typed after the resize.
TEST_F(WidthTest, AnOpenQuestionKeepsItsTypedAnswerAcrossResizes) {
  WriteFile("t.txt", "one\nthe needle here\n");
  Keys({Ctrl('Q'), 'F'});
  Keys("nee");
  platform::ScriptResize(80, 25);
  Keys("d");
  EditUntilIdle("t.txt");
  ASSERT_EQ(platform::VideoColumns(), 80);
  EXPECT_EQ(Row(25)[0], '\xC0') << "the window is laid out for 25 rows";
  EXPECT_EQ(Row(1)[79], kTopRight) << "and for 80 columns";
  const int row = RowOf("Find: need ");
  ASSERT_GT(row, 0);
  EXPECT_EQ(Row(row).find('\xBA'), 8u) << "a box of 64 columns centred on 80: " << Row(row);
  EXPECT_EQ(Row(row).rfind('\xBA'), 71u) << Row(row);
  // grown while asking: laid out for 120 x 40, the typed text still there
  platform::ClearKeyBuffer();
  Keys({Ctrl('Q'), 'F'});
  Keys("nee");
  platform::ScriptResize(120, 40);
  Keys("d");
  EditUntilIdle("t.txt");
  ASSERT_EQ(platform::VideoColumns(), 120);
  EXPECT_EQ(Row(40)[119], kBottomRight);
  EXPECT_EQ(Row(RowOf("Find: need ")).rfind('\xBA'), 111u);
  EXPECT_EQ(editor::detail::R.layoutCols, 120);

  // the whole question across two resizes: the answer is "needle"
  platform::ClearKeyBuffer();
  Keys({Ctrl('Q'), 'F'});
  Keys("ne");
  platform::ScriptResize(80, 25);
  Keys("ed");
  platform::ScriptResize(100, 30);
  Keys("le\r\r#");
  Keys({Ctrl('K'), 'D'});
  Edit("t.txt NOBACKUP");
  EXPECT_EQ(ReadFile("t.txt"), "one\nthe needle# here\n");
  EXPECT_EQ(editor::detail::SearchText, "needle");

  // offered "needle", a resize before any key: typing still replaces it
  WriteFile("t.txt", "one\nthe needle here\nhay\n");
  Keys({Ctrl('Q'), 'F'});
  platform::ScriptResize(80, 25);
  Keys("hay\r\r#");
  Keys({Ctrl('K'), 'D'});
  Edit("t.txt NOBACKUP");
  EXPECT_EQ(ReadFile("t.txt"), "one\nthe needle here\nhay#\n");
}

// A typed answer longer than the box at the new width is kept whole.
TEST_F(WidthTest, AnAnswerWiderThanTheNewBoxIsKept) {
  const std::string what = std::string(86, '-') + "|end";
  WriteFile("t.txt", "x\n" + what + "\n");
  Keys({Ctrl('Q'), 'F'});
  Keys(what);
  platform::ScriptResize(80, 25);
  Keys("\r\r#");
  Keys({Ctrl('K'), 'D'});
  Edit("t.txt NOBACKUP");
  EXPECT_EQ(editor::detail::SearchText, what);
  EXPECT_EQ(ReadFile("t.txt"), "x\n" + what + "#\n");
}

// The help menu and a topic follow a resize: each is drawn again in the
// middle of the new screen, with the same entry chosen and the same page.
TEST_F(WidthTest, HelpFollowsAResize) {
  std::string help = "*First\r\nfirst text\r\n#\r\n*Second\r\n";
  for (int i = 1; i <= 60; ++i) help += "help line " + std::to_string(i) + "\r\n";
  help += "#\r\n";
  WriteFile("EDITOR.HLP", help);
  WriteFile("t.txt", "text\n");
  Ext(kF1);
  Ext(kDown);
  EditUntilIdle("t.txt");
  const int wideCol = ColOf("EDITOR HELP MENU");
  ASSERT_GT(wideCol, 0);
  platform::ClearKeyBuffer();
  Ext(kF1);
  Ext(kDown);
  platform::ScriptResize(80, 25);
  EditUntilIdle("t.txt");
  EXPECT_EQ(ColOf("EDITOR HELP MENU"), wideCol - 20) << "centred on 80 columns";
  EXPECT_EQ(Row(25)[0], '\xC0');
  EXPECT_EQ(Row(1)[79], kTopRight);
  // the entry chosen before the resize opens; the topic's page survives the
  // next resize
  platform::ClearKeyBuffer();
  Ext(kF1);
  Ext(kDown);
  platform::ScriptResize(80, 25);
  Keys("\r");
  Ext(kPgDn);
  platform::ScriptResize(120, 40);
  EditUntilIdle("t.txt");
  EXPECT_EQ(Row(40)[119], kBottomRight);
  const int line = RowOf("help line 36 ");
  ASSERT_GT(line, 0) << "the second page (at 25 rows: 21 lines a page, less the last one)";
  EXPECT_EQ(RowOf("help line 1 "), 0);
  EXPECT_GT(ColOf("help line 36 "), 30) << "centred on 120 columns";
  EXPECT_EQ(RowOf("first text"), 0);
}

// The file list of a name with wildcards follows a resize with the entry
// chosen; Enter then opens that file.
TEST_F(WidthTest, TheFileListFollowsAResize) {
  for (const char* n : {"a.txt", "b.txt", "c.txt", "d.txt"})
    WriteFile(n, std::string(n) + " text\n");
  Ext(kDown);
  Ext(kDown);
  platform::ScriptResize(80, 25);
  EditUntilIdle("*.txt");
  EXPECT_EQ(Row(25)[0], '\xC0');
  EXPECT_GT(RowOf(" c.txt "), 0);
  platform::ClearKeyBuffer();
  Ext(kDown);
  Ext(kDown);
  platform::ScriptResize(80, 25);
  Keys("\r");
  platform::ScriptResize(120, 40);
  Keys({Ctrl('K'), 'Q'});
  Edit("*.txt");
  EXPECT_EQ(editor::detail::FileName, Path("c.txt"));
}

// The printer settings follow a resize too: the box moves to the middle of
// the new screen with every field, and what was typed is kept.
TEST_F(WidthTest, ThePrinterSettingsFollowAResize) {
  WriteFile("t.txt", "text\n");
  Ext(kShiftF6);
  Keys("\r12");
  platform::ScriptResize(80, 25);
  EditUntilIdle("t.txt");
  EXPECT_EQ(Row(25)[0], '\xC0');
  const int row = RowOf("Top Margin (lines)......: 12");
  ASSERT_GT(row, 0);
  EXPECT_EQ(ColOf("Top Margin"), 25) << "the box centred on 80 columns";
  EXPECT_EQ(RowOf("Left Margin (characters):  10"), row + 1);
  platform::ClearKeyBuffer();
  Ext(kShiftF6);
  Keys("\r12");
  platform::ScriptResize(80, 25);
  Keys("\r");
  platform::ScriptResize(120, 40);
  Keys("3\r\r");
  Keys({Ctrl('K'), 'Q'});
  Edit("t.txt");
  EXPECT_EQ(editor::detail::Printer.topMargin, 12);
  EXPECT_EQ(editor::detail::Printer.leftMargin, 3);
  EXPECT_EQ(editor::detail::Printer.pageLength, 54);
}

} // namespace
} // namespace edtest

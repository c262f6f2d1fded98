// Printing to the scripted printer: margins, pages, blocks, Esc, the
// not-ready question and the settings form.
#include "editor_fixture.h"
#include "platform/printer.h"

namespace edtest {
namespace {

// Drives the editor with scripted keys and printer states, then checks the bytes that reached the
// printer, the text on the screen or the stored settings. Both scripts are queued before the
// editor starts, since it uses them up as it runs. Runs that play to the end use EditMemo or Edit;
// those that must stop at an open message or form use EditUntilIdle, and ClearKeyBuffer comes
// before a second script. The margins live in editor::detail::Printer, outside the fixture, so a
// test changes them before its run.
constexpr uint8_t kReady = platform::kPrnSelected | platform::kPrnNotBusy;
constexpr uint8_t kIoError = platform::kPrnSelected | platform::kPrnIoError;
constexpr uint8_t kOffLine = 0;

class PrintTest : public EditorTest {
protected:
  void SetUp() override {
    EditorTest::SetUp();
    // Tests compare the whole output, so bytes from an earlier test would break them.
    platform::ClearPrintedBytes();
  }
  static void Margins(int top, int left, int page) {
    editor::detail::Printer.topMargin = int16_t(top);
    editor::detail::Printer.leftMargin = int16_t(left);
    editor::detail::Printer.pageLength = int16_t(page);
  }
};

TEST_F(PrintTest, DocumentWithDefaultMargins) {
  Ext(kF6);
  Keys("y");
  Keys({Ctrl('K'), 'D'});
  EditMemo({"a", "", "b  "});
  // Six line ends are the default top margin. The left margin of ten blanks is left off the empty
  // line, and the blanks after b are not printed.
  std::string top = "\r\n\r\n\r\n\r\n\r\n\r\n";
  EXPECT_EQ(platform::PrintedBytes(), top + "          a\r\n\r\n          b\r\n\f" + top);
}

TEST_F(PrintTest, PagesEndWithAFormFeedAndTheTopMargin) {
  Margins(1, 0, 2);
  Ext(kF6);
  Keys("y");
  Keys({Ctrl('K'), 'D'});
  EditMemo({"1", "2", "3"});
  EXPECT_EQ(platform::PrintedBytes(), "\r\n1\r\n2\r\n\f\r\n3\r\n\f\r\n");
}

TEST_F(PrintTest, CtrlKPPrintsTheBlock) {
  Margins(0, 0, 54);
  Ext(kDown);
  Keys({Ctrl('K'), 'B'});
  Ext(kDown);
  Ext(kEnd);
  Keys({Ctrl('K'), 'K', Ctrl('K'), 'P', 'y', Ctrl('K'), 'D'});
  EditMemo({"1", "2", "3", "4"});
  EXPECT_EQ(platform::PrintedBytes(), "2\r\n3\r\n\f");
}

TEST_F(PrintTest, NoAnswerPrintsNothing) {
  Ext(kF6);
  Keys("n");
  Ext(kF6);
  Keys({27});
  Keys({Ctrl('K'), 'D'});
  EditMemo({"1"});
  EXPECT_EQ(platform::PrintedBytes(), "");
}

TEST_F(PrintTest, PrinterNotReady) {
  platform::ScriptPrinterStatus({kOffLine});
  editor::PrepareLines();
  editor::ClearLines();
  editor::MemoMode = true;
  Ext(kF6);
  Keys("y");
  EditUntilIdle("");
  editor::MemoMode = false;
  EXPECT_TRUE(ScreenHas("Printer not ready."));
  EXPECT_TRUE(ScreenHas("Press any key..."));
  EXPECT_EQ(platform::PrintedBytes(), "");
}

TEST_F(PrintTest, RetryWritesTheLineAgain) {
  Margins(0, 0, 54);
  // ready at the start, the first byte refused, then ready again
  platform::ScriptPrinterStatus({kReady, kIoError, kReady});
  Ext(kF6);
  Keys("y");
  Keys("r");
  Keys({Ctrl('K'), 'D'});
  EditMemo({"ab"});
  // The refused byte never got through, so the repeated line appears once.
  EXPECT_EQ(platform::PrintedBytes(), "ab\r\n\f");
}

TEST_F(PrintTest, AbortEndsPrinting) {
  Margins(0, 0, 54);
  // One status is read at the start and one for each byte: five ready ones cover the start and
  // "ab" with its line end, and the sixth refuses the c.
  platform::ScriptPrinterStatus({kReady, kReady, kReady, kReady, kReady, kIoError});
  editor::PrepareLines();
  editor::ClearLines();
  editor::StoreLine(1, "ab");
  editor::StoreLine(2, "cd");
  editor::MemoMode = true;
  Ext(kF6);
  Keys("y");
  EditUntilIdle("");
  EXPECT_TRUE(ScreenHas("Retry or Abort?"));
  platform::ClearKeyBuffer();
  platform::ScriptPrinterStatus({kReady, kReady, kReady, kReady, kReady, kIoError});
  // The first run already printed "ab"; without this it would count twice. The stored lines are
  // still there for the second run.
  platform::ClearPrintedBytes();
  Ext(kF6);
  Keys("ya");
  Keys({Ctrl('K'), 'D'});
  Edit("");
  editor::MemoMode = false;
  EXPECT_EQ(platform::PrintedBytes(), "ab\r\n");
}

TEST_F(PrintTest, EscStopsAfterTheCurrentLine) {
  Margins(0, 0, 54);
  Ext(kF6);
  Keys("y");
  Keys({27});
  Keys({Ctrl('K'), 'D'});
  EditMemo({"1", "2", "3"});
  // Unlike an abort, Esc still ends the page with a form feed.
  EXPECT_EQ(platform::PrintedBytes(), "1\r\n\f");
}

TEST_F(PrintTest, OnlyTheFirstPortExists) {
  editor::detail::Printer.port = "2";
  Ext(kF6);
  Keys("y ");
  Keys({Ctrl('K'), 'D'});
  EditMemo({"1"});
  EXPECT_EQ(platform::PrintedBytes(), "");
  editor::detail::Printer.port = "1";
}

TEST_F(PrintTest, SettingsForm) {
  editor::PrepareLines();
  editor::ClearLines();
  editor::MemoMode = true;
  Ext(kShiftF6);
  EditUntilIdle("");
  editor::MemoMode = false;
  EXPECT_TRUE(ScreenHas("Printer Settings"));
  EXPECT_TRUE(ScreenHas("LPT Printer Port........: 1"));
  EXPECT_TRUE(ScreenHas("Top Margin (lines)......:"));
  EXPECT_TRUE(ScreenHas("Left Margin (characters):"));
  EXPECT_TRUE(ScreenHas("Lines per Page..........:"));
  platform::ClearKeyBuffer();
  // Ctrl-W accepts the form as it stands; Esc abandons changes
  Ext(kShiftF6);
  Keys({Ctrl('W')});
  Keys({Ctrl('K'), 'D'});
  EditMemo({"x"});
  EXPECT_EQ(editor::detail::Printer.topMargin, 6);
  EXPECT_EQ(editor::detail::Printer.pageLength, 54);
  // new values typed into the four fields
  Ext(kShiftF6);
  // The port field takes one character and moves on by itself, so no Enter follows the 1.
  Keys("1");
  Keys("2\r");
  Keys("3\r");
  Keys("4\r");
  Keys({Ctrl('K'), 'D'});
  EditMemo({"x"});
  EXPECT_EQ(editor::detail::Printer.topMargin, 2);
  EXPECT_EQ(editor::detail::Printer.leftMargin, 3);
  EXPECT_EQ(editor::detail::Printer.pageLength, 4);
  // a page length of 0 cannot make a page: the old value stays
  Ext(kShiftF6);
  // The two Enters pass the top and left margins unchanged, so 0 lands in the page length.
  Keys("1\r\r0\r");
  Keys({Ctrl('K'), 'D'});
  EditMemo({"x"});
  EXPECT_EQ(editor::detail::Printer.pageLength, 4);
}

} // namespace
} // namespace edtest

namespace edtest {
namespace {

TEST_F(PrintTest, TavoEditSaysWhyASettingWasKept) {
  // port x, top margin -5, page length 0: all three kept, and said why
  Ext(kShiftF6);
  Keys("x-5\r\r0\r");
  EditUntilIdle("settings.txt");
  EXPECT_TRUE(ScreenHas("The old setting was kept:"));
  EXPECT_TRUE(ScreenHas("The printer port is a digit 1 to 9."));
  EXPECT_TRUE(ScreenHas("The top margin is 0 to 60 lines."));
  EXPECT_TRUE(ScreenHas("A page is 1 to 255 lines."));
  // The left margin was passed with Enter alone, so no message names it.
  EXPECT_FALSE(ScreenHas("The left margin is"));
  EXPECT_EQ(editor::detail::Printer.port, "1");
  EXPECT_EQ(editor::detail::Printer.topMargin, 6);
  EXPECT_EQ(editor::detail::Printer.pageLength, 54);
}

} // namespace
} // namespace edtest

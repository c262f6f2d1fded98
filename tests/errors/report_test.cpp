/*
 * Checks what happens when an error is raised: the code and message are recorded, and with
 * HaltOnError set a report is drawn at the top of the screen and the program ends. On the headless
 * platform that end is an exception carrying the exit code, which RaiseAndHalt catches so that the
 * screen can be looked at afterwards. The tests read text, colours and cursor back from video
 * memory and count rows from 0. Further tests cover the wait for a key, long messages and the
 * cases where nothing may be drawn.
 */
#include "errors/errors.h"

#include "platform/backend.h"
#include "platform/console.h"
#include "platform/display.h"
#include "platform/keyboard.h"
#include "platform/process.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

std::string Row(int row) { // 0-based, trailing blanks dropped
  return errors::TrimRight(platform::RowText(row));
}

// A cell takes two bytes, character and attribute, so comparing two copies also reveals a change
// of colour alone.
std::vector<uint8_t> Snapshot() {
  const uint8_t* v = platform::VideoMemory();
  return std::vector<uint8_t>(v, v + platform::VideoRows() * platform::kColumns * 2);
}

class Report : public ::testing::Test {
protected:
  void SetUp() override {
    platform::StartHeadless();
    platform::ConsoleInit();
    platform::SetIdleLimitMs(1000);
    errors::ErrorCode = 0;
    errors::ErrorMessage.clear();
    errors::HaltOnError = true;
    errors::WaitAfterError = false;
    // Something on the screen below the report that must survive it.
    platform::GotoXY(1, 20);
    platform::ConsoleWrite("shell line twenty");
    // Leaves the cursor away from the corner, so that a test can tell whether it was moved.
    platform::GotoXY(5, 12);
  }
  void TearDown() override {
    errors::HaltOnError = true;
    errors::WaitAfterError = false;
    errors::ErrorCode = 0;
  }
  // Raises and returns the exit code of the halt.
  int RaiseAndHalt(uint16_t code, const std::string& msg) {
    // Other exceptions pass through to the test. The -1 after a normal return matches no error
    // code, so the caller's comparison fails as well.
    try {
      errors::RaiseError(code, msg);
    } catch (const platform::HaltException& h) {
      return h.code;
    }
    ADD_FAILURE() << "RaiseError returned";
    return -1;
  }
};

// For n message rows the window has n + 5: an empty one, two of heading, the message, the rule and
// another empty one. With n = 1 the rule is in row 4 and row 6 is the first outside the window.
TEST_F(Report, LayoutOfOneLineMessage) {
  EXPECT_EQ(RaiseAndHalt(221, "Index not open. [GoTop/FindFirstRec]"), 221);
  // n = 1: a window of 6 rows.
  EXPECT_EQ(Row(0), "");
  EXPECT_EQ(Row(1), "Program halted.");
  EXPECT_EQ(Row(2), "Error # 221 (Index file not open)");
  EXPECT_EQ(Row(3), "Index not open. [GoTop/FindFirstRec]");
  EXPECT_EQ(Row(4), std::string(80, '-'));
  EXPECT_EQ(Row(5), "");
  for (int row = 0; row < 6; ++row)
    for (int col = 0; col < 80; ++col)
      ASSERT_EQ(platform::AttrAt(col, row), 0x0E) << col << "," << row;
  EXPECT_EQ(platform::AttrAt(0, 6), 0x07);
  EXPECT_EQ(Row(19), "shell line twenty");
  int col, row;
  platform::GetCursorPos(col, row);
  EXPECT_EQ(col, 0);
  EXPECT_EQ(row, 6); // row n + 6
  EXPECT_EQ(errors::ErrorCode, 221);
  // A report empties the message once it is shown, while the code stays set.
  EXPECT_EQ(errors::ErrorMessage, "");
  // The console window is the whole screen again.
  int l, t, r, b;
  platform::GetConsoleWindow(l, t, r, b);
  EXPECT_EQ(l, 1);
  EXPECT_EQ(t, 1);
  EXPECT_EQ(r, 80);
  EXPECT_EQ(b, platform::VideoRows());
}

TEST_F(Report, LineFeedsStartNewLinesAndGrowTheWindow) {
  // Two line feeds: n = 3, 8 rows, cursor on row 9.
  EXPECT_EQ(RaiseAndHalt(2, "Failure to open TAVO.DBF\nsecond\nthird [OpenDbf]"), 2);
  // Codes are filled with blanks to three places, hence three blanks before the 2. Four-digit
  // codes simply take more room.
  EXPECT_EQ(Row(2), "Error #   2 (File not found)");
  EXPECT_EQ(Row(3), "Failure to open TAVO.DBF");
  EXPECT_EQ(Row(4), "second");
  EXPECT_EQ(Row(5), "third [OpenDbf]");
  EXPECT_EQ(Row(6), std::string(80, '-'));
  EXPECT_EQ(platform::AttrAt(79, 7), 0x0E);
  EXPECT_EQ(platform::AttrAt(0, 8), 0x07);
  int col, row;
  platform::GetCursorPos(col, row);
  EXPECT_EQ(row + 1, 9);
}

TEST_F(Report, CodesOfOneAndFourDigits) {
  struct {
    uint16_t code;
    const char* line;
  } cases[] = {{7, "Error #   7 (Undefined error)"},
               {1203, "Error # 1203 (Network Error)"},
               {1019, "Error # 1019 (Invalid memo operation: database not open or no memo field in "
                      "database)"}};
  for (auto& c : cases) {
    // The last report is still on the screen, so the set-up is called by hand to give each row a
    // fresh one.
    SetUp();
    EXPECT_EQ(RaiseAndHalt(c.code, "x"), c.code);
    const std::string line = c.line;
    EXPECT_EQ(Row(0), "");
    EXPECT_EQ(Row(1), "Program halted.");
    // A line longer than 80 wraps onto the next row, and the window grows.
    const bool wraps = line.size() > 80;
    // The text for 1019 has 85 characters: 80 fill row 2 and "base)" goes on in row 3. The two
    // rows put together must give the whole line, and everything below moves down by one.
    EXPECT_EQ(Row(2) + (wraps ? Row(3) : ""), line);
    EXPECT_EQ(Row(wraps ? 4 : 3), "x");
    EXPECT_EQ(Row(wraps ? 5 : 4), std::string(80, '-'));
  }
}

// The wait must neither end on a key typed before the report nor pass on keys that come together
// with the answer. So "abc" is thrown away, "k" ends the wait, "zz" is dropped with it, and "q",
// which comes after a pause, is the one key left in the script.
TEST_F(Report, WaitAfterErrorTakesOneFreshKey) {
  errors::WaitAfterError = true;
  platform::ScriptKeys("abc"); // typed ahead: discarded
  platform::ScriptPause(500);
  platform::ScriptKeys("kzz"); // the key, and keys that follow it at once
  platform::ScriptPause(500);
  platform::ScriptKeys("q"); // typed after the report ended
  EXPECT_EQ(RaiseAndHalt(5, "one\ntwo"), 5);
  // n = 3: the key request takes one more row.
  EXPECT_EQ(Row(3), "one");
  EXPECT_EQ(Row(4), "two");
  EXPECT_EQ(Row(5), "Press any key to continue.");
  EXPECT_EQ(Row(6), std::string(80, '-'));
  EXPECT_EQ(platform::AttrAt(0, 7), 0x0E);
  EXPECT_EQ(platform::AttrAt(0, 8), 0x07);
  int col, row;
  platform::GetCursorPos(col, row);
  EXPECT_EQ(row, 8);
  EXPECT_FALSE(platform::KeyPressed());
  EXPECT_EQ(platform::ScriptedKeysLeft(), 1u);
}

// Without a key the report does not end by itself: the script runs out during the wait, and that
// exception comes instead of the halt.
TEST_F(Report, WaitAfterErrorWithoutKeysKeepsWaiting) {
  errors::WaitAfterError = true;
  EXPECT_THROW(errors::RaiseError(5, "m"), platform::ScriptExhausted);
}

TEST_F(Report, LongLinesKeepTheHeadingOnScreen) {
  // 120 characters take a full row and one of 40, so the message counts as three rows with "end".
  // The window has to grow by the rows shown, or the heading would scroll away.
  const std::string longLine(120, 'x');
  EXPECT_EQ(RaiseAndHalt(100, longLine + "\nend"), 100);
  EXPECT_EQ(Row(1), "Program halted.");
  EXPECT_EQ(Row(3), std::string(80, 'x'));
  EXPECT_EQ(Row(4), std::string(40, 'x'));
  EXPECT_EQ(Row(5), "end");
  EXPECT_EQ(Row(6), std::string(80, '-'));

  // A line of exactly 80 wraps before its line break: an empty row follows.
  SetUp();
  // Writing the 80th character already moves to the next row, and the line feed then moves down
  // once more, which leaves row 4 empty and makes n = 3.
  EXPECT_EQ(RaiseAndHalt(100, std::string(80, 'y') + "\nend"), 100);
  EXPECT_EQ(Row(0), "");
  EXPECT_EQ(Row(1), "Program halted.");
  EXPECT_EQ(Row(3), std::string(80, 'y'));
  EXPECT_EQ(Row(4), "");
  EXPECT_EQ(Row(5), "end");
  EXPECT_EQ(Row(6), std::string(80, '-'));
  EXPECT_EQ(platform::AttrAt(0, 7), 0x0E);
  EXPECT_EQ(platform::AttrAt(0, 8), 0x07);
}

TEST_F(Report, MoreLinesThanTheScreenHolds) {
  std::string msg;
  // The 40 lines make 151 characters, below the limit of 255, so nothing is cut. The last line
  // feed opens one more row, which is the empty row 22 above the rule.
  for (int i = 1; i <= 40; ++i) msg += "l" + std::to_string(i) + "\n";
  EXPECT_EQ(RaiseAndHalt(212, msg), 212);
  // The window is the whole screen; the last lines and the rule stay (the
  // rule fills the bottom row and scrolls the window by one).
  EXPECT_EQ(Row(20), "l39");
  EXPECT_EQ(Row(21), "l40");
  EXPECT_EQ(Row(22), "");
  EXPECT_EQ(Row(23), std::string(80, '-'));
  int col, row;
  platform::GetCursorPos(col, row);
  EXPECT_EQ(row, 24);
}

TEST_F(Report, MessageIsCutTo255) {
  // Halting is off because a report would empty the message before its length could be checked.
  errors::HaltOnError = false;
  errors::RaiseError(220, std::string(300, 'm'));
  EXPECT_EQ(errors::ErrorCode, 220);
  EXPECT_EQ(errors::ErrorMessage, std::string(255, 'm'));
}

// The message stays for the caller to read, and neither text nor colour on the screen may change.
TEST_F(Report, HaltOffOnlyRecords) {
  errors::HaltOnError = false;
  const auto before = Snapshot();
  errors::RaiseError(222, "Bad node [ReadNode]");
  EXPECT_EQ(errors::ErrorCode, 222);
  EXPECT_EQ(errors::ErrorMessage, "Bad node [ReadNode]");
  EXPECT_EQ(Snapshot(), before);
}

TEST_F(Report, CodeZeroDoesNothing) {
  // The code is 0 from the set-up, so this text must neither be drawn nor cleared, unlike after a
  // real report.
  errors::ErrorMessage = "left over";
  const auto before = Snapshot();
  int col0, row0;
  platform::GetCursorPos(col0, row0);
  errors::ReportError();
  EXPECT_EQ(Snapshot(), before);
  int col, row;
  platform::GetCursorPos(col, row);
  EXPECT_EQ(col, col0);
  EXPECT_EQ(row, row0);
  EXPECT_EQ(errors::ErrorMessage, "left over");
}

TEST_F(Report, TerminationHandlersRunBeforeTheEnd) {
  // Static, because the handler captures nothing and still has to reach the counter. The value is
  // kept when the test is repeated in one process, so the check compares with the count from
  // before.
  static int ran = 0;
  const int before = ran;
  platform::AddExitProc([] { ++ran; });
  EXPECT_EQ(RaiseAndHalt(213, "x"), 213);
  EXPECT_GT(ran, before);
}

} // namespace

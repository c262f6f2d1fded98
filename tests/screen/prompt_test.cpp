/*
 * Checks AskKey and ErrorBox: the box's place and text, the keys it accepts, its time-out, and the
 * clean-up afterwards. AskKey takes a message, with lines split at ";" and option words inside,
 * and a key list. It either waits for a listed key and removes the box, or leaves the box open
 * until ClosePrompt or the next prompt. Tests that look at the box use the leave-open lists,
 * because a waiting call returns only once the box is gone. Comparing with the snapshot taken in
 * SetUp shows whether the screen under the box came back.
 */
#include <gtest/gtest.h>

#include "fixture.h"
#include "platform/clock.h"
#include "platform/keyboard.h"
#include "screen/colors.h"
#include "screen/cursor.h"
#include "screen/draw.h"
#include "screen/prompt.h"
#include "screen/windows.h"

using namespace screen_test;

namespace {

class PromptTest : public ScreenTest {
protected:
  // The base SetUp goes first because it starts a new display. The dots written afterwards make
  // each cell under a box recognisable; a test that calls StartScreen again loses them and can't
  // compare with original.
  void SetUp() override {
    ScreenTest::SetUp();
    for (int r = 1; r <= 25; ++r) screen::WriteCells(r, 1, std::string(80, '.'), 0x07);
    original = Snapshot();
  }
  std::string original;
};

} // namespace

TEST_F(PromptTest, CentredOneLineBoxAndItsKeys) {
  const std::string msg = " <A>dd, <M>odify, <D>on't Add CENTERTEXT";
  const std::string line = " <A>dd, <M>odify, <D>on't Add ";
  // The text is 30 characters wide, so c = 41 - 31 div 2 = 26. On each side come one blank and the
  // frame, which puts the box on columns 24 to 57.
  const int w = int(line.size()), c = 41 - (w + 1) / 2;
  EXPECT_EQ(screen::AskKey(msg, screen::kLeaveOpenHidden), 0); // left open to look at it
  EXPECT_TRUE(screen::PromptOpen);
  EXPECT_EQ(screen::PromptLeft, c - 2);
  EXPECT_EQ(screen::PromptTop, 12);
  EXPECT_EQ(Text(c, 13, w), line);
  EXPECT_EQ(Ch(c - 2, 12), 0xDA);
  EXPECT_EQ(Ch(c + w + 1, 14), 0xD9);
  EXPECT_EQ(Ch(c - 1, 13), ' ');
  EXPECT_EQ(Ch(c + w, 13), ' ');
  EXPECT_EQ(Ch(c - 3, 13), '.');
  screen::ClosePrompt();
  EXPECT_FALSE(screen::PromptOpen);
  EXPECT_EQ(ScreenDiff(Snapshot(), original), "");

  // x, Esc and F1 are not in the list "amd" and are read and refused. The "a" is accepted and
  // returned in upper case, and nothing may stay in the buffer.
  platform::ScriptKeys("x\x1b");
  platform::ScriptExtended(59);
  platform::ScriptKeys("a");
  EXPECT_EQ(screen::AskKey(msg, "amd"), 'A');
  EXPECT_FALSE(platform::KeyPressed());
  EXPECT_EQ(ScreenDiff(Snapshot(), original), "");
  // The wait pushes the covered screen and the colours; both stacks must be back at 0, or repeated
  // prompts would fill them.
  EXPECT_EQ(screen::WindowStackDepth(), 0);
  EXPECT_EQ(screen::ColorStackDepth(), 0);
}

TEST_F(PromptTest, EnterAndEscInTheKeyList) {
  const std::string msg = " Pack database - are you sure <y/N> CENTERTEXT";
  // Enter and Esc end the prompt here only because the list contains them; the "x" before Enter is
  // refused.
  const std::string keys = "yn\r\x1b";
  platform::ScriptKeys("x\r");
  EXPECT_EQ(screen::AskKey(msg, keys), 13);
  platform::ScriptKeys("\x1b");
  EXPECT_EQ(screen::AskKey(msg, keys), 27);
  platform::ScriptKeys("Y");
  EXPECT_EQ(screen::AskKey(msg, keys), 'Y');
  // An empty list takes any key, upper-cased; an extended key counts as 0.
  platform::ScriptKeys("q");
  EXPECT_EQ(screen::AskKey("Any key", ""), 'Q');
  platform::ScriptExtended(59);
  platform::ScriptKeys("z");
  EXPECT_EQ(screen::AskKey("Any key", ""), 0);
  ASSERT_TRUE(platform::KeyPressed());
  EXPECT_EQ(platform::ReadKey(), 'z');
}

TEST_F(PromptTest, TimeoutEndsTheWait) {
  struct Case {
    const char* msg;
    // The limit is seconds * 18.2 cut to whole ticks: 5 gives 91, 1 gives 18 and 3600 gives 65520.
    uint32_t ticks;
  } cases[] = {
      {" Saved TIMEOUT=5", 91},
      {"timeout=1 Saved", 18},
      {" Saved TIMEOUT=0", 0},
      // Beyond the 180 seconds of a 16-bit product the wait still lasts.
      {" Saved TIMEOUT=200", 3640},
      {" Saved TIMEOUT=3600", 65520},
      {" Saved TIMEOUT=000003x", 54}, // no blank in six characters: all six count
  };
  for (const auto& c : cases) {
    StartScreen();
    // 3600 seconds are 3,600,000 ms, far beyond the 60,000 ms idle limit set by StartScreen, so
    // the limit is raised after that call.
    platform::SetIdleLimitMs(10'000'000);
    uint32_t start = platform::BiosTicks();
    EXPECT_EQ(screen::AskKey(c.msg, "y"), 0) << c.msg;
    uint32_t spent = platform::BiosTicks() - start;
    EXPECT_GE(spent, c.ticks) << c.msg;
    EXPECT_LE(spent, c.ticks + 2) << c.msg;
    EXPECT_EQ(screen::WindowStackDepth(), 0);
  }
  // Keys outside the list do not move the deadline.
  StartScreen();
  // The refused "x" arrives after about 36 ticks. If it restarted the wait, the end would come
  // near 36 + 91 = 127 ticks, above the bound of 92.
  platform::ScriptPause(2000);
  platform::ScriptKeys("x");
  uint32_t start = platform::BiosTicks();
  EXPECT_EQ(screen::AskKey(" Saved TIMEOUT=5", "y"), 0);
  EXPECT_LE(platform::BiosTicks() - start, 92u);
  // A key in time ends it at once.
  StartScreen();
  // One second is about 18 ticks, so a bound of 20 shows that the key ends the wait without regard
  // to the 300 seconds.
  platform::ScriptPause(1000);
  platform::ScriptKeys("y");
  start = platform::BiosTicks();
  EXPECT_EQ(screen::AskKey(" Saved TIMEOUT=300", "y"), 'Y');
  EXPECT_LE(platform::BiosTicks() - start, 20u);
}

TEST_F(PromptTest, OptionWordsAreRemovedFromTheText) {
  // The blank that ends the number is removed along with the option word, otherwise two blanks
  // would stay between A and B. Three characters start at 41 - 4 div 2 = 39.
  EXPECT_EQ(screen::AskKey("A TIMEOUT=3 B", screen::kLeaveOpenHidden), 0);
  EXPECT_EQ(Text(39, 13, 3), "A B");
  screen::ClosePrompt();
  // The words are found in any letter case and in the middle of other text.
  EXPECT_EQ(screen::AskKey("xCenterTextyTimeOut=2", screen::kLeaveOpenHidden), 0);
  EXPECT_EQ(Text(40, 13, 2), "xy");
  screen::ClosePrompt();
  EXPECT_EQ(screen::AskKey("A TIMEOUT=000003B", screen::kLeaveOpenHidden), 0);
  EXPECT_EQ(Text(39, 13, 3), "A B");
  screen::ClosePrompt();
  EXPECT_EQ(ScreenDiff(Snapshot(), original), "");
}

TEST_F(PromptTest, NothingLeftToShow) {
  // With no text left there is no box and no wait: the call returns 0 although the list is empty
  // and no key is scripted.
  EXPECT_EQ(screen::AskKey("CENTERTEXT", ""), 0);
  EXPECT_EQ(screen::AskKey("TIMEOUT=5", ""), 0);
  EXPECT_EQ(screen::AskKey("", screen::kLeaveOpenHidden), 0);
  EXPECT_FALSE(screen::PromptOpen);
  EXPECT_EQ(ScreenDiff(Snapshot(), original), "");
  EXPECT_EQ(screen::WindowStackDepth(), 0);
}

TEST_F(PromptTest, TwoLineGeometryLeftOpenForAField) {
  screen::SetCursorShape(0x0607);
  // The blank second line reserves a row for an input field. The first line has 16 characters, so
  // c = 41 - 17 div 2 = 33, and the box covers columns 31 to 50 and rows 12 to 15.
  EXPECT_EQ(screen::AskKey(" Your callsign? ; ", screen::kLeaveOpen), 0);
  EXPECT_EQ(screen::PromptLeft, 31);
  EXPECT_EQ(screen::PromptTop, 12);
  EXPECT_EQ(Ch(31, 12), 0xDA);
  EXPECT_EQ(Ch(50, 12), 0xBF);
  EXPECT_EQ(Ch(31, 15), 0xC0);
  EXPECT_EQ(Ch(50, 15), 0xD9);
  EXPECT_EQ(Ch(51, 13), '.');
  EXPECT_EQ(Text(33, 13, 16), " Your callsign? ");
  EXPECT_EQ(Text(32, 14, 18), std::string(18, ' ')); // the field's row, PromptTop + 2
  EXPECT_TRUE(screen::PromptOpen);
  EXPECT_TRUE(screen::PromptCursorShown);
  EXPECT_EQ(screen::GetCursorShape(), 0x0607);
  // The covered screen stays on the window stack until ClosePrompt takes it off, while the colours
  // have already been put back.
  EXPECT_EQ(screen::WindowStackDepth(), 1);
  EXPECT_EQ(screen::ColorStackDepth(), 0);
  screen::ClosePrompt();
  EXPECT_EQ(ScreenDiff(Snapshot(), original), "");
  EXPECT_EQ(screen::WindowStackDepth(), 0);

  EXPECT_EQ(screen::AskKey(" Your callsign? ; ", screen::kLeaveOpenHidden), 0);
  EXPECT_FALSE(screen::PromptCursorShown);
  // Hiding the cursor lasts as long as the box; ClosePrompt brings back the shape set before it
  // opened.
  EXPECT_EQ(screen::GetCursorShape(), screen::kCursorHidden);
  screen::ClosePrompt();
  EXPECT_EQ(screen::GetCursorShape(), 0x0607);
}

// Only the control characters 0 and 1 are the leave-open lists: neither
// waits, even with keys waiting, and the key stays buffered. The digits are
// ordinary lists: a box can wait for the key 1 (or 0) alone.
TEST_F(PromptTest, LeaveOpenListsAreTheCodesNotTheDigits) {
  const struct {
    // The zero code needs the count constructor. A literal "\0" would make an empty string, and an
    // empty list waits for any key.
    std::string keys;
    bool cursorShown;
  } open[] = {{std::string(1, '\0'), true}, {"\x01", false}};
  for (const auto& k : open) {
    SCOPED_TRACE(int(k.keys[0]));
    screen::SetCursorShape(0x0607);
    platform::ScriptKeys("y");
    EXPECT_EQ(screen::AskKey(" Number to look up ; CENTERTEXT", k.keys), 0);
    EXPECT_TRUE(screen::PromptOpen);
    EXPECT_EQ(screen::PromptCursorShown, k.cursorShown);
    EXPECT_EQ(screen::GetCursorShape(), k.cursorShown ? 0x0607 : screen::kCursorHidden);
    EXPECT_EQ(screen::WindowStackDepth(), 1);
    EXPECT_TRUE(platform::KeyPressed());
    screen::ClosePrompt();
    EXPECT_EQ(ScreenDiff(Snapshot(), original), "");
    EXPECT_EQ(screen::GetCursorShape(), 0x0607);
    // The "y" was left unread on purpose and would still be in the buffer for the next round.
    platform::ClearKeyBuffer();
  }
  for (const std::string digit : {"1", "0"}) {
    SCOPED_TRACE(digit);
    // Two keys that are not in the list come before the digit, so a return on the first key would
    // show.
    platform::ScriptKeys("y2" + digit);
    EXPECT_EQ(screen::AskKey(" Press " + digit + " ", digit), uint8_t(digit[0]));
    EXPECT_FALSE(screen::PromptOpen);
    EXPECT_FALSE(platform::KeyPressed()); // y and 2 were read and refused
    EXPECT_EQ(screen::WindowStackDepth(), 0);
    EXPECT_EQ(ScreenDiff(Snapshot(), original), "");
  }
}

TEST_F(PromptTest, LinesAlignLeftUnlessCentred) {
  EXPECT_EQ(screen::AskKey("Line one;Two;Three", screen::kLeaveOpenHidden), 0);
  // w = 8, c = 41 - 4 = 37
  EXPECT_EQ(Text(37, 13, 8), "Line one");
  EXPECT_EQ(Text(37, 14, 8), "Two     ");
  screen::ClosePrompt();
  // Centring puts half of the free cells on the left, rounded down: (8 - 3) div 2 = 2 before "Two"
  // and (8 - 5) div 2 = 1 before "Three".
  EXPECT_EQ(screen::AskKey("Line one;Two;Three CENTERTEXT", screen::kLeaveOpenHidden), 0);
  EXPECT_EQ(Text(37, 14, 8), "  Two   ");
  EXPECT_EQ(Text(37, 15, 8), " Three  ");
  screen::ClosePrompt();
}

TEST_F(PromptTest, VerticalPlacement) {
  struct Case {
    // 255 centres the box, other values name its top row. A box that would run off the bottom is
    // moved up: three lines need five rows with the frame, so row 23 becomes 21.
    uint8_t row;
    const char* msg;
    int top;
  } cases[] = {
      {255, "One", 10},  {255, "1;2;3", 9}, {12, "One", 12},
      {23, "1;2;3", 21}, {25, "One", 23},   {1, "One", 1},
  };
  for (const auto& c : cases) {
    StartScreen();
    screen::PromptRow = c.row;
    EXPECT_EQ(screen::AskKey(c.msg, screen::kLeaveOpenHidden), 0);
    EXPECT_EQ(screen::PromptTop, c.top) << int(c.row) << " " << c.msg;
    // Moving the box up affects this one box; the setting has to stay for the next prompt.
    EXPECT_EQ(screen::PromptRow, c.row);
    screen::ClosePrompt();
  }
}

TEST_F(PromptTest, LongAndManyLines) {
  // 80 columns less two frame cells and two blanks leave 76 for text, so the last 24 characters
  // are cut. c is then 41 - 77 div 2 = 3.
  std::string longLine(100, 'x');
  EXPECT_EQ(screen::AskKey(longLine, screen::kLeaveOpenHidden), 0);
  EXPECT_EQ(screen::WindowStackDepth(), 1);
  // 76 characters from column 3, frame at 1 and 80.
  EXPECT_EQ(screen::PromptLeft, 1);
  EXPECT_EQ(Text(3, 13, 76), std::string(76, 'x'));
  EXPECT_EQ(Ch(80, 13), 0xB3);
  screen::ClosePrompt();
  EXPECT_EQ(ScreenDiff(Snapshot(), original), "");

  std::string many;
  // The ";" goes between lines only; a leading one would add an empty first line.
  for (int i = 0; i < 30; ++i) many += (i ? ";" : "") + std::string("L") + std::to_string(i);
  EXPECT_EQ(screen::AskKey(many, screen::kLeaveOpenHidden), 0);
  EXPECT_EQ(screen::PromptTop, 1);
  // The box fills the screen: 23 of the 30 lines, bottom frame on row 25.
  EXPECT_EQ(Ch(37, 1), 0xDA);
  EXPECT_EQ(Ch(37, 25), 0xC0);
  EXPECT_EQ(Text(39, 2, 3), "L0 ");
  EXPECT_EQ(Text(39, 24, 3), "L22");
  screen::ClosePrompt();
  EXPECT_EQ(ScreenDiff(Snapshot(), original), "");

  // 22 lines centred would start on row 0: the box starts on row 1 instead
  // and keeps all its lines.
  screen::PromptRow = 255;
  many.clear();
  // 22 lines and the frame take 24 rows, so from row 1 the box ends on row 24 and the dots on row
  // 25 stay.
  for (int i = 0; i < 22; ++i) many += (i ? ";" : "") + std::string("L") + std::to_string(i);
  EXPECT_EQ(screen::AskKey(many, screen::kLeaveOpenHidden), 0);
  EXPECT_EQ(screen::PromptTop, 1);
  EXPECT_EQ(Text(39, 23, 3), "L21");
  EXPECT_EQ(Ch(37, 24), 0xC0);
  EXPECT_EQ(Ch(37, 25), '.');
  screen::ClosePrompt();
  EXPECT_EQ(ScreenDiff(Snapshot(), original), "");
}

TEST_F(PromptTest, NextPromptClosesAnOpenOne) {
  screen::SetCursorShape(0x0607);
  EXPECT_EQ(screen::AskKey(" Your callsign? ; ", screen::kLeaveOpenHidden),
            0); // cursor hidden while open
  // The second call has to close the open box before it saves the screen and the cursor. Otherwise
  // it would save the old box and the hidden cursor, and the checks below would find them.
  platform::ScriptKeys("n");
  EXPECT_EQ(screen::AskKey(" Sure? ", "yn"), 'N');
  EXPECT_FALSE(screen::PromptOpen);
  EXPECT_EQ(screen::GetCursorShape(), 0x0607);
  EXPECT_EQ(ScreenDiff(Snapshot(), original), "");
  EXPECT_EQ(screen::WindowStackDepth(), 0);
}

TEST_F(PromptTest, ColoursStyleTitleAndRowColMode) {
  screen::SetColors(2, 0, 0, 7);
  screen::SetPromptColors(15, 1, 14, 1);
  // Called while RowColMode is still 0, so 12 is a 1-based row. Style 0x82 is the double frame, 2,
  // with the shadow bit.
  screen::SetPromptBox(12, 0x82, "Title");
  screen::RowColMode = 1;
  EXPECT_EQ(screen::AskKey("Hello", screen::kLeaveOpenHidden), 0);
  EXPECT_EQ(screen::RowColMode, 1);
  // w = 5, c = 38: box 36..44 rows 12..14, double frame, shadow.
  EXPECT_EQ(Ch(36, 12), 0xC9);
  // The first colour pair, 15 on 1, paints the frame and the second, 14 on 1, the text. RowColMode
  // is 1 during the call, yet the box must not be swapped or shifted by it.
  EXPECT_EQ(Attr(36, 12), 0x1F);
  EXPECT_EQ(Text(38, 13, 5), "Hello");
  EXPECT_EQ(Attr(38, 13), 0x1E);
  // The title is centred on the top line: 36 + (8 - 5) div 2 + 1 = 38.
  EXPECT_EQ(Text(38, 12, 5), "Title");
  EXPECT_EQ(Attr(45, 13), 0x08);
  EXPECT_EQ(screen::StdAttr, 0x02); // colours are put back
  screen::ClosePrompt();
  EXPECT_EQ(ScreenDiff(Snapshot(), original), "");

  // Row 5 counted from 0 is stored as 6, and the title of 90 characters is cut to 80.
  screen::SetPromptBox(5, 1, std::string(90, 't')); // row-first: 0-based row
  EXPECT_EQ(screen::PromptRow, 6);
  EXPECT_EQ(screen::PromptTitle.size(), 80u);
  // 255 means centred and is no row, so it is stored without the shift of one.
  screen::SetPromptBox(255, 1, "");
  EXPECT_EQ(screen::PromptRow, 255);
  screen::RowColMode = 0;
  screen::SetPromptBox(5, 1, "");
  EXPECT_EQ(screen::PromptRow, 5);
}

TEST_F(PromptTest, ErrorBoxLineAndWholeKey) {
  // The cursor is put away from the top to show that the message goes to row 1 wherever the cursor
  // stands.
  platform::GotoXY(10, 5);
  platform::ScriptExtended(59);
  platform::ScriptKeys("z");
  size_t bells = platform::BellsRung();
  screen::ErrorBox(218, "Empty Window Stack [PopWindow]");
  EXPECT_EQ(platform::BellsRung(), bells + 1);
  // Trimming leaves just the message, so the rest of row 1 was blanked; the dots would still be
  // there otherwise.
  EXPECT_EQ(errors::TrimRight(Row(1)),
            "Error # 218 Empty Window Stack [PopWindow] Press any key...");
  ASSERT_TRUE(platform::KeyPressed()); // F1 taken whole, "z" left
  EXPECT_EQ(platform::ReadKey(), 'z');
  EXPECT_EQ(Row(2), std::string(80, '.'));
  platform::ScriptKeys(" ");
  screen::ErrorBox(7, "x");
  // The number is right-aligned in three characters, hence the extra blanks before 7, and nothing
  // of the longer message before it may remain.
  EXPECT_EQ(errors::TrimRight(Row(1)), "Error #   7 x Press any key...");
}

/*
 * Drives MenuChoose with scripted keys and checks the item it picks, what it reports and what it
 * leaves on the screen. The menu takes its items from the text and colours already on the screen,
 * so a test draws them first, then queues the keys, and only then makes the call, which waits for
 * input inside. Results come back in the screen::Menu variables. MenuStart is both input and
 * output and carries over between calls, so a test that calls twice either relies on it, sets it
 * or starts a fresh screen.
 */
#include <gtest/gtest.h>

#include <vector>

#include "fixture.h"
#include "platform/clock.h"
#include "platform/keyboard.h"
#include "screen/cursor.h"
#include "screen/draw.h"
#include "screen/menu.h"

using namespace screen_test;

namespace {

constexpr uint8_t kDown = 80, kUp = 72, kLeft = 75, kRight = 77;

class MenuTest : public ScreenTest {
protected:
  // A framed vertical menu: item i on row 6 + i * step, columns 11..29.
  void Vertical(const std::vector<std::string>& items, int step = 1) {
    int bottom = 6 + int(items.size() - 1) * step;
    // The frame goes first because it clears its inside: drawn after the items it would wipe them.
    // The same clearing removes a bar left by an earlier call.
    screen::DrawBox(10, 5, 30, bottom + 1, 1, "");
    for (size_t i = 0; i < items.size(); ++i) screen::WriteAt(11, 6 + int(i) * step, items[i]);
    top = 6;
    this->bottom = bottom;
  }
  // Vertical must have run before, since the rows come from top and bottom. Colours 0 on 7 make
  // the attribute 0x70 that BarRow searches for.
  void Choose() { screen::MenuChoose(11, top, 29, bottom, 0, 7); }
  // The row the bar is on (attribute 0x70 across columns 11..29), 0 if none.
  int BarRow() {
    // Gives -1 when more than one row carries the bar, so a bar left behind fails any comparison
    // with a row number. Testing both end columns keeps a bar of partial width from counting.
    int found = 0;
    for (int r = top; r <= bottom; ++r)
      if (Attr(11, r) == 0x70 && Attr(29, r) == 0x70) found = found ? -1 : r;
    return found;
  }
  int top = 0, bottom = 0;
};

// Two items begin with E, which sets up the clash of hot letters, and " Find call " has a second
// word.
const std::vector<std::string> kMain = {" Enter # ", " Find call ", " Browse ", " Exit "};

} // namespace

TEST_F(MenuTest, HotLetterChoosesTheUpperItem) {
  Vertical(kMain);
  // The key is lower case while MenuHotChar and MenuLastKey come back in upper case. MenuText is
  // the item's first word, so the # is left out.
  platform::ScriptKeys("e");
  Choose();
  EXPECT_EQ(screen::MenuChoice, 1);
  EXPECT_EQ(screen::MenuHotChar, 'E');
  EXPECT_EQ(screen::MenuText, "ENTER");
  EXPECT_EQ(screen::MenuLastKey, 'E');
  EXPECT_EQ(screen::MenuStart, 1);
  EXPECT_EQ(BarRow(), 6); // the bar stays on the choice

  // " Exit " is reached only by moving the bar.
  Vertical(kMain);
  screen::MenuStart = 1;
  platform::ScriptExtended(kDown);
  platform::ScriptExtended(kDown);
  platform::ScriptExtended(kDown);
  platform::ScriptKeys("\r");
  Choose();
  EXPECT_EQ(screen::MenuChoice, 4);
  EXPECT_EQ(screen::MenuText, "EXIT");
  EXPECT_EQ(screen::MenuHotChar, 'E');
  EXPECT_EQ(screen::MenuLastKey, 13);
  EXPECT_EQ(screen::MenuStart, 4);
  EXPECT_EQ(BarRow(), 9);
}

TEST_F(MenuTest, LetterInAnotherColourIsTheHotKey) {
  Vertical({" Find number ", " Find call ", " Fancy call "});
  // The items start in column 11 with a blank. The "c" of " Find call " is therefore in column 11
  // + 6 = 17, and the two letters coloured in " Fancy call " are in columns 13 and 18.
  screen::ColorArea(17, 7, 1, 14, 0); // the "c" of call
  screen::ColorArea(13, 8, 1, 14, 0); // two coloured letters: neither counts
  screen::ColorArea(18, 8, 1, 14, 0);
  platform::ScriptKeys("c");
  Choose();
  EXPECT_EQ(screen::MenuChoice, 2);
  EXPECT_EQ(screen::MenuHotChar, 'C');
  EXPECT_EQ(screen::MenuText, "FIND");
  platform::ScriptKeys("\x1b");
  Choose();
  platform::ScriptKeys("F");
  Choose();
  EXPECT_EQ(screen::MenuChoice, 1); // first of the two F items
}

TEST_F(MenuTest, BlankRowsAreSkippedAndNotCounted) {
  // The items with text are on rows 6, 8 and 10, so List is choice 2 although it stands on the
  // third row.
  Vertical({" Add ", " ", " List ", "", " Quit "}, 1);
  platform::ScriptExtended(kDown);
  platform::ScriptKeys("\r");
  Choose();
  EXPECT_EQ(screen::MenuChoice, 2);
  EXPECT_EQ(screen::MenuText, "LIST");
  EXPECT_EQ(BarRow(), 8);
  Vertical({" Add ", " ", " List ", "", " Quit "}, 1);
  // The first call left MenuStart at 2. The bar now begins on List, and a single Down reaches
  // Quit, choice 3 on row 10.
  platform::ScriptExtended(kDown);
  platform::ScriptKeys("\r");
  Choose();
  EXPECT_EQ(screen::MenuChoice, 3);
  EXPECT_EQ(BarRow(), 10);
}

TEST_F(MenuTest, MovingWrapsAround) {
  struct Case {
    std::vector<uint8_t> ext; // extended keys, 0 = Tab, 1 = blank
    uint16_t choice;
  } cases[] = {
      {{kDown, kDown, kDown, kDown}, 1}, // past the last to the first
      {{kUp}, 4},                        // before the first to the last
      {{15}, 4},                         // Shift+Tab
      {{0, 1}, 3},                       // Tab and blank move down
      {{kDown, kUp, kUp, kUp}, 3},
  };
  for (const auto& c : cases) {
    // Without a fresh start MenuStart would hold the previous case's choice and shift the steps
    // counted here.
    screen_test::StartScreen();
    Vertical(kMain);
    for (uint8_t k : c.ext) {
      if (k == 0)
        platform::ScriptKeys("\t");
      else if (k == 1)
        platform::ScriptKeys(" ");
      else
        platform::ScriptExtended(k);
    }
    platform::ScriptKeys("\r");
    Choose();
    EXPECT_EQ(screen::MenuChoice, c.choice);
    // Item 1 is on row 6, so item n is on row 5 + n.
    EXPECT_EQ(BarRow(), 5 + c.choice);
  }
}

TEST_F(MenuTest, MenuStartCarriesTheLastChoice) {
  Vertical(kMain);
  platform::ScriptKeys("b");
  Choose();
  EXPECT_EQ(screen::MenuChoice, 3);
  // Redraw the items (the bar stayed) and call again: the bar starts on 3.
  Vertical(kMain);
  platform::ScriptKeys("\r");
  Choose();
  EXPECT_EQ(screen::MenuChoice, 3);
  struct Case {
    // Enter comes at once, so the choice is the start item itself. Values below 1 are raised to
    // the first item and 99 is lowered to the last.
    int16_t start;
    uint16_t choice;
  } cases[] = {{0, 1}, {-5, 1}, {2, 2}, {4, 4}, {99, 4}};
  for (const auto& c : cases) {
    Vertical(kMain);
    screen::MenuStart = c.start;
    platform::ScriptKeys("\r");
    Choose();
    EXPECT_EQ(screen::MenuChoice, c.choice) << c.start;
  }
}

TEST_F(MenuTest, EscLeavesWithoutChoiceAndRestoresTheScreen) {
  Vertical(kMain);
  std::string before = Snapshot();
  // Down moves the bar to item 3 before Esc. MenuStart must still read 2, because leaving without
  // a choice does not store the bar's position.
  screen::MenuStart = 2;
  platform::ScriptExtended(kDown);
  platform::ScriptKeys("\x1b");
  Choose();
  EXPECT_EQ(screen::MenuChoice, 0);
  EXPECT_EQ(screen::MenuHotChar, ' ');
  EXPECT_EQ(screen::MenuText, "");
  EXPECT_EQ(screen::MenuLastKey, 27);
  EXPECT_EQ(screen::MenuStart, 2);
  EXPECT_EQ(ScreenDiff(Snapshot(), before), "");
}

TEST_F(MenuTest, EscAndTimeoutIgnoredWhenEscNotAllowed) {
  Vertical(kMain);
  screen::MenuEscAllowed = 0;
  // A time-out counts as Esc, so it is switched off together with it. The pause lasts ten times
  // the limit, and the Down after it must still move the bar to item 2.
  screen::MenuTimeout = 1;
  platform::ScriptKeys("\x1b");
  platform::ScriptPause(10'000);
  platform::ScriptExtended(kDown);
  platform::ScriptKeys("\r");
  Choose();
  EXPECT_EQ(screen::MenuChoice, 2);
  EXPECT_EQ(screen::MenuLastKey, 13);
}

TEST_F(MenuTest, TimeoutActsAsEsc) {
  Vertical(kMain);
  screen::MenuTimeout = 2;
  // There are about 18.2 BIOS ticks in a second, and 54 is the first count where ticks div 18
  // gives 3. The upper bound allows two ticks more for polling.
  uint32_t start = platform::BiosTicks();
  Choose();
  uint32_t spent = platform::BiosTicks() - start;
  EXPECT_EQ(screen::MenuChoice, 0);
  EXPECT_EQ(screen::MenuLastKey, 27);
  // Ends when (ticks waited) div 18 exceeds 2.
  EXPECT_GE(spent, 54u);
  EXPECT_LE(spent, 56u);
  // A key before the time-out resets the wait for the next key.
  screen_test::StartScreen();
  Vertical(kMain);
  screen::MenuTimeout = 2;
  // Each pause is about 45 ticks, and 45 div 18 = 2 does not exceed the limit. Both together are
  // about 91 ticks, which would time out if Down did not restart the count.
  platform::ScriptPause(2500);
  platform::ScriptExtended(kDown);
  platform::ScriptPause(2500);
  platform::ScriptKeys("\r");
  Choose();
  EXPECT_EQ(screen::MenuChoice, 2);
}

TEST_F(MenuTest, SideExits) {
  struct Case {
    // With side exits on, Left and Right end the menu with 19 and 4, and the item under the bar is
    // still the choice. With them off a vertical menu passes over both keys, so Down and Enter are
    // queued to finish on item 3.
    uint8_t sideExit, key;
    uint8_t lastKey;
    uint16_t choice;
  } cases[] = {{1, kLeft, 19, 2}, {1, kRight, 4, 2}, {0, kLeft, 13, 3}, {0, kRight, 13, 3}};
  for (const auto& c : cases) {
    screen_test::StartScreen();
    Vertical(kMain);
    screen::MenuSideExit = c.sideExit;
    screen::MenuStart = 2;
    platform::ScriptExtended(c.key);
    if (!c.sideExit) {
      platform::ScriptExtended(kDown);
      platform::ScriptKeys("\r");
    }
    Choose();
    EXPECT_EQ(screen::MenuLastKey, c.lastKey) << int(c.key);
    EXPECT_EQ(screen::MenuChoice, c.choice) << int(c.key);
    EXPECT_EQ(screen::MenuStart, c.choice);
  }
}

TEST_F(MenuTest, HorizontalMenuWords) {
  // The words take columns 2-5, 8-11 and 14-17. Colouring the whole row 0x17 removes the bar of
  // the call before.
  auto draw = [] {
    screen::WriteAt(1, 1, " File  Edit  Quit ");
    screen::ColorArea(1, 1, 80, 7, 1);
  };
  draw();
  platform::ScriptKeys("q");
  screen::MenuChoose(1, 1, 40, 1, 0, 7);
  EXPECT_EQ(screen::MenuChoice, 3);
  EXPECT_EQ(screen::MenuHotChar, 'Q');
  EXPECT_EQ(screen::MenuText, "QUIT");
  // The bar covers the word and one cell on each side.
  EXPECT_EQ(Attr(12, 1), 0x17);
  for (int c = 13; c <= 18; ++c) EXPECT_EQ(Attr(c, 1), 0x70) << c;
  EXPECT_EQ(Attr(19, 1), 0x17);

  draw();
  platform::ScriptKeys("E");
  // The bar starts on Quit, columns 13-18, because the last call left MenuStart at 3. It moves to
  // Edit, columns 7-12, so 12 gains the bar and 13 loses it.
  screen::MenuChoose(1, 1, 40, 1, 0, 7);
  EXPECT_EQ(screen::MenuChoice, 2);
  EXPECT_EQ(Attr(13, 1), 0x17); // the bar left the start item
  EXPECT_EQ(Attr(12, 1), 0x70);
  draw();
  platform::ScriptExtended(kRight);
  platform::ScriptExtended(kRight); // wraps to File
  platform::ScriptKeys("\r");
  screen::MenuChoose(1, 1, 40, 1, 0, 7);
  EXPECT_EQ(screen::MenuChoice, 1);
  EXPECT_EQ(screen::MenuText, "FILE");
  EXPECT_EQ(Attr(1, 1), 0x70);
  // The bar never reaches left of the menu's first column, and a word starts
  // wherever the rectangle starts.
  screen::MenuStart = 1;
  // The text now begins in column 1 but the rectangle in column 3, so the first word read is "le".
  // The bar's left margin would fall on column 2, outside the menu, and is dropped.
  screen::WriteAt(1, 1, "File  Edit  Quit   ");
  screen::ColorArea(1, 1, 80, 7, 1);
  platform::ScriptKeys("\r");
  screen::MenuChoose(3, 1, 40, 1, 0, 7);
  EXPECT_EQ(screen::MenuText, "LE");
  EXPECT_EQ(Attr(2, 1), 0x17);
  EXPECT_EQ(Attr(3, 1), 0x70);
}

TEST_F(MenuTest, HorizontalPageExits) {
  // Scan codes of Up, Down, Page Up, Page Down, Home and End, each with the value expected in
  // MenuLastKey. Right goes first so that choice 2 shows the exit returning the item under the
  // bar, not the start item.
  struct Case {
    uint8_t scan, code;
  } cases[] = {{72, 5}, {80, 24}, {73, 18}, {81, 3}, {71, 1}, {79, 26}};
  for (const auto& c : cases) {
    screen_test::StartScreen();
    screen::WriteAt(1, 1, " File  Edit  Quit ");
    platform::ScriptExtended(kRight);
    platform::ScriptExtended(c.scan);
    screen::MenuChoose(1, 1, 40, 1, 0, 7);
    EXPECT_EQ(screen::MenuLastKey, c.code) << int(c.scan);
    EXPECT_EQ(screen::MenuChoice, 2) << int(c.scan);
  }
  screen_test::StartScreen();
  screen::WriteAt(1, 1, " File  Edit  Quit ");
  // With page exits off, Down is passed over and the menu goes on. Left then wraps from item 1 to
  // item 3.
  screen::MenuPageExit = 0;
  platform::ScriptExtended(80);
  platform::ScriptExtended(kLeft); // Left moves in a horizontal menu
  platform::ScriptKeys("\r");
  screen::MenuChoose(1, 1, 40, 1, 0, 7);
  EXPECT_EQ(screen::MenuLastKey, 13);
  EXPECT_EQ(screen::MenuChoice, 3);
}

TEST_F(MenuTest, NoItemsShowsErrorBox254) {
  screen::DrawBox(10, 5, 30, 10, 0, "");
  // One row is 80 cells of two bytes, so dropping 160 bytes leaves rows 2 and down. The message
  // may change row 1 only.
  std::string below = Snapshot().substr(160);
  // This key answers the error box, which waits for one.
  platform::ScriptKeys(" ");
  screen::MenuChoose(11, 6, 29, 9, 0, 7);
  EXPECT_EQ(screen::MenuChoice, 0);
  EXPECT_EQ(errors::TrimRight(Row(1)),
            "Error # 254 ERROR: No menu choices found. Press any key...");
  EXPECT_EQ(Snapshot().substr(160), below);
}

TEST_F(MenuTest, InverseBarAndCursorRestored) {
  Vertical(kMain);
  screen::ColorArea(11, 7, 19, 14, 1); // item 2 in yellow on blue
  screen::SetCursorShape(0x0507);
  screen::MenuStart = 2;
  platform::ScriptKeys("\r");
  // 0x1E xor 0x77 is 0x69: the three colour bits of both nibbles flip, while the bright and blink
  // bits keep their values.
  screen::MenuChoose(11, 6, 29, 9, 0, 0); // bar attribute 0: inverse
  EXPECT_EQ(Attr(11, 7), 0x1E ^ 0x77);
  EXPECT_EQ(screen::GetCursorShape(), 0x0507);

  Vertical(kMain);
  screen::MenuForceInverse = 1;
  screen::MenuStart = 1;
  platform::ScriptKeys("\r");
  // Colours 15 on 4 would give 0x4F. The forced inverse ignores them and turns 0x07 into 0x70.
  screen::MenuChoose(11, 6, 29, 9, 15, 4);
  EXPECT_EQ(Attr(20, 6), 0x07 ^ 0x77);
}

TEST_F(MenuTest, ToggleBitsRestoredAfterTheWait) {
  screen::EnhancedKbd = false; // NumLock is cleared while waiting
  Vertical(kMain);
  platform::SetShiftFlags(platform::kNumLock | platform::kScrollLock);
  screen::MenuTimeout = 1; // the wait polls and clears NumLock at each step
  // Half a second is about 9 ticks, short of the time-out, so the wait polls for a while and still
  // ends on Enter.
  platform::ScriptPause(500);
  platform::ScriptKeys("\r");
  Choose();
  // The mask keeps the toggle states in the high nibble and leaves out the bits of keys held down.
  EXPECT_EQ(platform::ShiftFlags() & 0xF0, platform::kNumLock | platform::kScrollLock);
  EXPECT_EQ(screen::MenuChoice, 1);
}

TEST_F(MenuTest, TriangleMarkerStartsAnItem) {
  Vertical({" \x10 Log ", " \x10 Quit "});
  platform::ScriptKeys("\r");
  screen::MenuStart = 2;
  Choose();
  EXPECT_EQ(screen::MenuChoice, 2);
  // A blank follows the marker, so the marker by itself is the item's first word and supplies both
  // the text and the hot character.
  EXPECT_EQ(screen::MenuText, "\x10");
  EXPECT_EQ(screen::MenuHotChar, 0x10);
}

#include "app/main_menu.h"

#include "app/settings.h"
#include "app/startup.h"
#include "platform/backend.h"
#include "platform/console.h"
#include "platform/display.h"
#include "screen/colors.h"
#include "screen/menu.h"
#include "screen/windows.h"

#include <gtest/gtest.h>

#include <vector>

#include "table/workarea.h"
#include "temp_log.h"

namespace {

constexpr uint8_t kUp = 72, kDown = 80, kLeft = 75, kRight = 77;

std::vector<uint8_t> Snapshot() {
  const uint8_t* v = platform::VideoMemory();
  return std::vector<uint8_t>(v, v + platform::VideoRows() * platform::kColumns * 2);
}

// Cells of a 0-based (col, row) in a snapshot.
uint8_t Ch(const std::vector<uint8_t>& s, int col, int row) { return s[(row * 80 + col) * 2]; }
uint8_t At(const std::vector<uint8_t>& s, int col, int row) { return s[(row * 80 + col) * 2 + 1]; }
std::string Text(const std::vector<uint8_t>& s, int col, int row, int n) {
  std::string t;
  for (int i = 0; i < n; ++i) t += char(Ch(s, col + i, row));
  return t;
}

// What the commands saw: the choice and the screen when they ran.
std::vector<int> ran;
std::vector<std::vector<uint8_t>> seen;
std::vector<std::string> callSeen;

template <int N> void Record() {
  ran.push_back(N);
  seen.push_back(Snapshot());
  callSeen.push_back(app::StationCall);
}

class MainMenuTest : public ::testing::Test {
protected:
  void SetUp() override { Start(true); }
  void Start(bool color) {
    platform::HeadlessOptions o;
    o.color = color;
    platform::StartHeadless(o);
    platform::SetIdleLimitMs(2000);
    app::Startup();
    log_.Create();
    ran.clear();
    seen.clear();
    callSeen.clear();
    saved_.assign(std::begin(app::MenuCommands), std::end(app::MenuCommands));
    app::MenuCommands[0] = Record<1>;
    app::MenuCommands[1] = Record<2>;
    app::MenuCommands[2] = Record<3>;
    app::MenuCommands[3] = Record<4>;
    app::MenuCommands[4] = Record<5>;
    app::MenuCommands[5] = Record<6>;
    app::MenuCommands[6] = Record<7>;
    // A screen of varied cells, as another program would leave it.
    uint8_t* v = platform::VideoMemory();
    for (int i = 0; i < platform::VideoRows() * 80; ++i) {
      v[i * 2] = uint8_t('!' + i % 90);
      v[i * 2 + 1] = uint8_t(0x10 + i % 0x60);
    }
    platform::GotoXY(11, 21);
  }
  void TearDown() override {
    std::copy(saved_.begin(), saved_.end(), std::begin(app::MenuCommands));
    table::CloseDatabases();
  }
  // Keys that reach " Exit " from the bar on item `from` and choose it.
  static void ScriptExitFrom(int from) {
    for (int i = from; i < 8; ++i) platform::ScriptExtended(kDown);
    platform::ScriptKeys("\r");
  }
  std::vector<app::Command> saved_;
  TempLog log_; // the menu opens the log at its start
};

TEST_F(MainMenuTest, FrameTitleItemsAndColours) {
  app::StationCall = "Q0XY";
  const auto before = Snapshot();
  platform::ScriptKeys("E");
  ScriptExitFrom(1);
  app::MainMenu();
  ASSERT_EQ(ran, std::vector<int>{1});
  const auto& s = seen[0];

  // Frame style 4 over columns 49-63, rows 4-13 (0-based 48-62, 3-12).
  EXPECT_EQ(Ch(s, 48, 3), 0xD6);
  EXPECT_EQ(Ch(s, 62, 3), 0xB7);
  EXPECT_EQ(Ch(s, 48, 12), 0xD3);
  EXPECT_EQ(Ch(s, 62, 12), 0xBD);
  for (int row = 4; row <= 11; ++row) {
    EXPECT_EQ(Ch(s, 48, row), 0xBA);
    EXPECT_EQ(Ch(s, 62, row), 0xBA);
  }
  for (int col = 49; col <= 61; ++col) EXPECT_EQ(Ch(s, col, 12), 0xC4);
  // The title fills the top line between the corners, from column 50.
  EXPECT_EQ(Text(s, 49, 3, 13), " Q0XY's Tavo ");

  const char* items[] = {" Enter # ", " Find-number ", " Find-call ", " Pack ",
                         " Submit ",  " Print ",       " Browse ",    " Exit "};
  for (int i = 0; i < 8; ++i) {
    const std::string item = items[i];
    EXPECT_EQ(Text(s, 49, 4 + i, int(item.size())), item);
    // The rest of the row inside the frame is blank.
    for (int col = 49 + int(item.size()); col <= 61; ++col) EXPECT_EQ(Ch(s, col, 4 + i), ' ');
  }

  // Yellow on red for frame and items; the bar, left on the chosen item,
  // yellow on blue.
  for (int row = 3; row <= 12; ++row)
    for (int col = 48; col <= 62; ++col) {
      const uint8_t want = (row == 4 && col >= 49 && col <= 61) ? 0x1E : 0x4E;
      EXPECT_EQ(At(s, col, row), want) << col << "," << row;
    }

  // Shadow: two columns right of the box on rows 5-14, and row 14 from
  // column 51 on, dark grey over the characters that were there.
  for (int row = 4; row <= 13; ++row)
    for (int col = 63; col <= 64; ++col) {
      EXPECT_EQ(At(s, col, row), 0x08) << col << "," << row;
      EXPECT_EQ(Ch(s, col, row), Ch(before, col, row));
    }
  for (int col = 50; col <= 64; ++col) EXPECT_EQ(At(s, col, 13), 0x08) << col;
  EXPECT_EQ(At(s, 49, 13), At(before, 49, 13));
  EXPECT_EQ(At(s, 65, 5), At(before, 65, 5));
  EXPECT_EQ(At(s, 63, 3), At(before, 63, 3));

  // StationCall is blank after the choice.
  EXPECT_EQ(callSeen[0], std::string(11, ' '));
  EXPECT_EQ(app::StationCall, std::string(11, ' '));
}

TEST_F(MainMenuTest, ExitRestoresScreenAndCursor) {
  const auto before = Snapshot();
  const int colors = screen::ColorStackDepth(), windows = screen::WindowStackDepth();
  int col0, row0;
  platform::GetCursorPos(col0, row0);
  platform::ScriptKeys("B"); // a command, then Exit
  ScriptExitFrom(7);
  app::MainMenu();
  EXPECT_EQ(ran, std::vector<int>{7});
  EXPECT_EQ(Snapshot(), before);
  int col, row;
  platform::GetCursorPos(col, row);
  EXPECT_EQ(col, col0);
  EXPECT_EQ(row, row0);
  EXPECT_EQ(platform::WhereX(), 11);
  EXPECT_EQ(platform::WhereY(), 21);
  EXPECT_EQ(screen::ColorStackDepth(), colors);
  EXPECT_EQ(screen::WindowStackDepth(), windows);
  EXPECT_EQ(platform::ScriptedKeysLeft(), 0u);
}

TEST_F(MainMenuTest, ExitRestoresAllRowsOfATallScreen) {
  platform::HeadlessOptions o;
  o.rows = 30;
  platform::StartHeadless(o);
  platform::SetIdleLimitMs(2000);
  app::Startup();
  uint8_t* v = platform::VideoMemory();
  for (int i = 0; i < 30 * 80; ++i) v[i * 2] = uint8_t('a' + i % 26);
  const auto before = Snapshot();
  // A command that draws on the rows below the 25th.
  app::MenuCommands[6] = [] {
    ran.push_back(7);
    uint8_t* w = platform::VideoMemory();
    for (int i = 25 * 80; i < 30 * 80; ++i) w[i * 2] = 'Z';
  };
  platform::ScriptKeys("B");
  ScriptExitFrom(7);
  app::MainMenu();
  EXPECT_EQ(ran, std::vector<int>{7});
  EXPECT_EQ(Snapshot(), before);
}

TEST_F(MainMenuTest, LetterKeysChooseAtOnce) {
  struct {
    const char* key;
    int choice;
  } cases[] = {{"E", 1}, {"e", 1}, {"F", 2}, {"f", 2}, {"P", 4}, {"S", 5}, {"B", 7}};
  for (auto& c : cases) {
    Start(true);
    platform::ScriptKeys(c.key);
    ScriptExitFrom(c.choice);
    app::MainMenu();
    EXPECT_EQ(ran, std::vector<int>{c.choice}) << c.key;
    EXPECT_EQ(platform::ScriptedKeysLeft(), 0u);
  }
}

TEST_F(MainMenuTest, KeysThatChooseNothing) {
  // " Find-call ", " Print " and " Exit " have no letter of their own, and
  // Esc never leaves the menu.
  platform::ScriptKeys("CXR\x1b\x1b");
  ScriptExitFrom(1);
  app::MainMenu();
  EXPECT_TRUE(ran.empty());
  EXPECT_EQ(platform::ScriptedKeysLeft(), 0u);
}

TEST_F(MainMenuTest, EscRedrawsTheMenuAfterACommandDrewOverIt) {
  app::MenuCommands[0] = [] {
    ran.push_back(1);
    uint8_t* v = platform::VideoMemory();
    for (int i = 0; i < platform::VideoRows() * 80; ++i) v[i * 2] = 'Z';
  };
  platform::ScriptKeys("E\x1b"
                       "F");
  ScriptExitFrom(2);
  app::MainMenu();
  EXPECT_EQ(ran, (std::vector<int>{1, 2}));
  const auto& s = seen[0];
  EXPECT_EQ(Text(s, 49, 3, 13), " Q0XY's Tavo ");
  EXPECT_EQ(Text(s, 49, 11, 6), " Exit ");
  EXPECT_EQ(Ch(s, 48, 3), 0xD6);
  // Outside the menu the command's drawing stays until the menu ends.
  EXPECT_EQ(Ch(s, 0, 0), 'Z');
}

TEST_F(MainMenuTest, ArrowsAndSideExits) {
  platform::ScriptExtended(kDown);
  platform::ScriptExtended(kRight); // item 2
  platform::ScriptExtended(kDown);
  platform::ScriptExtended(kLeft); // the bar starts on 2: item 3
  platform::ScriptExtended(kUp);
  platform::ScriptExtended(kUp);
  platform::ScriptExtended(kUp);
  platform::ScriptKeys(" \r"); // from 3: Up to 2, 1, wrap to 8; blank wraps to 1
  platform::ScriptExtended(kUp);
  platform::ScriptKeys("\r"); // Exit
  app::MainMenu();
  EXPECT_EQ(ran, (std::vector<int>{2, 3, 1}));
  EXPECT_EQ(platform::ScriptedKeysLeft(), 0u);
}

TEST_F(MainMenuTest, BarStartsOnTheLastChoice) {
  platform::ScriptExtended(kDown);
  platform::ScriptExtended(kDown);
  platform::ScriptKeys("\r\r"); // item 3 twice: the bar stays on it
  ScriptExitFrom(3);
  app::MainMenu();
  EXPECT_EQ(ran, (std::vector<int>{3, 3}));
  // The next call (the next pop-up) starts on " Exit ".
  platform::ScriptKeys("\r");
  app::MainMenu();
  EXPECT_EQ(ran, (std::vector<int>{3, 3}));
  EXPECT_EQ(platform::ScriptedKeysLeft(), 0u);
}

TEST_F(MainMenuTest, MonochromeKeepsTheColoursInForce) {
  Start(false);
  ASSERT_FALSE(screen::IsColorDisplay());
  platform::ScriptKeys("E");
  ScriptExitFrom(1);
  app::MainMenu();
  ASSERT_EQ(ran, std::vector<int>{1});
  EXPECT_EQ(At(seen[0], 48, 3), 0x07);
  EXPECT_EQ(At(seen[0], 49, 5), 0x07);
  EXPECT_EQ(At(seen[0], 49, 4), 0x1E); // the bar colours are the menu's own
}

} // namespace

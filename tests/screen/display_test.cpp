/*
 * Checks that the adapter code, video mode and cursor shapes follow a colour or a monochrome
 * display, and that InitScreen restores the start-up defaults. Each parameter row starts a
 * headless screen and takes the cursor through hidden, normal and insert shapes. The insert state
 * reaches the screen code through the InsertModeOn hook, a global that TearDown clears again along
 * with the halt setting.
 */
#include <gtest/gtest.h>

#include "fixture.h"
#include "screen/colors.h"
#include "screen/cursor.h"
#include "screen/draw.h"

using namespace screen_test;

namespace {

bool insertOn = false;
bool InsertSlot() { return insertOn; }

struct DisplayCase {
  bool color;
  uint16_t adapter;
  bool isColor;
  uint16_t normal, insert;
};

class DisplayTest : public ::testing::TestWithParam<DisplayCase> {
protected:
  void TearDown() override {
    screen::InsertModeOn = nullptr;
    errors::HaltOnError = true;
  }
};

} // namespace

TEST_P(DisplayTest, AdapterAndCursorShapesFollowTheDisplay) {
  const DisplayCase& c = GetParam();
  platform::HeadlessOptions o;
  o.color = c.color;
  StartScreen(o);
  EXPECT_EQ(screen::AdapterType(), c.adapter);
  EXPECT_EQ(screen::IsColorDisplay(), c.isColor);
  EXPECT_EQ(platform::VideoMode(), c.color ? 3 : 7);

  screen::CursorOff();
  EXPECT_EQ(screen::GetCursorShape(), screen::kCursorHidden);
  EXPECT_FALSE(screen::CursorVisible);
  screen::CursorOn();
  EXPECT_EQ(screen::GetCursorShape(), c.normal);
  EXPECT_TRUE(screen::CursorVisible);
  insertOn = true;
  screen::InsertModeOn = InsertSlot;
  // CursorOn asks the hook on each call, so a change of insertOn shows only after the next
  // CursorOn.
  screen::CursorOn();
  EXPECT_EQ(screen::GetCursorShape(), c.insert);
  insertOn = false;
  screen::CursorOn();
  EXPECT_EQ(screen::GetCursorShape(), c.normal);

  // The 0x2000 bit hides the cursor whatever the lower bits say: 0x2007 counts as hidden, 0x0507
  // as visible.
  screen::SetCursorShape(0x2000 | 0x0007);
  EXPECT_FALSE(screen::CursorVisible);
  screen::SetCursorShape(0x0507);
  EXPECT_TRUE(screen::CursorVisible);
  EXPECT_EQ(screen::GetCursorShape(), 0x0507);

  // A remembered colour shape is wrong on a monochrome display.
  EXPECT_EQ(screen::MonoFixedShape(0x0607), c.color ? 0x0607 : 0x0C0D);
  // Only the colour display's normal shape is translated; 0x0407 passes unchanged on both
  // displays.
  EXPECT_EQ(screen::MonoFixedShape(0x0407), 0x0407);
}

INSTANTIATE_TEST_SUITE_P(Displays, DisplayTest,
                         ::testing::Values(DisplayCase{true, 0x0500, true, 0x0607, 0x0407},
                                           DisplayCase{false, 0x0010, false, 0x0C0D, 0x070D}));

// Most settings are first moved off their defaults, so the checks show that InitScreen resets them
// and does not merely find them untouched.
TEST(ScreenStart, InitialStateAfterStartUp) {
  StartScreen();
  screen::SetColors(1, 2, 3, 4);
  screen::SetFieldColor(5, 6);
  screen::ExplodeMode = 0;
  screen::RowColMode = 1;
  screen::InitScreen();
  EXPECT_EQ(screen::StdAttr, 0x07);
  EXPECT_EQ(screen::EnhAttr, 0x70);
  EXPECT_EQ(screen::FieldColor, 0);
  EXPECT_EQ(screen::ClearBoxInterior, 1);
  EXPECT_EQ(screen::ExplodeMode, 2);
  EXPECT_EQ(screen::ExplodeDelay, 20);
  EXPECT_EQ(screen::RowColMode, 0);
  EXPECT_EQ(screen::ColorStackDepth(), 0);
  errors::HaltOnError = true;
}

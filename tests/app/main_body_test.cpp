/*
 * Runs app::MainBody on a headless display with different argument lists and checks the path it
 * takes: menu in the foreground, resident, or refused. Start prepares the platform, arguments and
 * log, scripted keys stand in for the user, and the outcome is read from screen rows, attributes
 * and the resident globals. Both successful paths leave MainBody by an exception, while a refusal
 * returns normally.
 */
#include "app/startup.h"

#include "errors/errors.h"
#include "platform/backend.h"
#include "platform/display.h"
#include "platform/heap.h"
#include "platform/process.h"
#include "resident/install.h"
#include "resident/kernel.h"
#include "resident/swap.h"

#include <cstdlib>

#include <gtest/gtest.h>

#include "temp_log.h"

#include <string>
#include <vector>

namespace {

std::string Row(int row) { return errors::TrimRight(platform::RowText(row)); }

class MainBodyTest : public ::testing::Test {
protected:
  // Called again for each case within a test, so it rebuilds everything. SetArgs receives pointers
  // into storage_, which is why the strings live in the fixture and are not changed after argv_ is
  // filled.
  void Start(const std::vector<std::string>& args) {
    platform::StartHeadless();
    platform::SetIdleLimitMs(2000);
    storage_ = args;
    argv_.clear();
    for (auto& a : storage_) argv_.push_back(a.data());
    argv_.push_back(nullptr);
    platform::SetArgs(int(storage_.size()), argv_.data());
    app::Startup();
    log_.Create(); // the menu opens the log at its start
  }
  std::vector<std::string> storage_;
  std::vector<char*> argv_;
  TempLog log_;
};

TEST_F(MainBodyTest, NotsrInAnyCaseRunsTheMenuInTheForeground) {
  for (const char* arg : {"NOTSR", "notsr", "NotSr", "nOTSr"}) {
    Start({"tavo", arg, "ignored"});
    platform::ScriptExtended(72); // Up: wraps to " Exit "
    platform::ScriptKeys("\r");
    int code = -1;
    // Choosing " Exit " ends the program through a halt, which arrives here as an exception. If
    // MainBody returned instead, code would stay -1 and the check would fail.
    try {
      app::MainBody();
    } catch (const platform::HaltException& h) {
      code = h.code;
    }
    EXPECT_EQ(code, 1) << arg;
    EXPECT_EQ(platform::ScriptedKeysLeft(), 0u) << arg;
    // The banner, back on screen once the menu has restored it.
    EXPECT_EQ(platform::RowText(0).substr(0, 7), " Tavo  ");
    EXPECT_EQ(platform::RowText(1).substr(0, 14), " release 1.0  ");
    EXPECT_EQ(Row(2), "");
    EXPECT_EQ(Row(3), "");
    EXPECT_EQ(platform::AttrAt(1, 0), 0x0E);
    EXPECT_EQ(platform::AttrAt(1, 1), 0x0F);
    EXPECT_EQ(platform::AttrAt(0, 2), 0x0F);
    EXPECT_EQ(platform::AttrAt(79, 3), 0x07);
  }
}

// Going resident succeeded: the pass-through loop does not run headless.
struct StayedResident {};

TEST_F(MainBodyTest, AnythingElseGoesResidentWithTheBanner) {
  struct {
    std::vector<std::string> args;
    const char* hotKey; // TAVO_HOTKEY, nullptr: unset
    uint16_t key;
    const char* line;
  } cases[] = {
      {{"tavo"}, nullptr, 0x080F, " press ALT-TAB to activate"},
      {{"tavo", "NOTSR2"}, nullptr, 0x080F, " press ALT-TAB to activate"},
      {{"tavo", "x", "NOTSR"}, nullptr, 0x080F, " press ALT-TAB to activate"},
      {{"tavo", ""}, "Alt+T", 0x0814, " press ALT-T to activate"},
  };
  for (const auto& c : cases) {
    if (c.hotKey)
      ::setenv("TAVO_HOTKEY", c.hotKey, 1);
    else
      ::unsetenv("TAVO_HOTKEY");
    Start(c.args);
    // Replaces the endless loop with a throw, so reaching it proves that every earlier step
    // succeeded.
    resident::StayResident = [] { throw StayedResident{}; };
    // This key is never meant to be read: it must still be waiting at the end, or a menu has
    // consumed it.
    platform::ScriptKeys("\r");
    EXPECT_THROW(app::MainBody(), StayedResident);
    EXPECT_EQ(Row(0), " Tavo");
    EXPECT_EQ(platform::AttrAt(1, 0), 0x0E);
    EXPECT_EQ(Row(1), " release 1.0");
    EXPECT_EQ(Row(2), "");
    // 80 blanks in light green fill the row, and their line break one more
    EXPECT_EQ(platform::AttrAt(79, 3), 0x0A);
    EXPECT_EQ(Row(5), c.line);
    EXPECT_EQ(platform::AttrAt(1, 5), 0x0A);
    EXPECT_EQ(platform::AttrAt(0, 6), 0x07);
    // The low byte is the scan code and the high byte the shift mask: 0x080F gives scan 0x0F with
    // mask 8.
    const uint8_t scan = uint8_t(c.key & 0xFF);
    EXPECT_EQ(resident::Kernel.slotOfScan[scan], 1);
    EXPECT_EQ(resident::Kernel.maskOfScan[scan], c.key >> 8);
    EXPECT_TRUE(resident::Kernel.ready);
    EXPECT_TRUE(resident::Swap.on);                       // the first copy is made
    EXPECT_EQ(resident::Swap.size, platform::HeapSize()); // the whole arena
    EXPECT_EQ(platform::ScriptedKeysLeft(), 1u) << "no menu ran";
    // Drops the copy made by this case before the next one starts.
    resident::SwapUnload();
  }
  ::unsetenv("TAVO_HOTKEY");
}

TEST_F(MainBodyTest, RefusedWhenTheHotKeyIsUnknownOrTheLoopCannotStart) {
  for (const char* hotKey :
       {static_cast<const char*>("Hyper+X"), static_cast<const char*>(nullptr)}) {
    if (hotKey)
      ::setenv("TAVO_HOTKEY", hotKey, 1);
    else
      ::unsetenv("TAVO_HOTKEY");
    Start({"tavo"}); // headless: the real loop has no terminal
    EXPECT_NO_THROW(app::MainBody());
    // An unknown hot key is refused before the banner, so the message is on row 0. When only the
    // loop fails, the banner already fills the rows above row 7.
    const int row = hotKey ? 0 : 7; // after the banner when it was written
    EXPECT_EQ(Row(row), "  Unable to go resident with Tavo Manager");
    EXPECT_EQ(platform::RowText(row).substr(0, 42), "  Unable to go resident with Tavo Manager ");
    EXPECT_FALSE(resident::Swap.on);
  }
  ::unsetenv("TAVO_HOTKEY");
}

} // namespace

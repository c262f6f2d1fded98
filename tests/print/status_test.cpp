// A printer that is not ready: the waiting message, Esc, and the bare form
// feed's Abort, Retry or Ignore.
#include <vector>

#include "platform/keyboard.h"
#include "print_fixture.h"

using namespace print_test;
using screen_test::Row;

namespace {

// The status asked before a run of characters, then one status for each
// character the port takes.
std::vector<uint8_t> ReadyFor(size_t chars) {
  return std::vector<uint8_t>(chars + 1, kReadyStatus);
}

} // namespace

TEST_F(PrintTest, PrinterReadyCodes) {
  struct Case {
    uint8_t status, code;
  } cases[] = {
      {0x90, 16}, {0x10, 16}, {0x98, 0}, {0x18, 0}, {0xB8, 32}, {0xA8, 32}, {0x80, 64}, {0xB0, 64},
  };
  for (const Case& c : cases) {
    platform::ScriptPrinterStatus({c.status});
    EXPECT_EQ(print::PrinterReady(0), c.code) << int(c.status);
  }
  EXPECT_EQ(print::PrinterReady(1), 64); // only the first port exists
}

TEST_F(PrintTest, OffLineDuringAPageWaitsAndGoesOn) {
  const std::string before = Row(1);
  std::vector<uint8_t> script = ReadyFor(5); // "  Ten" reaches the printer
  script.insert(script.end(), 6, kOffLine);
  script.push_back(kReadyStatus); // back on line; the last status repeats
  platform::ScriptPrinterStatus(script);
  print::AtPrint(3, 1, "Ten-10 page");
  print::AtPrint(3, 2, "second row");
  print::EJECT();
  EXPECT_EQ(errors::ErrorCode, 0);
  EXPECT_EQ(platform::PrintedBytes(), PageBytes({{1, "  Ten-10 page"}, {2, "  second row"}}));
  EXPECT_EQ(Row(1), before) << "the top row is put back";
}

TEST_F(PrintTest, WaitingMessageNamesTheStatus) {
  struct Case {
    uint8_t status;
    const char* text;
  } cases[] = {
      {kIoError, "Printer NOT selected."},
      {0xA8, "Paper OUT."},
      {kOffLine, "Not Selected or Paper Out."},
  };
  for (const Case& c : cases) {
    screen_test::StartScreen();
    print::InitPrint();
    platform::SetIdleLimitMs(100);
    platform::ScriptPrinterStatus({c.status}); // never ready, and no key
    print::AtPrint(1, 1, "x");
    // The wait gives up only when the test's key script runs dry.
    EXPECT_THROW(print::EJECT(), platform::ScriptExhausted);
    EXPECT_EQ(Row(1), (c.text + std::string(" Waiting for printer.  Press <Esc> to abort."))
                          .append(80 - std::string(c.text).size() - 44, ' '));
  }
}

TEST_F(PrintTest, EscWhileWaitingAbortsWith160) {
  platform::ScriptPrinterStatus([] { // 2 characters, then off line
    auto s = ReadyFor(2);
    s.push_back(kOffLine);
    return s;
  }());
  platform::ScriptExtended(72); // keys other than Esc are consumed and ignored
  platform::ScriptKeys("x\x1b");
  print::AtPrint(1, 1, "abcdef");
  print::EJECT();
  EXPECT_EQ(errors::ErrorCode, 160);
  EXPECT_EQ(errors::ErrorMessage, "Program Aborted by User due to Printer Error.");
  // The rest of the page is dropped, and so is a later page while the
  // abort stands.
  EXPECT_EQ(platform::PrintedBytes(), "ab");
  platform::ScriptPrinterStatus({kReadyStatus});
  print::AtPrint(1, 1, "later");
  print::EJECT();
  EXPECT_EQ(platform::PrintedBytes(), "ab");
  EXPECT_EQ(platform::ScriptedKeysLeft(), 0u);
}

TEST_F(PrintTest, EscWhileWaitingEndsTheProgramUnderHalt) {
  errors::HaltOnError = true;
  platform::ScriptPrinterStatus({kOffLine});
  platform::ScriptKeys("\x1b");
  print::AtPrint(1, 1, "x");
  try {
    print::EJECT();
    FAIL() << "no halt";
  } catch (const platform::HaltException& h) {
    EXPECT_EQ(h.code, 160);
  }
}

TEST_F(PrintTest, BareFormFeedAbortRetryIgnore) {
  constexpr uint8_t kBad = 0x18; // selected with an I/O error
  struct Case {
    const char* name;
    std::vector<uint8_t> statuses;
    std::string keys;
    std::string printed;
    uint16_t error;
  } cases[] = {
      {"ignore", {kBad, kReadyStatus}, "i", "", 0},
      {"retry then sent", {kBad, kReadyStatus}, "r", "\f", 0},
      {"retry, other key retries", {kBad, kBad, kReadyStatus}, "rx", "\f", 0},
      {"other key first returns", {kBad, kReadyStatus}, "x", "", 0},
      {"abort", {kBad}, "A", "", kBad},
      {"paper out then abort", {0xB0}, "a", "", 0xB0},
  };
  for (const Case& c : cases) {
    screen_test::StartScreen();
    print::InitPrint();
    const std::string before = Row(1);
    size_t bells = platform::BellsRung();
    platform::ScriptPrinterStatus(c.statuses);
    platform::ScriptKeys(c.keys);
    print::EJECT();
    EXPECT_EQ(platform::PrintedBytes(), c.printed) << c.name;
    EXPECT_EQ(errors::ErrorCode, c.error) << c.name;
    if (c.error) {
      EXPECT_EQ(errors::ErrorMessage, "[EJECT]") << c.name;
    }
    EXPECT_EQ(platform::BellsRung() - bells, c.keys.size()) << c.name;
    EXPECT_EQ(Row(1), before) << c.name;
    EXPECT_EQ(platform::ScriptedKeysLeft(), 0u) << c.name;
  }
  // The question itself, while it waits for its key.
  screen_test::StartScreen();
  print::InitPrint();
  platform::SetIdleLimitMs(100);
  platform::ScriptPrinterStatus({kBad});
  EXPECT_THROW(print::EJECT(), platform::ScriptExhausted);
  EXPECT_EQ(Row(1).substr(0, 56), "[24] Printer is not available. Abort, Retry, or Ignore? ");
}

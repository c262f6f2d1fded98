// The real parallel port: a file appended to, a command fed through a pipe.
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

#include "platform/backend.h"
#include "platform/internal.h"
#include "platform/printer.h"
#include "temp_dir.h"

using namespace platform;

namespace {
constexpr uint8_t kReady = kPrnSelected | kPrnNotBusy;

// The port as a real run uses it, with TAVO_PRINTER set to `target`.
struct RealPort {
  explicit RealPort(const std::string& target) {
    StartHeadless();
    detail::backend = detail::Backend::None;
    setenv("TAVO_PRINTER", target.c_str(), 1);
    OpenPrinterPort();
  }
  ~RealPort() {
    ClosePrinterPort();
    unsetenv("TAVO_PRINTER");
    StartHeadless();
  }
  static uint8_t Send(const std::string& s) { return WritePrinterPort(s.data(), s.size()).status; }
};
} // namespace

TEST(PrinterPort, FileIsAppendedTo) {
  TempDir t;
  t.Write("LPT1.PRN", "before\r\n");
  {
    RealPort port(t / "lpt1.prn"); // found ignoring case
    EXPECT_EQ(PrinterPortStatus(), kReady);
    EXPECT_EQ(port.Send("page\r\n\f"), kReady);
    EXPECT_EQ(port.Send("tail"), kReady);
  }
  EXPECT_EQ(t.Read("LPT1.PRN"), "before\r\npage\r\n\ftail");
}

TEST(PrinterPort, CommandGetsTheBytes) {
  TempDir t;
  {
    RealPort port("|cat > '" + (t / "out") + "'");
    EXPECT_EQ(port.Send("\x80\xB3 line\r\n\f"), kReady);
  } // closing waits for the command
  EXPECT_EQ(t.Read("out"), "\x80\xB3 line\r\n\f");
}

TEST(PrinterPort, FailuresShowInTheStatus) {
  TempDir t;
  {
    RealPort port(t / "no/such/dir/prn");
    uint8_t st = PrinterPortStatus();
    EXPECT_EQ(st & kPrnSelected, 0) << "a port that cannot be opened is not selected";
    EXPECT_EQ(port.Send("x"), st);
    // the port comes on line
    std::filesystem::create_directories(t / "no/such/dir");
    EXPECT_EQ(PrinterPortStatus(), kReady);
    EXPECT_EQ(port.Send("y"), kReady);
  }
  EXPECT_EQ(t.Read("no/such/dir/prn"), "y");
  {
    RealPort port("|true"); // takes nothing: writes fail
    uint8_t st = kReady;
    const std::string block(4096, 'x');
    for (int i = 0; i < 1000 && st == kReady; ++i) st = port.Send(block);
    EXPECT_EQ(st & kPrnIoError, kPrnIoError);
    EXPECT_EQ(PrinterPortStatus() & kPrnIoError, kPrnIoError);
    EXPECT_EQ(PrinterPortError(), "Broken pipe");
  }
}

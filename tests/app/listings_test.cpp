// Submit and Print over the real engines and the real printer port: a
// contact is marked submitted only once its line was written.
#include <cerrno>
#include <unistd.h>
#include <vector>

#include "log_fixture.h"
#include "platform/internal.h"
#include "print/print.h"
#include "support/files.h"

namespace {

// A device that takes `room` bytes and then refuses every write (ENOSPC).
struct DeviceWithRoom {
  static inline size_t room = 0;
  static ssize_t Write(int fd, const void* bytes, size_t n) {
    if (room == 0) {
      errno = ENOSPC;
      return -1;
    }
    size_t k = n < room ? n : room;
    ssize_t w = ::write(fd, bytes, k);
    if (w > 0) room -= size_t(w);
    return w;
  }
  explicit DeviceWithRoom(size_t bytes) {
    room = bytes;
    platform::detail::PrinterPortWriteCall = Write;
  }
  ~DeviceWithRoom() { platform::detail::PrinterPortWriteCall = ::write; }
};

// Submit, marking, and Esc at the waiting message: the program ends with 160.
void SubmitMarkingThenEsc() {
  platform::ScriptKeys("q9zz\ry\x1b");
  try {
    app::SubmitList();
    ADD_FAILURE() << "the listing ended without the printer error";
  } catch (const platform::HaltException& h) {
    EXPECT_EQ(h.code, 160);
  }
}

} // namespace

TEST_F(LogCommandsTest, SubmitToAFullDeviceMarksNothing) {
  AddContacts(60);
  PrintTo("/dev/full");
  SubmitMarkingThenEsc();
  EXPECT_EQ(SubmittedFlags(), std::string(60, 'N'));
}

// The printer takes the first page head and 12 contact lines whole, then a
// part of the 13th: exactly those 12 are marked.
TEST_F(LogCommandsTest, SubmitCutOffByThePrinterMarksOnlyTheLinesWritten) {
  AddContacts(60);
  const std::string out = log_.dir + "/LPT1.PRN";
  PrintTo(out);
  std::string expectedHead;
  {
    // The bytes up to the end of row 19 (the 12th contact), from a listing
    // printed to a file that takes everything.
    platform::ScriptKeys("q9zz\rn");
    app::SubmitList();
    std::string all = testsupport::ReadFile(out);
    size_t pos = 0;
    for (int row = 1; row <= 19; ++row) pos = all.find("\r\n", pos) + 2;
    expectedHead = all.substr(0, pos);
    std::filesystem::remove(out);
  }
  DeviceWithRoom room(expectedHead.size() + 30);
  SubmitMarkingThenEsc();
  EXPECT_EQ(testsupport::ReadFile(out).substr(0, expectedHead.size()), expectedHead);
  EXPECT_EQ(SubmittedFlags(), std::string(12, 'Y') + std::string(48, 'N'));
}

// With a printer that takes everything, every listed contact is marked, and
// the listing leaves the log on its first record.
TEST_F(LogCommandsTest, SubmitMarksEveryPrintedContact) {
  AddContacts(55);
  PrintTo(log_.dir + "/LPT1.PRN");
  platform::ScriptKeys("q9zz\ry");
  app::SubmitList();
  EXPECT_EQ(errors::ErrorCode, 0);
  EXPECT_EQ(table::RecNo(), 1);
  EXPECT_EQ(SubmittedFlags(), std::string(55, 'Y'));
  std::string printed = testsupport::ReadFile(log_.dir + "/LPT1.PRN");
  EXPECT_NE(printed.find("1      K1"), std::string::npos);
  EXPECT_NE(printed.find("55     K55"), std::string::npos);
  EXPECT_NE(printed.find(" Number of new numbers submitted:     55"), std::string::npos);
}

TEST_F(LogCommandsTest, PrintToAFullDeviceWaitsAndEscGives160) {
  AddContacts(3);
  PrintTo("/dev/full");
  platform::ScriptKeys("q9zz\r\x1b");
  try {
    app::PrintLog();
    ADD_FAILURE() << "the listing ended without the printer error";
  } catch (const platform::HaltException& h) {
    EXPECT_EQ(h.code, 160);
  }
}

// A long listing shows how far it is on the message row (records done of
// all), at most every 100 ms, and gives the row back at its end.
TEST_F(LogCommandsTest, ListingsShowTheirProgressOnTheMessageRow) {
  AddContacts(120);
  PrintTo(log_.dir + "/LPT1.PRN");
  const std::string before = Row(1);
  std::vector<std::string> seen;
  print::RowPrinted = [&](int row) {
    if (row == 1) seen.push_back(Row(1));
    platform::AdvanceClockMs(40); // time passes while the printer works
  };
  platform::ScriptKeys("q9zz\r");
  app::PrintLog();
  print::RowPrinted = nullptr;
  // Time passes only while a page is sent: the first record is shown at
  // once, then the row waits for 100 ms to have gone by.
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0], " Printing 1 of 120");
  EXPECT_EQ(seen[1], " Printing 51 of 120");
  EXPECT_EQ(seen[2], " Printing 101 of 120");
  EXPECT_EQ(Row(1), before);
}

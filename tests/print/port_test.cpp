// The printer layer over the real port: a command fed through a pipe, a
// command that ends before it has taken everything, a full device, a disk
// freed while waiting, a rotated printer file and a file-size limit.
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <functional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "platform/internal.h"

#include "print_fixture.h"
#include "support/files.h"

using namespace print_test;

namespace {

class RealPortTest : public PrintTest {
protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("tavo-print-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
            "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    PrintTest::SetUp();
  }
  void Use(const std::string& target) {
    setenv("TAVO_PRINTER", target.c_str(), 1);
    platform::UseRealPrinterPort(true);
    print::InitPrint();
  }
  void TearDown() override {
    platform::UseRealPrinterPort(false);
    unsetenv("TAVO_PRINTER");
    std::filesystem::remove_all(dir_);
    PrintTest::TearDown();
  }
  std::filesystem::path dir_;
};

} // namespace

TEST_F(RealPortTest, CommandGetsThePagesAndTheFormFeed) {
  Use("|cat >'" + (dir_ / "out").string() + "'");
  print::AtPrint(3, 1, "\xB3 page one");
  print::EJECT();
  print::EJECT();
  print::AtPrint(1, 2, "page two");
  print::EJECT();
  platform::UseRealPrinterPort(false); // closes the port, waiting for the command
  EXPECT_EQ(errors::ErrorCode, 0);
  EXPECT_EQ(testsupport::ReadFile(dir_ / "out"),
            PageBytes({{1, "  \xB3 page one"}}) + "\f" + PageBytes({{2, "page two"}}));
}

TEST_F(RealPortTest, CommandEndingEarlyIsAPrinterError) {
  // head takes 100 bytes and ends; what follows meets a closed pipe, which
  // must be a printer error and not a signal that ends the program.
  Use("|head -c 100 >'" + (dir_ / "out").string() + "'");
  platform::ScriptKeys("\x1b"); // the operator gives up at the waiting message
  int pages = 0;
  while (errors::ErrorCode == 0 && pages < 1000) {
    for (int r = 1; r <= 66; ++r) print::AtPrint(1, r, std::string(80, char('A' + r % 26)));
    print::EJECT();
    ++pages;
  }
  EXPECT_EQ(errors::ErrorCode, 160);
  EXPECT_LT(pages, 1000);
  EXPECT_EQ(platform::ScriptedKeysLeft(), 0u);
  platform::UseRealPrinterPort(false);
  EXPECT_EQ(testsupport::ReadFile(dir_ / "out"),
            std::string(80, 'B') + "\r\n" + std::string(18, 'C'));
}

namespace {

std::string Waiting(const std::string& what) {
  std::string row = what + " Waiting for printer.  Press <Esc> to abort.";
  return row + std::string(80 - row.size(), ' ');
}

// A device that refuses the writes from the `failFrom`th on (counting from
// 1), `failures` times, with `err`; before and after, it is the real write.
struct FailingDevice {
  static inline int calls = 0, failFrom = 0, failures = 0, err = ENOSPC;
  static inline std::function<void()> onFailure;
  static ssize_t Write(int fd, const void* bytes, size_t n) {
    ++calls;
    if (calls >= failFrom && failures > 0) {
      --failures;
      if (onFailure) onFailure();
      errno = err;
      return -1;
    }
    return ::write(fd, bytes, n);
  }
  explicit FailingDevice(int from, int count, int e = ENOSPC) {
    calls = 0;
    failFrom = from;
    failures = count;
    err = e;
    onFailure = nullptr;
    platform::detail::PrinterPortWriteCall = Write;
  }
  ~FailingDevice() { platform::detail::PrinterPortWriteCall = ::write; }
};

void PrintRows(int from, int to) {
  for (int r = from; r <= to; ++r) print::AtPrint(1, r, "row " + std::to_string(r));
}

std::map<int, std::string> Rows(int from, int to) {
  std::map<int, std::string> m;
  for (int r = from; r <= to; ++r) m[r] = "row " + std::to_string(r);
  return m;
}

} // namespace

// A full device is not ready at once: nothing counts as printed, the waiting
// row says why, and Esc gives 160.
TEST_F(RealPortTest, AFullDeviceIsNotReadyAtOnceAndEscGives160) {
  Use("/dev/full");
  platform::SetIdleLimitMs(100);
  PrintRows(1, 3);
  EXPECT_THROW(print::EJECT(), platform::ScriptExhausted);
  EXPECT_EQ(screen_test::Row(1), Waiting("Printer: No space left on device."));

  print::InitPrint();
  platform::ScriptKeys("\x1b");
  PrintRows(1, 3);
  print::EJECT();
  EXPECT_EQ(errors::ErrorCode, 160);
  EXPECT_EQ(errors::ErrorMessage, "Program Aborted by User due to Printer Error.");
  EXPECT_EQ(platform::ScriptedKeysLeft(), 0u);
  // A bare form feed that the device refuses asks Abort, Retry or Ignore.
  errors::ErrorCode = 0;
  platform::ScriptKeys("i");
  print::EJECT();
  EXPECT_EQ(errors::ErrorCode, 0);
  EXPECT_EQ(platform::ScriptedKeysLeft(), 0u);
}

// A disk that is freed while the waiting row shows: the write is tried again
// (the file opened afresh) and the listing goes on by itself; every byte
// reaches the file once, and the rows the printer took are told in order.
TEST_F(RealPortTest, APrinterThatComesBackIsUsedAgain) {
  const std::string out = (dir_ / "LPT1.PRN").string();
  Use(out);
  FailingDevice full(2, 40); // the second write and 39 retries fail
  std::vector<int> rows;
  print::RowPrinted = [&](int row) { rows.push_back(row); };
  std::string shown;
  FailingDevice::onFailure = [&] {
    if (FailingDevice::failures == 20) shown = screen_test::Row(1);
    // the file is rotated while the printer waits: the rest goes to a new one
    if (FailingDevice::failures == 10) std::filesystem::rename(out, out + ".1");
  };
  const std::string before = screen_test::Row(1);
  PrintRows(1, 66);
  print::EJECT();
  print::RowPrinted = nullptr;
  EXPECT_EQ(errors::ErrorCode, 0);
  EXPECT_EQ(shown, Waiting("Printer: No space left on device."));
  EXPECT_EQ(screen_test::Row(1), before) << "the top row is put back";
  print::EndListing();
  EXPECT_EQ(testsupport::ReadFile(out + ".1") + testsupport::ReadFile(out), PageBytes(Rows(1, 66)));
  EXPECT_EQ(testsupport::ReadFile(out + ".1").size(), print::kChannelSize)
      << "only the first write reached the rotated file";
  std::vector<int> all(66);
  for (int i = 0; i < 66; ++i) all[size_t(i)] = i + 1;
  EXPECT_EQ(rows, all);
}

// Each listing opens the port afresh: a printer file rotated (or deleted)
// between two listings gets the second listing in a new file.
TEST_F(RealPortTest, EachListingOpensThePortAfresh) {
  const std::string out = (dir_ / "LPT1.PRN").string();
  Use(out);
  PrintRows(1, 1);
  print::EJECT();
  print::EndListing();
  std::filesystem::rename(out, out + ".old");
  PrintRows(2, 2);
  print::EJECT();
  print::EndListing();
  EXPECT_EQ(testsupport::ReadFile(out + ".old"), PageBytes(Rows(1, 1)));
  EXPECT_EQ(testsupport::ReadFile(out), PageBytes(Rows(2, 2)));
  // Deleted between listings: created again.
  std::filesystem::remove(out);
  PrintRows(3, 3);
  print::EJECT();
  print::EndListing();
  EXPECT_EQ(testsupport::ReadFile(out), PageBytes(Rows(3, 3)));
}

// A printer file past the file-size limit (ulimit -f) is a printer error,
// not the end of the program by SIGXFSZ. Run in a child, whose limit and
// signals are its own.
TEST_F(RealPortTest, AFileSizeLimitIsAPrinterErrorNotTheEnd) {
  const std::string out = (dir_ / "LPT1.PRN").string();
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::signal(SIGXFSZ, SIG_DFL);
    struct rlimit lim {};
    ::getrlimit(RLIMIT_FSIZE, &lim);
    lim.rlim_cur = 1000;
    if (::setrlimit(RLIMIT_FSIZE, &lim) != 0) ::_exit(3);
    Use(out);
    platform::ScriptKeys("\x1b");
    for (int r = 1; r <= 66; ++r) print::AtPrint(1, r, std::string(70, 'x')); // 4,752 bytes
    try {
      print::EJECT();
    } catch (...) {
      ::_exit(4);
    }
    ::_exit(errors::ErrorCode == 160 ? 0 : 5);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_FALSE(WIFSIGNALED(status)) << "ended by signal " << WTERMSIG(status);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(std::filesystem::file_size(out), 1000u);
}

// The reason shows while waiting on a file past its limit.
TEST_F(RealPortTest, TheWaitingRowNamesTheSystemsReason) {
  Use((dir_ / "LPT1.PRN").string());
  FailingDevice tooLarge(1, 1000000, EFBIG);
  platform::SetIdleLimitMs(100);
  PrintRows(1, 1);
  EXPECT_THROW(print::EJECT(), platform::ScriptExhausted);
  EXPECT_EQ(screen_test::Row(1), Waiting("Printer: File too large."));
}

// The printer layer over the real port: a command fed through a pipe, and a
// command that ends before it has taken everything.
#include <filesystem>
#include <vector>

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

// The wait for a log that another Tavo writes: the line on the top row, Esc
// gives up, the row comes back.
#include <filesystem>
#include <gtest/gtest.h>

#include "log/lock.h"
#include "platform/backend.h"
#include "platform/display.h"
#include "platform/keyboard.h"

namespace {
std::string rowAtEsc;
uint8_t attrAtEsc = 0;
bool Capture(const platform::KeyEvent&) {
  rowAtEsc = platform::RowText(0);
  attrAtEsc = platform::AttrAt(70, 0);
  return false;
}
} // namespace

TEST(LogLock, WaitShowsTheLineAndEscGivesUp) {
  platform::StartHeadless();
  const std::string path =
      (std::filesystem::temp_directory_path() / ("tavo-lock-" + std::to_string(::getpid())))
          .string();
  platform::File a, b;
  ASSERT_EQ(platform::FileCreate(path, a), 0);
  ASSERT_EQ(platform::FileLock(a, true), 0);
  ASSERT_EQ(platform::FileOpen(path, b), 0);
  ASSERT_EQ(platform::FileLock(b, true), 5);
  const std::string before = platform::RowText(0);
  platform::SetKeyFilter(Capture);
  platform::ScriptPause(1000);
  platform::ScriptKeys("\x1b");
  EXPECT_FALSE(logbook::WaitForLogLock(b));
  platform::SetKeyFilter(nullptr);
  EXPECT_EQ(rowAtEsc.substr(0, 62), logbook::kLogInUse);
  EXPECT_EQ(attrAtEsc, 0x70);
  EXPECT_EQ(platform::RowText(0), before);
  // once the other one has closed, the wait ends by itself
  platform::FileClose(a);
  EXPECT_TRUE(logbook::WaitForLogLock(b));
  platform::FileClose(b);
  std::filesystem::remove(path);
}

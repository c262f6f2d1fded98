/*
 * Tests the errors helpers that trim blanks, find a character and add a file extension, and the
 * two keyboard calls, which here read keys queued through the platform backend.
 */
#include "errors/errors.h"

#include "platform/backend.h"

#include <gtest/gtest.h>

namespace {

TEST(TextHelpers, TrimRightAndLastPos) {
  EXPECT_EQ(errors::TrimRight("AB C   "), "AB C");
  EXPECT_EQ(errors::TrimRight("  "), "");
  EXPECT_EQ(errors::TrimRight(""), "");
  EXPECT_EQ(errors::TrimRight(" x\t"), " x\t"); // blanks only
  // Positions count from 1, which leaves 0 free for "not found".
  EXPECT_EQ(errors::LastPos('.', "a.b.c"), 4);
  EXPECT_EQ(errors::LastPos('.', ".abc"), 1);
  EXPECT_EQ(errors::LastPos('/', "abc"), 0);
  EXPECT_EQ(errors::LastPos('/', ""), 0);
}

// A dot counts only after the last slash: dir.d/file still gets DBT, while name. keeps its bare
// dot. Extensions are cut to three characters.
TEST(TextHelpers, DefaultExtension) {
  struct {
    const char* name;
    const char* ext;
    const char* result;
  } cases[] = {
      {"tavo", "IND", "tavo.IND"},
      {"tavo.ind", "IND", "tavo.ind"},
      {"TAVO.DBF", "DBT", "TAVO.DBF"},
      {"name.", "IND", "name."},
      {"~/.local/share/tavo/tavc", "IND", "~/.local/share/tavo/tavc.IND"},
      {"~/.local/share/tavo/tavc.ind", "IND", "~/.local/share/tavo/tavc.ind"},
      {"dir.d/file", "DBT", "dir.d/file.DBT"},
      {"dir/", "IND", "dir/.IND"},
      {"a", "LONGER", "a.LON"},
      {"", "IND", ".IND"},
      // A backslash is an ordinary character of a Linux name.
      {"a.b\\c", "IND", "a.b\\c"},
  };
  for (auto& c : cases) EXPECT_EQ(errors::DefaultExtension(c.name, c.ext), c.result) << c.name;
  // 253 characters plus ".IND" would make 257; the result is cut to 255.
  EXPECT_EQ(errors::DefaultExtension(std::string(253, 'n'), "IND").size(), 255u);
}

TEST(TextHelpers, KeyWaitingAndWaitKey) {
  platform::StartHeadless();
  platform::SetIdleLimitMs(1000);
  EXPECT_FALSE(errors::KeyWaiting());
  platform::ScriptKeys("x");
  platform::ScriptExtended(72);
  EXPECT_TRUE(errors::KeyWaiting());
  EXPECT_EQ(errors::WaitKey(), 'x');
  EXPECT_EQ(errors::WaitKey(), 0); // an extended key: 0, then its scan code
  EXPECT_EQ(errors::WaitKey(), 72);
  EXPECT_FALSE(errors::KeyWaiting());
  // With no key left, waiting must end in ScriptExhausted, not hang the test.
  EXPECT_THROW(errors::WaitKey(), platform::ScriptExhausted);
}

} // namespace

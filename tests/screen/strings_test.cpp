/*
 * Checks the string helpers on single bytes and on counted strings, whose length stops at 255,
 * then the file lookup and the key pause. Case mapping is compared with tables over the byte
 * range, and the sharp s rule depends on the global errors::Country, which its test sets before
 * each call. The file test works in its own temporary directory, and the pause test feeds scripted
 * keys and reads the screen back.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "fixture.h"
#include "platform/keyboard.h"
#include "screen/strings.h"

using screen_test::ScreenTest;

namespace {

class StringTest : public ScreenTest {};

} // namespace

TEST_F(StringTest, UpCaseCharMapsLettersAndTheEightPairsOnly) {
  // The two tables pair up by index: lower[i] and upper[i] are one letter, so an entry added to
  // one needs its partner at the same place in the other and a higher loop limit.
  const uint8_t lower[] = {0x81, 0x82, 0x84, 0x86, 0x87, 0x91, 0x94, 0xA4};
  const uint8_t upper[] = {0x9A, 0x90, 0x8E, 0x8F, 0x80, 0x92, 0x99, 0xA5};
  for (int c = 0; c < 256; ++c) {
    uint8_t expect = uint8_t(c);
    if (c >= 'a' && c <= 'z') expect = uint8_t(c - 32);
    for (int i = 0; i < 8; ++i)
      if (c == lower[i]) expect = upper[i];
    EXPECT_EQ(screen::UpCaseChar(uint8_t(c)), expect) << c;
  }
  // LowerCase is the exact reverse on the upper halves of the pairs.
  std::string s;
  // Starts at 1, so the byte c sits at index c - 1 below.
  for (int c = 1; c < 256; ++c) s += char(c);
  std::string low = s;
  screen::LowerCase(low);
  for (int c = 1; c < 256; ++c) {
    uint8_t got = uint8_t(low[size_t(c - 1)]);
    uint8_t expect = uint8_t(c);
    if (c >= 'A' && c <= 'Z') expect = uint8_t(c + 32);
    for (int i = 0; i < 8; ++i)
      if (c == upper[i]) expect = lower[i];
    EXPECT_EQ(got, expect) << c;
  }
}

TEST_F(StringTest, UpperCaseSharpSOnlyForCountryFive) {
  // The literals are split because a hex escape takes every hex digit that follows: \xE1e would be
  // read as one number too big for a char.
  const std::string word = "gro\xE1"
                           "e stra\xE1"
                           "e";
  for (uint8_t country = 0; country <= 7; ++country) {
    errors::Country = country;
    EXPECT_EQ(screen::UpperCase(word), country == 5 ? "GROSSE STRASSE"
                                                    : "GRO\xE1"
                                                      "E STRA\xE1"
                                                      "E")
        << int(country);
  }
  // The loop ended with country 7, so the expanding country has to be set again. 200 letters would
  // become 400.
  errors::Country = 5;
  // The expansion never makes a counted string longer than 255.
  EXPECT_EQ(screen::UpperCase(std::string(200, char(0xE1))).size(), 255u);
  EXPECT_EQ(screen::UpperCase("m\x84rz \x81"), "M\x8ERZ \x9A");
}

TEST_F(StringTest, TrimAndFill) {
  EXPECT_EQ(screen::TrimLeft("  a b  "), "a b  ");
  EXPECT_EQ(screen::TrimRight("  a b  "), "  a b");
  EXPECT_EQ(screen::TrimLeft("    "), "");
  EXPECT_EQ(screen::TrimRight(""), "");
  EXPECT_EQ(screen::Spaces(3), "   ");
  EXPECT_EQ(screen::Spaces(0), "");
  // A negative count gives an empty string, and one above 255 is cut to 255.
  EXPECT_EQ(screen::Spaces(-5), "");
  EXPECT_EQ(screen::Spaces(300).size(), 255u);
  EXPECT_EQ(screen::Replicate('\xC4', 4), "\xC4\xC4\xC4\xC4");
  EXPECT_EQ(screen::Replicate('x', -1), "");
}

TEST_F(StringTest, CountAndNthPosition) {
  // Positions count from 1 and the separators stand at 2, 4, 5 and 7. Zero means not found, also
  // for n = 0.
  const std::string s = "a;b;;c;";
  EXPECT_EQ(screen::CountChar(';', s), 4);
  EXPECT_EQ(screen::CountChar('z', s), 0);
  EXPECT_EQ(screen::NthPos(1, ';', s), 2);
  EXPECT_EQ(screen::NthPos(3, ';', s), 5);
  EXPECT_EQ(screen::NthPos(4, ';', s), 7);
  EXPECT_EQ(screen::NthPos(5, ';', s), 0);
  EXPECT_EQ(screen::NthPos(0, ';', s), 0);
  EXPECT_EQ(screen::NthPos(1, ';', ""), 0);
}

TEST_F(StringTest, FileExistsFindsFilesButNotDirectories) {
  namespace fs = std::filesystem;
  // The process id keeps test processes running at the same time out of each other's files.
  fs::path dir = fs::temp_directory_path() / ("tavo_screen_fe_" + std::to_string(::getpid()));
  fs::create_directories(dir / "sub");
  // The unnamed stream closes at the end of the statement, so the file is complete before the
  // lookups.
  std::ofstream(dir / "LOG.DBF") << "x";
  std::ofstream(dir / ".tavo.cfg") << "x";
  EXPECT_TRUE(screen::FileExists((dir / "LOG.DBF").string()));
  EXPECT_TRUE(screen::FileExists((dir / "log.dbf").string()));   // names ignore case
  EXPECT_TRUE(screen::FileExists((dir / ".tavo.cfg").string())); // hidden
  EXPECT_TRUE(screen::FileExists((dir / "*.DBF").string()));
  EXPECT_FALSE(screen::FileExists((dir / "MISSING.DBF").string()));
  EXPECT_FALSE(screen::FileExists((dir / "sub").string()));
  EXPECT_FALSE(screen::FileExists(""));
  fs::remove_all(dir);
}

TEST_F(StringTest, PauseKeyTakesOneWholeKeyAndDropsTheRest) {
  platform::ScriptExtended(59); // F1: both bytes read
  platform::ScriptKeys("xyz");
  screen::PauseKey("Press a key");
  EXPECT_EQ(screen_test::Text(1, 1, 11), "Press a key");
  // Neither the second byte of F1 nor the typed-ahead xyz may be left to answer a later prompt.
  EXPECT_FALSE(platform::KeyPressed());
}

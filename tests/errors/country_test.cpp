/*
 * Checks how a country setting is found and stored. The locale variables give a DOS country
 * number, the COUNTRY variable may override it, and the result is a small setting number that
 * InitErrorsAndCountry writes to both Country and DateFormat. The first test passes its input as
 * arguments, while the others change the environment of the process and so run under a fixture
 * that saves and restores it.
 */
#include "errors/errors.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>

namespace {

// The rows behave as if blanks were dropped and the first three characters then read as a number:
// "044,437" gives 44 and so 2, while "44,437" gives "44," and so 0. A value that cannot be read
// yields 0 and does not fall back to the DOS number. An empty variable does fall back, as 49 with
// "" gives 5.
TEST(Country, CountryVariableOverridesDos) {
  struct {
    int dos;
    const char* env; // nullptr: not set
    uint8_t setting;
  } cases[] = {
      {1, "049", 5},    {1, "49", 5},     {1, "33", 4},     {1, "034", 6},     {1, "39", 3},
      {1, "044", 2},    {1, "1", 0},      {49, "1", 0},     {1, "044,437", 2}, {1, "44,437", 0},
      {49, "   ", 0},   {49, "000", 0},   {49, "0", 0},     {1, " 0 4 4 ", 2}, {1, "0049", 0},
      {1, "4900", 0},   {1, "abc", 0},    {49, "4x", 0},    {1, "-49", 0},     {49, "", 5},
      {49, nullptr, 5}, {44, nullptr, 2}, {1, nullptr, 0},  {0, nullptr, 0},   {33, nullptr, 4},
      {39, nullptr, 3}, {34, nullptr, 6}, {31, nullptr, 0},
  };
  for (auto& c : cases) {
    EXPECT_EQ(errors::CountrySetting(c.dos, c.env ? c.env : "", c.env != nullptr), c.setting)
        << "dos " << c.dos << " COUNTRY=" << (c.env ? c.env : "(unset)");
  }
}

class LocaleEnv : public ::testing::Test {
protected:
  void SetUp() override {
    for (const char* n : kNames) {
      const char* v = std::getenv(n);
      // The flag tells a variable that was unset from one that was empty, so TearDown can restore
      // either state. The value is copied before unsetenv, which may invalidate the pointer from
      // getenv.
      saved_[n] = v ? std::make_pair(true, std::string(v)) : std::make_pair(false, std::string());
      unsetenv(n);
    }
  }
  void TearDown() override {
    for (auto& [n, v] : saved_) {
      if (v.first)
        setenv(n.c_str(), v.second.c_str(), 1);
      else
        unsetenv(n.c_str());
    }
  }
  static constexpr const char* kNames[] = {"LC_ALL", "LC_TIME", "LANG", "COUNTRY"};
  std::map<std::string, std::pair<bool, std::string>> saved_;
};

// LC_ALL goes before LC_TIME and LC_TIME before LANG, and an empty one is passed over. The
// territory decides, not the language: ca_ES gives 34, and fr_CA gives 1 although fr_FR gives 33.
TEST_F(LocaleEnv, DosCountryFromTheLocaleTerritory) {
  struct {
    const char* lcAll;
    const char* lcTime;
    const char* lang;
    int country;
  } cases[] = {
      {nullptr, nullptr, nullptr, 1},
      {nullptr, nullptr, "C", 1},
      {nullptr, nullptr, "C.UTF-8", 1},
      {nullptr, nullptr, "fr_FR.UTF-8", 33},
      {nullptr, nullptr, "ca_ES.UTF-8", 34},
      {nullptr, nullptr, "it_IT", 39},
      {nullptr, nullptr, "en_GB.ISO-8859-1", 44},
      {nullptr, nullptr, "de_DE@euro", 49},
      {nullptr, nullptr, "fr_CA.UTF-8", 1},
      {nullptr, nullptr, "en_US.UTF-8", 1},
      {nullptr, "de_DE.UTF-8", "en_US.UTF-8", 49},
      {"it_IT.UTF-8", "de_DE.UTF-8", "en_GB.UTF-8", 39},
      {"", "en_GB.UTF-8", "de_DE.UTF-8", 44},
  };
  for (auto& c : cases) {
    // Each variable is either set or removed, so no value from the row before can take precedence
    // in this one.
    for (auto [name, value] : {std::pair{"LC_ALL", c.lcAll}, std::pair{"LC_TIME", c.lcTime},
                               std::pair{"LANG", c.lang}}) {
      if (value)
        setenv(name, value, 1);
      else
        unsetenv(name);
    }
    EXPECT_EQ(errors::DosCountryFromLocale(), c.country)
        << (c.lcAll ? c.lcAll : "-") << " " << (c.lcTime ? c.lcTime : "-") << " "
        << (c.lang ? c.lang : "-");
  }
}

TEST_F(LocaleEnv, InitStoresTheSettingInCountryAndDateFormat) {
  struct {
    const char* lang;
    const char* country;
    uint8_t setting;
  } cases[] = {
      {"de_DE.UTF-8", nullptr, 5}, {"fr_FR.UTF-8", nullptr, 4}, {"en_US.UTF-8", "049", 5},
      {"de_DE.UTF-8", "   ", 0},   {"de_DE.UTF-8", "1", 0},     {"en_US.UTF-8", "044,437", 2},
  };
  for (auto& c : cases) {
    setenv("LANG", c.lang, 1);
    if (c.country)
      setenv("COUNTRY", c.country, 1);
    else
      unsetenv("COUNTRY");
    // 99 is not an expected setting in any row, so a variable that was left unwritten would show
    // up.
    errors::Country = errors::DateFormat = 99;
    errors::InitErrorsAndCountry();
    EXPECT_EQ(errors::Country, c.setting) << c.lang;
    EXPECT_EQ(errors::DateFormat, c.setting) << c.lang;
  }
}

} // namespace

// The mode table: what each ADIF MODE / SUBMODE pair is stored as, and what
// each stored value is written as.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "adif/modes.h"

namespace {

TEST(AdifModes, StoredValueOfPairs) {
  struct Case {
    const char* mode;
    const char* submode;
    const char* stored;
  };
  const Case cases[] = {
      {"FT8", "", "FT8"},
      {"MFSK", "FT4", "FT4"},    // a submode that fits wins
      {"mfsk", " ft4 ", "FT4"},  // any case, blanks around
      {"MFSK", "MFSK16", "MFS"}, // a submode without a value: its mode
      {"MFSK", "", "MFS"},
      {"SSB", "USB", "USB"},
      {"SSB", "", "SSB"},
      {"CW", "PCW", "PCW"},
      {"PSK", "PSK31", "PSK"},
      {"JT65", "JT65B", "JT6"},
      {"JT6M", "", "J6M"},
      {"RTTY", "", "RTT"},
      {"RTTY", "ASCI", "RTT"},
      {"DIGITALVOICE", "C4FM", "C4F"},
      {"DIGITALVOICE", "", "DIG"},
      {"DIGITALVOICE", "DMR", "DMR"},
      {"SSB", "FT4", "SSB"}, // a submode of another mode is ignored
      {"USB", "", "USB"},    // old files: a submode written as MODE
      {"PSK31", "", "PSK"},
      {"C4FM", "", "C4F"},
      {"", "FT4", "FT4"},
      {"", "", ""},
      {"DATA", "", ""},
      {"DATA", "FT4", ""},
      {"", "NOSUCH", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(adif::StoredModeFor(c.mode, c.submode), c.stored) << c.mode << " / " << c.submode;
}

TEST(AdifModes, StoredValuesWriteAsAdifPairs) {
  struct Case {
    const char* stored;
    const char* mode;
    const char* submode;
  };
  const Case cases[] = {
      {"FT4", "MFSK", "FT4"}, {"RTT", "RTTY", ""},         {"C4F", "DIGITALVOICE", "C4FM"},
      {"MFS", "MFSK", ""},    {"DIG", "DIGITALVOICE", ""}, {"usb", "SSB", "USB"},
      {" CW", "CW", ""},      {"JT6", "JT65", ""},
  };
  for (const Case& c : cases) {
    std::string_view mode, submode;
    ASSERT_TRUE(adif::AdifModeFor(c.stored, mode, submode)) << c.stored;
    EXPECT_EQ(mode, c.mode);
    EXPECT_EQ(submode, c.submode);
  }
  std::string_view mode, submode;
  for (const char* none : {"", "XYZ", "RTY", "DAT", "JT65"})
    EXPECT_FALSE(adif::AdifModeFor(none, mode, submode)) << none;
}

// Every name of the enumeration is stored as a value of at most three
// characters that is written back as that name's mode (and the submode
// itself where it has its own value), and no two names share a value.
TEST(AdifModes, EveryNameRoundTrips) {
  std::set<std::string_view> values;
  size_t modes = 0;
  for (const adif::ModeRow& r : adif::ModeTable()) {
    if (r.submode.empty()) {
      ++modes;
      EXPECT_TRUE(adif::IsAdifMode(r.mode));
    } else {
      EXPECT_TRUE(adif::IsAdifSubmode(r.mode, r.submode));
    }
    std::string_view stored = adif::StoredModeFor(r.mode, r.submode);
    ASSERT_FALSE(stored.empty()) << r.mode << " / " << r.submode;
    EXPECT_LE(stored.size(), 3u);
    std::string_view mode, submode;
    ASSERT_TRUE(adif::AdifModeFor(stored, mode, submode));
    EXPECT_EQ(mode, r.mode);
    EXPECT_EQ(submode, r.stored.empty() ? "" : r.submode);
    if (!r.stored.empty()) {
      EXPECT_TRUE(values.insert(r.stored).second) << r.stored;
    }
  }
  EXPECT_EQ(modes, 46u); // the ADIF 3.1 MODE enumeration
  EXPECT_FALSE(adif::IsAdifMode("USB"));
  EXPECT_FALSE(adif::IsAdifSubmode("SSB", "FT4"));
}

} // namespace

/*
 * Checks the conversions between what the rig reports and what the log stores, without any
 * connection: frequency to field text, band membership, mode names and the address setting. Each
 * test runs a table of inputs through one function. The RTTY check goes one step further and
 * passes the stored mode through the ADIF export, so the two modules have to agree.
 */
#include <gtest/gtest.h>

#include "adif/modes.h"
#include "rig/rig.h"

namespace {

// The field holds six characters including the point, and digits beyond them are cut, not rounded:
// 14074999 Hz gives 14.074. At 10368 MHz only the point still fits, at 241000 MHz not even that,
// and a seven-digit value gives a blank field, as do zero and negative ones.
TEST(RigFields, FrequencyTakesAsManyDecimalsAsTheFieldHolds) {
  struct Case {
    int64_t hz;
    const char* field;
  } cases[] = {
      {28'400'000, "28.400"},
      {7'074'000, "7.0740"},
      {144'300'000, "144.30"},
      {1'296'200'000, "1296.2"},
      {10'368'000'000, "10368."},
      {7'025'000, "7.0250"},
      {29'600'000, "29.600"},
      {135'700, "0.1357"},
      {14'074'999, "14.074"},
      {29'699'999, "29.699"},
      {241'000'000'000, "241000"},
      {1'000'000'000'000, ""},
      {0, ""},
      {-5, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(rig::FreqField(c.hz), c.field) << c.hz;
}

// Band edges belong to the band: 7300000 Hz is in, one hertz more is out.
TEST(RigFields, AmateurBandsOnly) {
  struct Case {
    int64_t hz;
    bool in;
  } cases[] = {
      {28'400'000, true},     {7'000'000, true}, {7'300'000, true},    {7'300'001, false},
      {27'185'000, false},    {1'810'000, true}, {100'000'000, false}, {144'300'000, true},
      {10'368'000'000, true}, {0, false},
  };
  for (const Case& c : cases) EXPECT_EQ(rig::InAmateurBand(c.hz), c.in) << c.hz;
}

TEST(RigFields, ModesAsTheLogStoresThem) {
  struct Case {
    const char *rig, *stored;
  } cases[] = {
      {"USB", "SSB"}, {"LSB", "SSB"}, {"CW", "CW"},   {"CWR", "CW"},  {"AM", "AM"},
      {"FM", "FM"},   {"WFM", "FM"},  {"PKTUSB", ""}, {"PKTLSB", ""}, {"PKTFM", ""},
      {"", ""},       {"usb", ""},    {"DSB", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(rig::ModeField(c.rig), c.stored) << c.rig;
  // RTTY goes in as the stored value that the ADIF export writes as RTTY.
  for (const char* rtty : {"RTTY", "RTTYR"}) {
    // The stored value is not spelled out here; what counts is that it exports as RTTY without a
    // submode and fits in three characters.
    const std::string stored = rig::ModeField(rtty);
    std::string_view mode, submode;
    ASSERT_TRUE(adif::AdifModeFor(stored, mode, submode)) << stored;
    EXPECT_EQ(mode, "RTTY");
    EXPECT_EQ(submode, "");
    EXPECT_LE(stored.size(), 3u);
  }
}

// The port defaults to 4532, must lie in 1 to 65535 and loses leading zeros, so 04532 is shown as
// 4532. The brackets of an IPv6 host are stripped for connecting and put back for showing.
TEST(RigAddress, Settings) {
  struct Case {
    const char* setting;
    bool ok;
    const char *host, *port, *shown;
  } cases[] = {
      {"localhost", true, "localhost", "4532", "localhost:4532"},
      {"localhost:4533", true, "localhost", "4533", "localhost:4533"},
      {"127.0.0.1:4532", true, "127.0.0.1", "4532", "127.0.0.1:4532"},
      {"[::1]:4534", true, "::1", "4534", "[::1]:4534"},
      {"[::1]", true, "::1", "4532", "[::1]:4532"},
      {"[fe80::1%eth0]:4532", true, "fe80::1%eth0", "4532", "[fe80::1%eth0]:4532"},
      {"rig.local:04532", true, "rig.local", "4532", "rig.local:4532"},
      {"::1", false, "", "", ""},
      {"[::1", false, "", "", ""},
      {"[]:4532", false, "", "", ""},
      {"[::1]4532", false, "", "", ""},
      {"localhost:", false, "", "", ""},
      {"localhost:0", false, "", "", ""},
      {"localhost:65536", false, "", "", ""},
      {"localhost:45a", false, "", "", ""},
      {":4532", false, "", "", ""},
      {"my rig:4532", false, "", "", ""},
  };
  for (const Case& c : cases) {
    rig::Address a;
    ASSERT_EQ(rig::ParseAddress(c.setting, a), c.ok) << c.setting;
    // A refused setting promises nothing about the address, so only the result is checked.
    if (!c.ok) continue;
    EXPECT_EQ(a.host, c.host) << c.setting;
    EXPECT_EQ(a.port, c.port) << c.setting;
    EXPECT_EQ(rig::ShowAddress(a), c.shown) << c.setting;
  }
}

} // namespace

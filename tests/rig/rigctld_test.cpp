// The question to the real rigctld with its dummy rig (Debian's
// libhamlib-utils, installed by scripts/install-deps.sh).
#include <gtest/gtest.h>

#include <cstdlib>

#include "rig/rig.h"
#include "support/rig_servers.h"

namespace {

// The daemon is a member, so each test gets a fresh one, started before SetUp and stopped after
// TearDown has dropped the connection to it.
struct Rigctld : ::testing::Test {
  void SetUp() override {
    rig::ResetRig();
    // A fatal failure in SetUp makes the test framework skip the test body, so no test runs
    // without a daemon.
    ASSERT_TRUE(rig.Ready()) << "rigctld did not start (is libhamlib-utils installed?)";
    setenv(rig::kSetting, ("127.0.0.1:" + std::to_string(rig.port)).c_str(), 1);
  }
  void TearDown() override {
    rig::ResetRig();
    unsetenv(rig::kSetting);
  }
  rigtest::DummyRig rig;
};

TEST_F(Rigctld, FrequencyAndModeAsTheLogStoresThem) {
  struct Case {
    // Commands in rigctl form: F sets the frequency in Hz, M the mode and its passband.
    std::vector<std::string> set;
    const char* freq;
    std::string mode;
  } cases[] = {
      {{"F", "28400000", "M", "USB", "2400"}, "28.400", "SSB"},
      {{"F", "7025000", "M", "CW", "500"}, "7.0250", "CW"},
      {{"F", "29600000", "M", "FM", "15000"}, "29.600", "FM"},
      {{"F", "3573000", "M", "LSB", "2400"}, "3.5730", "SSB"},
      {{"F", "14074000", "M", "PKTUSB", "2400"}, "14.074", ""},
      {{"F", "144300000", "M", "USB", "2400"}, "144.30", "SSB"},
      {{"F", "14080000", "M", "RTTY", "500"}, "14.080", rig::ModeField("RTTY")},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(rig.Set(c.set)) << c.freq;
    rig::Reading r;
    std::string reason;
    ASSERT_EQ(rig::AskRig(r, reason, 2000), rig::AskResult::Ok) << c.freq << ": " << reason;
    EXPECT_EQ(r.freq, c.freq);
    EXPECT_EQ(r.mode, c.mode) << c.freq;
    EXPECT_TRUE(rig::RigConnected());
  }
}

TEST_F(Rigctld, FrequencyZeroLeavesTheFieldsBlank) {
  ASSERT_TRUE(rig.Set({"F", "0"}));
  rig::Reading r;
  std::string reason;
  // The daemon answers correctly, but 0 is no usable frequency, so the result is Failed and not an
  // empty success.
  EXPECT_EQ(rig::AskRig(r, reason, 2000), rig::AskResult::Failed);
  EXPECT_EQ(reason, "Rig: frequency 0 from 127.0.0.1:" + std::to_string(rig.port));
  EXPECT_EQ(r.freq, "");
}

TEST_F(Rigctld, ADaemonStartedAgainIsFoundAgain) {
  ASSERT_TRUE(rig.Set({"F", "28400000", "M", "USB", "2400"}));
  rig::Reading r;
  std::string reason;
  ASSERT_EQ(rig::AskRig(r, reason, 2000), rig::AskResult::Ok) << reason;
  ASSERT_TRUE(rig::RigConnected());
  // The daemon goes away under the kept connection and comes back.
  rig.daemon.Kill();
  // The kept connection is dead, and the attempt to open a new one finds nobody listening, so the
  // reason is the refusal.
  EXPECT_EQ(rig::AskRig(r, reason, 2000), rig::AskResult::Failed);
  EXPECT_EQ(reason, "Rig: connection refused at 127.0.0.1:" + std::to_string(rig.port));
  // The same port again, because the setting still points there. The wait that follows keeps Set
  // from running before the new daemon listens.
  rigtest::Child again(rigtest::DummyRig::Args(rig.port));
  ASSERT_TRUE(rigtest::WaitListening(rig.port, 10'000));
  // Values different from the first ones, so the answer can only come from the new daemon and not
  // from an earlier reading.
  ASSERT_TRUE(rig.Set({"F", "21250000", "M", "CW", "500"}));
  ASSERT_EQ(rig::AskRig(r, reason, 2000), rig::AskResult::Ok) << reason;
  EXPECT_EQ(r.freq, "21.250");
  EXPECT_EQ(r.mode, "CW");
}

} // namespace

// The question to the rig against small servers on 127.0.0.1: the answers
// of a sound daemon, and every way one can fail.
#include <gtest/gtest.h>

#include <cstdlib>

#include "rig/rig.h"
#include "support/rig_servers.h"

namespace {

// The rig module keeps its connection between calls and reads its settings from the environment,
// both shared by the whole process. Each test therefore starts and ends with a reset and leaves no
// setting behind.
struct RigAsk : ::testing::Test {
  // A scripted server is a thread of this process: on a slow, busy machine
  // it may take longer than the shipped 60 ms to answer, so the tests wait
  // the longest the setting allows, except where the budget is the point.
  void SetUp() override {
    rig::ResetRig();
    setenv(rig::kWaitSetting, "5000", 1);
  }
  void TearDown() override {
    rig::ResetRig();
    unsetenv(rig::kSetting);
    unsetenv(rig::kWaitSetting);
  }
  static void Point(int port) {
    setenv(rig::kSetting, ("127.0.0.1:" + std::to_string(port)).c_str(), 1);
  }
  // The budget is read anew for each question, so a test can change the wait between two calls.
  // Both results land in the members below, which later calls reuse.
  rig::AskResult Ask() { return rig::AskRig(reading, reason, rig::FormBudgetMs()); }
  rig::Reading reading;
  std::string reason;
};

// An empty setting counts as none. This is not a failure, so there is no reason to show.
TEST_F(RigAsk, NoSettingNoRig) {
  unsetenv(rig::kSetting);
  EXPECT_EQ(Ask(), rig::AskResult::NoRig);
  setenv(rig::kSetting, "", 1);
  EXPECT_EQ(Ask(), rig::AskResult::NoRig);
  EXPECT_EQ(reason, "");
}

TEST_F(RigAsk, ASoundAnswerAndTheConnectionKept) {
  // The server's lambda holds references to these, so the test can change the answers between two
  // questions without a new server.
  std::string hz = "28400000", mode = "USB";
  rigtest::ScriptServer server(
      [&](const std::string& line, bool&) { return rigtest::RigctldAnswer(line, hz, mode); });
  ASSERT_GT(server.port, 0);
  Point(server.port);
  ASSERT_EQ(Ask(), rig::AskResult::Ok) << reason;
  EXPECT_EQ(reading.freq, "28.400");
  EXPECT_EQ(reading.mode, "SSB");
  EXPECT_EQ(reading.hz, 28'400'000);
  EXPECT_EQ(reading.rigMode, "USB");
  EXPECT_EQ(reading.where, "127.0.0.1:" + std::to_string(server.port));
  EXPECT_TRUE(rig::RigConnected());
  // The decimals must not spoil the number: 7025000.000000 still gives 7.0250.
  hz = "7025000.000000"; // older daemons answer with decimals
  mode = "CW";
  ASSERT_EQ(Ask(), rig::AskResult::Ok) << reason;
  EXPECT_EQ(reading.freq, "7.0250");
  EXPECT_EQ(reading.mode, "CW");
  // Both questions went over one connection; a count of 2 would mean that the first was not kept.
  EXPECT_EQ(server.connections.load(), 1);
  rig::CloseRig();
  EXPECT_FALSE(rig::RigConnected());
}

TEST_F(RigAsk, IPv6InBrackets) {
  rigtest::ScriptServer server(
      [](const std::string& line, bool&) {
        return rigtest::RigctldAnswer(line, "50125000", "USB");
      },
      true);
  // Port 0 means that the server could not listen, which on a machine without IPv6 is no fault of
  // the code under test.
  if (server.port == 0) GTEST_SKIP() << "no IPv6 loopback (::1) on this machine";
  setenv(rig::kSetting, ("[::1]:" + std::to_string(server.port)).c_str(), 1);
  ASSERT_EQ(Ask(), rig::AskResult::Ok) << reason;
  EXPECT_EQ(reading.freq, "50.125");
  EXPECT_EQ(reading.where, "[::1]:" + std::to_string(server.port));
}

// A mode that the log has no value for is still a sound answer: the result is Ok with a blank
// mode, and the frequency is not lost.
TEST_F(RigAsk, APacketModeFillsTheFrequencyOnly) {
  rigtest::ScriptServer server([](const std::string& line, bool&) {
    return rigtest::RigctldAnswer(line, "14074000", "PKTUSB");
  });
  Point(server.port);
  ASSERT_EQ(Ask(), rig::AskResult::Ok) << reason;
  EXPECT_EQ(reading.freq, "14.074");
  EXPECT_EQ(reading.mode, "");
}

TEST_F(RigAsk, AConnectionTheDaemonDroppedIsOpenedAgain) {
  // Each connection answers one question, then the daemon closes it.
  rigtest::ScriptServer server([](const std::string& line, bool& close) {
    // +m is the last command of a question, so the daemon hangs up only after a complete answer.
    // The next Ask must notice the dead connection and open another: three questions, three
    // connections.
    close = line == "+m";
    return rigtest::RigctldAnswer(line, "29600000", "FM");
  });
  Point(server.port);
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(Ask(), rig::AskResult::Ok) << i << ": " << reason;
    EXPECT_EQ(reading.freq, "29.600");
    EXPECT_EQ(reading.mode, "FM");
  }
  EXPECT_EQ(server.connections.load(), 3);
}

TEST_F(RigAsk, AConnectionThatBreaksUnderTheQuestionIsOpenedAgain) {
  // Each connection answers one question; the next question on it finds the
  // connection closed (a daemon that was restarted), only after it was sent.
  rigtest::ScriptServer* self = nullptr;
  // The number of the last connection that gave a full answer. Connection 1 answers and sets it to
  // 1; the second question finds 1 == 1 and is cut off; asked again on connection 2 it is
  // answered. The third question repeats this, ending at 3 connections.
  int answeredOn = 0;
  rigtest::ScriptServer server([&](const std::string& line, bool& close) {
    if (answeredOn == self->connections) {
      close = true;
      return std::string();
    }
    if (line == "+m") answeredOn = self->connections;
    return rigtest::RigctldAnswer(line, "3573000", "LSB");
  });
  self = &server;
  Point(server.port);
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(Ask(), rig::AskResult::Ok) << i << ": " << reason;
    EXPECT_EQ(reading.freq, "3.5730");
    EXPECT_EQ(reading.mode, "SSB");
  }
  EXPECT_EQ(server.connections.load(), 3);
}

TEST_F(RigAsk, Failures) {
  // A port where nobody listens, so the connection is refused at once and the wait plays no part.
  const int refusing = rigtest::RefusingPort();
  Point(refusing);
  EXPECT_EQ(Ask(), rig::AskResult::Failed);
  EXPECT_EQ(reason, "Rig: connection refused at 127.0.0.1:" + std::to_string(refusing));
  EXPECT_FALSE(rig::RigConnected());

  rigtest::SilentServer silent;
  Point(silent.port);
  // The message quotes the budget, so the default of 60 ms has to be in force here. The long wait
  // is put back afterwards for the scripted servers.
  unsetenv(rig::kWaitSetting); // as shipped
  EXPECT_EQ(Ask(), rig::AskResult::Failed);
  EXPECT_EQ(reason, "Rig: no answer within 60 ms from 127.0.0.1:" + std::to_string(silent.port));
  EXPECT_FALSE(rig::RigConnected());
  setenv(rig::kWaitSetting, "5000", 1);

  // The connection survives only where the answer was complete and just its value was of no use.
  // After an unreadable answer or an error report, leftover bytes could be taken for the reply to
  // the next question, so it is closed.
  struct Case {
    const char* what;
    std::function<std::string(const std::string&)> answer;
    const char* reason; // after "Rig: ", before the address
    bool keptOpen;      // the daemon is still in step
  } cases[] = {
      {"garbage", [](const std::string&) { return std::string("\x01\xfe garbage\n"); },
       "unreadable answer from ", false},
      {"words", [](const std::string&) { return std::string("hello there\n"); },
       "unreadable answer from ", false},
      {"endless line", [](const std::string&) { return std::string(4000, 'x'); },
       "unreadable answer from ", false},
      {"RPRT -1",
       [](const std::string& l) {
         return std::string(l == "+f" ? "get_freq:\n" : "get_mode:\n") + "RPRT -1\n";
       },
       "error RPRT -1 from ", false},
      {"no value", [](const std::string&) { return std::string("get_freq:\nRPRT 0\n"); },
       "unreadable answer from ", false},
      {"not a number",
       [](const std::string& l) { return rigtest::RigctldAnswer(l, "28.4e6", "USB"); },
       "unreadable answer from ", true},
      {"frequency 0", [](const std::string& l) { return rigtest::RigctldAnswer(l, "0", "USB"); },
       "frequency 0 from ", true},
      {"citizens band",
       [](const std::string& l) { return rigtest::RigctldAnswer(l, "27185000", "AM"); },
       "27.185 MHz is in no amateur band, from ", true},
      {"broadcast FM",
       [](const std::string& l) { return rigtest::RigctldAnswer(l, "100000000", "WFM"); },
       "100 MHz is in no amateur band, from ", true},
  };
  for (const Case& c : cases) {
    // Each case has a server of its own on a new port, so Point has to be called again every time.
    rigtest::ScriptServer server([&](const std::string& line, bool&) { return c.answer(line); });
    Point(server.port);
    EXPECT_EQ(Ask(), rig::AskResult::Failed) << c.what;
    EXPECT_EQ(reason, std::string("Rig: ") + c.reason + "127.0.0.1:" + std::to_string(server.port))
        << c.what;
    // A failed question must leave both fields blank, even when the frequency itself was readable,
    // as with 27.185 MHz.
    EXPECT_EQ(reading.freq, "") << c.what;
    EXPECT_EQ(reading.mode, "") << c.what;
    EXPECT_EQ(rig::RigConnected(), c.keptOpen) << c.what;
    // Some cases leave the connection open, and their server ends with this round.
    rig::CloseRig();
  }

  // Without brackets the colons of an IPv6 address cannot be told from the one before the port, so
  // the setting is refused as a whole.
  setenv(rig::kSetting, "::1:4532", 1);
  EXPECT_EQ(Ask(), rig::AskResult::Failed);
  EXPECT_EQ(reason, "Rig: TAVO_RIG=::1:4532 is not HOST:PORT (as localhost:4532 or [::1]:4532)");
}

// A value out of range or not wholly a number falls back to 60 rather than to the nearest limit:
// 5000 is taken, 5001 gives 60.
TEST_F(RigAsk, TheWaitOfEnterCanBeSet) {
  struct Case {
    const char* setting;
    int ms;
  } cases[] = {{"", 60},  {"500", 500}, {"5000", 5000}, {"5001", 60},
               {"0", 60}, {"-5", 60},   {"1x", 60},     {"99999", 60}};
  for (const Case& c : cases) {
    setenv(rig::kWaitSetting, c.setting, 1);
    EXPECT_EQ(rig::FormBudgetMs(), c.ms) << c.setting;
  }
  unsetenv(rig::kWaitSetting);
}

// An empty reason does not use up the one showing. After the first real reason, even a different
// one stays hidden.
TEST_F(RigAsk, TheReasonIsShownOncePerRun) {
  EXPECT_EQ(rig::ReasonToShow(""), "");
  EXPECT_EQ(rig::ReasonToShow("Rig: connection refused at localhost:4532"),
            "Rig: connection refused at localhost:4532");
  EXPECT_EQ(rig::ReasonToShow("Rig: connection refused at localhost:4532"), "");
  EXPECT_EQ(rig::ReasonToShow("Rig: no answer within 60 ms from localhost:4532"), "");
}

} // namespace

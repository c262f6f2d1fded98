#include "app/startup.h"

#include "errors/errors.h"
#include "platform/backend.h"
#include "platform/display.h"
#include "platform/process.h"

#include <gtest/gtest.h>

#include "temp_log.h"

#include <string>
#include <vector>

namespace {

std::string Row(int row) { return errors::TrimRight(platform::RowText(row)); }

class MainBodyTest : public ::testing::Test {
protected:
  void Start(const std::vector<std::string>& args) {
    platform::StartHeadless();
    platform::SetIdleLimitMs(2000);
    storage_ = args;
    argv_.clear();
    for (auto& a : storage_) argv_.push_back(a.data());
    argv_.push_back(nullptr);
    platform::SetArgs(int(storage_.size()), argv_.data());
    app::Startup();
    log_.Create(); // the menu opens the log at its start
  }
  std::vector<std::string> storage_;
  std::vector<char*> argv_;
  TempLog log_;
};

TEST_F(MainBodyTest, NotsrInAnyCaseRunsTheMenuInTheForeground) {
  for (const char* arg : {"NOTSR", "notsr", "NotSr", "nOTSr"}) {
    Start({"tavo", arg, "ignored"});
    platform::ScriptExtended(72); // Up: wraps to " Exit "
    platform::ScriptKeys("\r");
    int code = -1;
    try {
      app::MainBody();
    } catch (const platform::HaltException& h) {
      code = h.code;
    }
    EXPECT_EQ(code, 1) << arg;
    EXPECT_EQ(platform::ScriptedKeysLeft(), 0u) << arg;
    // The banner, back on screen once the menu has restored it.
    EXPECT_EQ(platform::RowText(0).substr(0, 7), " Tavo  ");
    EXPECT_EQ(platform::RowText(1).substr(0, 14), " release 1.0  ");
    EXPECT_EQ(Row(2), "");
    EXPECT_EQ(Row(3), "");
    EXPECT_EQ(platform::AttrAt(1, 0), 0x0E);
    EXPECT_EQ(platform::AttrAt(1, 1), 0x0F);
    EXPECT_EQ(platform::AttrAt(0, 2), 0x0F);
    EXPECT_EQ(platform::AttrAt(79, 3), 0x07);
  }
}

TEST_F(MainBodyTest, AnythingElseTakesTheResidentPathWhichIsRefused) {
  for (std::vector<std::string> args : {std::vector<std::string>{"tavo"},
                                        {"tavo", "NOTSR2"},
                                        {"tavo", "x", "NOTSR"},
                                        {"tavo", ""}}) {
    Start(args);
    platform::ScriptKeys("\r");
    EXPECT_NO_THROW(app::MainBody()) << args.size();
    EXPECT_EQ(Row(0), "  Unable to go resident with Tavo Manager");
    EXPECT_EQ(platform::RowText(0).substr(0, 42), "  Unable to go resident with Tavo Manager ");
    EXPECT_EQ(Row(1), "");
    EXPECT_EQ(platform::ScriptedKeysLeft(), 1u) << "no menu ran";
  }
}

} // namespace

// OpenLog: the table in work area 1 with both indexes, the settings on a
// colour and a monochrome display, and the length of the log's paths.
#include "app/commands.h"
#include "app/startup.h"
#include "errors/dates.h"
#include "errors/errors.h"
#include "forms/forms.h"
#include "index/index.h"
#include "log/open.h"
#include "platform/backend.h"
#include "platform/display.h"
#include "platform/process.h"
#include "screen/colors.h"
#include "screen/prompt.h"
#include "table/table.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "temp_log.h"

namespace {

class OpenLogTest : public ::testing::Test {
protected:
  void Start(bool color) {
    platform::HeadlessOptions o;
    o.color = color;
    platform::StartHeadless(o);
    app::Startup();
    log_.Create();
  }
  void TearDown() override { table::CloseDatabases(); }
  TempLog log_;
};

TEST_F(OpenLogTest, ColourDisplaySettings) {
  Start(true);
  errors::FourDigitYears = true;
  app::OpenLog();
  EXPECT_EQ(table::CurrentWorkArea(), 1);
  EXPECT_EQ(ndx::CurrentOrder(), 1);
  EXPECT_EQ(std::filesystem::path(ndx::IndexFileName(1)).filename(), "tavo.ind");
  EXPECT_EQ(std::filesystem::path(ndx::IndexFileName(2)).filename(), "tavc.ind");
  EXPECT_TRUE(std::filesystem::exists(log_.dir + "/tavo.ind"));
  EXPECT_TRUE(std::filesystem::exists(log_.dir + "/tavc.ind"));
  EXPECT_EQ(screen::StdAttr, 0x1F); // white on blue
  EXPECT_EQ(screen::EnhAttr, 0x4E); // yellow on red
  EXPECT_EQ(screen::PromptBoxFg, 14);
  EXPECT_EQ(screen::PromptBoxBg, 1);
  EXPECT_EQ(screen::PromptTextFg, 15);
  EXPECT_EQ(screen::PromptTextBg, 1);
  EXPECT_TRUE(forms::EscapeEnabled);
  EXPECT_FALSE(errors::FourDigitYears);
  EXPECT_EQ(screen::PromptRow, 12);
  EXPECT_EQ(screen::PromptStyle, 0x83);
  EXPECT_EQ(screen::PromptTitle, "");
}

TEST_F(OpenLogTest, MonochromeKeepsTheColours) {
  Start(false);
  app::OpenLog();
  EXPECT_EQ(screen::StdAttr, 0x07);
  EXPECT_EQ(screen::EnhAttr, 0x70);
  EXPECT_EQ(screen::PromptBoxFg, 7);
  EXPECT_EQ(screen::PromptBoxBg, 0);
  EXPECT_TRUE(forms::EscapeEnabled);
  EXPECT_EQ(screen::PromptStyle, 0x83);
  EXPECT_EQ(ndx::CurrentOrder(), 1);
}

TEST_F(OpenLogTest, LongDirectoriesAreNotCut) {
  Start(true);
  // A directory that ends in "/" gets no second one.
  setenv("TAVO_DIR", (log_.dir + "/").c_str(), 1);
  EXPECT_EQ(logbook::LogDirectory(), log_.dir + "/");

  // A log whose table path is 255 characters long opens.
  std::string deep = log_.dir;
  while (deep.size() + 1 + 9 + 1 + 8 < 255) deep += "/" + std::string(9, 'd');
  deep += "/" + std::string(255 - 1 - 9 - deep.size(), 'e');
  std::filesystem::create_directories(deep);
  std::filesystem::rename(log_.dir + "/TAVO.DBF", deep + "/TAVO.DBF");
  std::filesystem::rename(log_.dir + "/TAVO.DBT", deep + "/TAVO.DBT");
  ASSERT_EQ((deep + "/TAVO.DBF").size(), 255u);
  setenv("TAVO_DIR", deep.c_str(), 1);
  app::OpenLog();
  EXPECT_EQ(errors::ErrorCode, 0);
  EXPECT_EQ(table::RecCount(), 0);
  EXPECT_TRUE(std::filesystem::exists(deep + "/tavc.ind"));
  table::CloseDatabases();

  // One character more is refused by Use, not cut to another file.
  std::string longer = deep + "x";
  std::filesystem::create_directories(longer);
  std::filesystem::copy_file(deep + "/TAVO.DBF", longer + "/TAVO.DBF");
  std::filesystem::copy_file(deep + "/TAVO.DBT", longer + "/TAVO.DBT");
  setenv("TAVO_DIR", longer.c_str(), 1);
  int code = -1;
  try {
    app::OpenLog();
  } catch (const platform::HaltException& h) {
    code = h.code;
  }
  EXPECT_EQ(code, 3);
  // The fatal report names the refusing operation.
  std::string screenText;
  for (int r = 0; r < 25; ++r) screenText += platform::RowText(r) + "\n";
  EXPECT_NE(screenText.find("Failure to open "), std::string::npos) << screenText;
  EXPECT_NE(screenText.find("[OpenDbf]"), std::string::npos) << screenText;
  EXPECT_FALSE(std::filesystem::exists(longer + "/tavo.ind"));
}

} // namespace

// An index left marked as being changed (a run killed in the middle of an
// update), or one whose count is not the table's (an older copy), is rebuilt
// before use.
TEST_F(OpenLogTest, MarkedOrStaleIndexesAreRebuilt) {
  Start(true);
  app::OpenLog();
  const std::string tavc = log_.dir + "/tavc.ind", tavo = log_.dir + "/tavo.ind";
  table::CloseDatabases();
  std::filesystem::copy_file(tavo, log_.dir + "/empty.ind");
  app::OpenLog();
  for (int i = 1; i <= 30; ++i) {
    table::ClearRecord();
    logbook::LogRecord.call.set("K" + std::to_string(31 - i));
    logbook::LogRecord.number.set(std::to_string(i));
    table::Append();
  }
  ASSERT_EQ(errors::ErrorCode, 0);
  table::CloseDatabases();
  {
    // The mark of an update under way, as a kill leaves it.
    std::fstream f(tavc, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(17);
    f.write("BUSY", 4);
  }
  ASSERT_TRUE(ndx::IndexNeedsRebuild(tavc));
  std::filesystem::copy_file(log_.dir + "/empty.ind", tavo,
                             std::filesystem::copy_options::overwrite_existing);
  ASSERT_TRUE(ndx::IndexNeedsRebuild(tavo, 30));
  app::OpenLog();
  EXPECT_EQ(errors::ErrorCode, 0);
  EXPECT_FALSE(ndx::IndexNeedsRebuild(tavc, 30));
  EXPECT_FALSE(ndx::IndexNeedsRebuild(tavo, 30));
  for (int order : {1, 2}) {
    ndx::SET_ORDER_TO(order);
    int seen = 0;
    for (table::GoTop(); !table::dEOF(); table::Skip(1)) ++seen;
    EXPECT_EQ(seen, 30) << "order " << order;
  }
  ndx::SET_ORDER_TO(2);
  table::GoTop();
  EXPECT_EQ(logbook::LogRecord.call.str().substr(0, 3), "K1 ");
}

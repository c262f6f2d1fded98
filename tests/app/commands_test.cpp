// Enter #, Find-number, Find-call, Print and Submit run headless over the
// real engines and a log in a private directory: keys scripted as an
// operator types them, the table read back after each command, the printed
// pages read from the headless printer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/commands.h"
#include "app/settings.h"
#include "app/startup.h"
#include "errors/errors.h"
#include "log/open.h"
#include "platform/backend.h"
#include "platform/files.h"
#include "table/table.h"
#include "temp_log.h"

namespace {

struct Contact {
  std::string call, time, freq, mode, number, name, qth;
};

// The keys of one contact in the entry form, ending with the question's answer.
// A field typed full moves on by itself; the others take Enter.
std::string EntryKeys(const Contact& c, char answer) {
  auto field = [](const std::string& text, size_t width) {
    return text.size() >= width ? text.substr(0, width) : text + "\r";
  };
  return field(c.call, 11) + "\r" + field(c.time, 5) + field(c.freq, 6) + field(c.mode, 3) +
         field(c.number, 6) + field(c.name, 10) + field(c.qth, 15) + "\r\r" +
         std::string(1, answer);
}

// Every record of the log in file order as "NUMBER CALL NAME SUBD".
std::vector<std::string> Records() {
  std::vector<std::string> out;
  const int32_t count = table::RecCount();
  for (int32_t r = 1; r <= count; ++r) {
    table::Go(r);
    auto& rec = logbook::LogRecord;
    out.push_back(rec.number.str() + "|" + rec.call.str() + "|" + rec.name.str() + "|" +
                  (rec.subd.get() ? "Y" : "N"));
  }
  return out;
}

// The printed lines that hold text, trailing blanks removed.
std::vector<std::string> PrintedLines() {
  std::vector<std::string> lines;
  std::string line;
  for (char c : platform::PrintedBytes()) {
    if (c == '\r') continue;
    if (c == '\n' || c == '\f') {
      while (!line.empty() && line.back() == ' ') line.pop_back();
      if (!line.empty()) lines.push_back(line);
      line.clear();
      continue;
    }
    line += c;
  }
  return lines;
}

bool Contains(const std::vector<std::string>& lines, const std::string& text) {
  for (const auto& l : lines)
    if (l.find(text) != std::string::npos) return true;
  return false;
}

class CommandsTest : public ::testing::Test {
protected:
  void SetUp() override {
    platform::StartHeadless();
    platform::SetIdleLimitMs(2000);
    app::Startup();
    errors::HaltOnError = false;
    log_.Create();
    app::OpenLog();
    platform::ClearPrintedBytes();
  }
  void TearDown() override {
    table::CloseDatabases();
    errors::HaltOnError = true; // as the other tests of this program expect
  }

  void Enter(const Contact& c, char answer = 'A') {
    platform::ScriptKeys(EntryKeys(c, answer));
    app::EnterContacts();
    EXPECT_EQ(platform::ScriptedKeysLeft(), 0u);
  }

  TempLog log_;
};

const Contact kW1AW{"W1AW", "18:30", "28.400", "SSB", "200", "Hiram", "Newington"};
const Contact kK2ABC{"K2ABC", "09:05", "28.310", "CW", "100", "Ann", "Albany"};

TEST_F(CommandsTest, EnterAddsTheContactAndDontAddAddsNothing) {
  Enter(kW1AW);
  Enter(kK2ABC, 'D');
  EXPECT_EQ(Records(), std::vector<std::string>{"200   |W1AW       |Hiram     |N"});
  table::Go(1);
  EXPECT_EQ(logbook::LogRecord.freq.str(), "28.400");
  EXPECT_EQ(logbook::LogRecord.mode.str(), "SSB");
  EXPECT_EQ(logbook::LogRecord.time.str(), "18:30");
  EXPECT_EQ(logbook::LogRecord.date.str(), "12/20/26"); // the headless clock's day
  EXPECT_EQ(errors::ErrorCode, 0);
}

TEST_F(CommandsTest, ModifyShowsTheFormAgainWithWhatWasTyped) {
  // M, then the Name field retyped (Ctrl-Y clears it) before Add.
  platform::ScriptKeys(EntryKeys(kW1AW, 'M') + "\r\r\r\r\r\r\x19Maxim\r\r\r\rA");
  app::EnterContacts();
  EXPECT_EQ(Records(), std::vector<std::string>{"200   |W1AW       |Maxim     |N"});
}

TEST_F(CommandsTest, FindByNumberAndByCallReachTheContact) {
  Enter(kW1AW);
  Enter(kK2ABC);
  // Find-number 100, the name changed and the form finished with Enter: stored.
  platform::ScriptKeys("100\r\r\r\r\r\r\r\x19"
                       "Anne\r\r\r\r");
  app::FindByNumber();
  // Find-call in lower case (the field upper-cases), Esc: nothing changes.
  platform::ScriptKeys("w1aw\r\x1b");
  app::FindByCall();
  EXPECT_EQ(platform::ScriptedKeysLeft(), 0u);
  EXPECT_EQ(Records(), (std::vector<std::string>{"200   |W1AW       |Hiram     |N",
                                                 "100   |K2ABC      |Anne      |N"}));
}

TEST_F(CommandsTest, ANumberNotInTheLogSaysSoAndChangesNothing) {
  Enter(kW1AW);
  // The message takes the one key after the number; a form shown instead
  // would wait for more and end the script.
  platform::ScriptKeys("999\r ");
  app::FindByNumber();
  EXPECT_EQ(platform::ScriptedKeysLeft(), 0u);
  EXPECT_EQ(Records(), std::vector<std::string>{"200   |W1AW       |Hiram     |N"});
}

TEST_F(CommandsTest, PrintListsEveryContactInNumberOrderUnderTheCallsign) {
  Enter(kW1AW);
  Enter(kK2ABC);
  platform::ScriptKeys("q0xy\r");
  app::PrintLog();
  const auto lines = PrintedLines();
  ASSERT_GE(lines.size(), 4u);
  EXPECT_TRUE(Contains(lines, "Ten-10 number submission for Q0XY"));
  size_t first = lines.size(), second = lines.size();
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].find("100    K2ABC") != std::string::npos) first = i;
    if (lines[i].find("200    W1AW") != std::string::npos) second = i;
  }
  ASSERT_LT(first, lines.size());
  ASSERT_LT(second, lines.size());
  EXPECT_LT(first, second);
  EXPECT_TRUE(
      Contains(lines, "100    K2ABC      12/20/26 09:0528.310 CW   Ann        Albany          N"));
}

// The table's file events of a command, in order: 'w' a write, 's' a sync.
std::string tableEvents;
int RecordTableEvents(const platform::FileEventInfo& e) {
  if (e.path.size() >= 8 && e.path.compare(e.path.size() - 8, 8, "TAVO.DBF") == 0) {
    if (e.kind == platform::FileEvent::Write) tableEvents += 'w';
    if (e.kind == platform::FileEvent::Sync) tableEvents += 's';
  }
  return 0;
}

TEST_F(CommandsTest, SubmitListsAndMarksOnlyTheNewContacts) {
  Enter(kW1AW);
  Enter(kK2ABC);
  platform::ScriptKeys("Q0XY\rY");
  tableEvents.clear();
  platform::FileSeam = RecordTableEvents;
  app::SubmitList();
  platform::FileSeam = nullptr;
  // the marks are written, then synced before the command returns
  ASSERT_NE(tableEvents.find('w'), std::string::npos);
  EXPECT_EQ(tableEvents.back(), 's') << tableEvents;
  auto lines = PrintedLines();
  EXPECT_TRUE(Contains(lines, "100    K2ABC"));
  EXPECT_TRUE(Contains(lines, "200    W1AW"));
  EXPECT_TRUE(Contains(lines, "Number of new numbers submitted:      2"));
  EXPECT_EQ(Records(), (std::vector<std::string>{"200   |W1AW       |Hiram     |Y",
                                                 "100   |K2ABC      |Ann       |Y"}));

  // A second submission finds nothing new.
  Enter({"N3XYZ", "10:00", "28.500", "SSB", "300", "Bob", "Boston"});
  platform::ClearPrintedBytes();
  platform::ScriptKeys("Q0XY\rY");
  app::SubmitList();
  lines = PrintedLines();
  EXPECT_FALSE(Contains(lines, "K2ABC"));
  EXPECT_TRUE(Contains(lines, "300    N3XYZ"));
  EXPECT_TRUE(Contains(lines, "Number of new numbers submitted:      1"));
}

} // namespace

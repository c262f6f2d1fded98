// Find-number, Find-call and Browse over the real engines: edits in the found
// contact are stored on every way of finishing the form but Esc and Ctrl-Q,
// records padded with NUL are found, and Browse after a failed look-up shows
// the log from its first record.
#include <filesystem>

#include "app/settings.h"
#include "log_fixture.h"
#include "platform/keyboard.h"
#include "support/files.h"
#include "table/workarea.h"

namespace {

constexpr uint8_t kUp = 72, kPgUp = 73, kPgDn = 81;

std::string NameOf(int32_t record) {
  table::Go(record);
  return logbook::LogRecord.name.str();
}

} // namespace

TEST_F(LogCommandsTest, EditsInTheFoundContactAreStoredOnEveryFinishButEscAndCtrlQ) {
  AddContacts(3);
  struct Case {
    const char* name;
    bool byCall;
    std::function<void()> finish; // after the cursor reached the Name field
    bool stored;
  } cases[] = {
      {"PgDn", false, [] { platform::ScriptExtended(kPgDn); }, true},
      {"PgUp", false, [] { platform::ScriptExtended(kPgUp); }, true},
      {"Ctrl-W", true, [] { platform::ScriptKeys("\x17"); }, true},
      {"Enter to the end", false, [] { platform::ScriptKeys("\r\r\r"); }, true},
      {"Esc", false, [] { platform::ScriptKeys("\x1b"); }, false},
      {"Ctrl-Q", true, [] { platform::ScriptKeys("\x11"); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    table::Go(2);
    logbook::LogRecord.name.set("NAME2");
    table::Replace();
    // the number or call, then six fields down to Name, which is retyped
    platform::ScriptKeys(c.byCall ? "k2\r" : "2\r");
    platform::ScriptKeys("\r\r\r\r\r\rCHANGED   ");
    c.finish();
    if (c.byCall)
      app::FindByCall();
    else
      app::FindByNumber();
    EXPECT_EQ(platform::ScriptedKeysLeft(), 0u);
    EXPECT_EQ(NameOf(2), c.stored ? "CHANGED   " : "NAME2     ");
  }
  // Up from the Call field backs out of the form: stored too.
  platform::ScriptKeys("2\r");
  platform::ScriptKeys("X");
  platform::ScriptExtended(kUp);
  app::FindByNumber();
  table::Go(2);
  EXPECT_EQ(logbook::LogRecord.call.str().substr(0, 3), "X2 "); // typed over, not inserted
}

TEST_F(LogCommandsTest, RecordsPaddedWithNulAreFoundAndPrintBlank) {
  AddContacts(2);
  table::CloseDatabases();
  // Another writer's record 2: NUMBER and CALL padded with NUL.
  const std::string dbf = log_.dir + "/TAVO.DBF";
  std::string f = testsupport::ReadFile(dbf);
  size_t call = f.find("K2         ");
  ASSERT_NE(call, std::string::npos);
  f.replace(call + 2, 9, std::string(9, '\0'));
  size_t num = f.find("2     ", call); // NUMBER follows CALL, FREQ and MODE
  ASSERT_NE(num, std::string::npos);
  f.replace(num + 1, 5, std::string(5, '\0'));
  testsupport::WriteFile(dbf, f);
  std::filesystem::remove(log_.dir + "/tavo.ind");
  std::filesystem::remove(log_.dir + "/tavc.ind");
  app::OpenLog(); // the indexes are built again from the table
  platform::ScriptKeys("2\r\x1b");
  app::FindByNumber();
  EXPECT_EQ(table::RecNo(), 2);
  EXPECT_EQ(platform::ScriptedKeysLeft(), 0u);
  platform::ScriptKeys("k2\r\x1b");
  app::FindByCall();
  EXPECT_EQ(table::RecNo(), 2);
  PrintTo(log_.dir + "/LPT1.PRN");
  platform::ScriptKeys("q9zz\r");
  app::PrintLog();
  std::string printed = testsupport::ReadFile(log_.dir + "/LPT1.PRN");
  EXPECT_EQ(printed.find('\0'), std::string::npos);
  EXPECT_NE(printed.find("2      K2         07/05/26"), std::string::npos) << printed;
}

// A failed look-up leaves the log at its end; Browse then starts at the first
// record in number order and shows the index file's own name.
TEST_F(LogCommandsTest, BrowseAfterAFailedLookUpShowsTheLogFromItsStart) {
  AddContacts(3);
  platform::ScriptKeys("9999\r ");
  app::FindByNumber();
  ASSERT_TRUE(table::dEOF());
  platform::ScriptKeys("\x1b");
  app::BrowseLog();
  EXPECT_EQ(platform::ScriptedKeysLeft(), 0u);
  EXPECT_EQ(table::RecNo(), 1);
}

// Enter #: a date that is not a date keeps the cursor in the Date field
// (Enter and PgDn do not leave it), and Esc keeps today's date: Add then
// stores a real date and the table stays readable.
TEST_F(LogCommandsTest, EnterKeepsTheCursorOnADateThatIsNotADate) {
  platform::ScriptKeys("K1\r\x19"
                       "02/30/26\r");
  platform::ScriptExtended(kPgDn);
  platform::ScriptKeys("\x1b"
                       "a");
  app::EnterContacts();
  EXPECT_EQ(platform::ScriptedKeysLeft(), 0u);
  EXPECT_EQ(errors::ErrorCode, 0) << errors::ErrorMessage;
  ASSERT_EQ(table::RecCount(), 1);
  table::Go(1);
  EXPECT_EQ(logbook::LogRecord.call.str().substr(0, 2), "K1");
  const table::WorkArea* wa = table::Current();
  EXPECT_TRUE(table::StoredDateValid(wa->fileRecord + wa->fields[0].offset, 8));
  EXPECT_NE(std::string(reinterpret_cast<const char*>(wa->fileRecord + wa->fields[0].offset), 8),
            std::string(8, ' '));
  // A real date typed in its place is stored.
  platform::ScriptKeys("K2\r\x19"
                       "02/28/24\r");
  platform::ScriptExtended(kPgDn);
  platform::ScriptKeys("a");
  app::EnterContacts();
  EXPECT_EQ(platform::ScriptedKeysLeft(), 0u);
  table::Go(2);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(wa->fileRecord + wa->fields[0].offset), 8),
            "20240228");
}

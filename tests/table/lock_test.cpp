// One writer at a time: a table held open by another program is not opened
// a second time for writing.
#include "table_fixture.h"

#include "platform/files.h"
#include "table/slots.h"

using namespace tabletest;

TEST_F(TableTest, SecondWriterIsRefusedOrWaits) {
  LogBuffer rec{};
  const std::string name = OpenLog(rec);
  table::CloseDatabases();

  // another program holds the log
  platform::File other;
  ASSERT_EQ(platform::FileOpen(Path("TAVO.DBF"), other), 0);
  ASSERT_EQ(platform::FileLock(other, true), 0);
  table::Use(Path("TAVO.DBF"), &rec, sizeof rec);
  EXPECT_EQ(errors::ErrorCode, 5);
  EXPECT_NE(errors::ErrorMessage.find("in use by another Tavo"), std::string::npos);
  EXPECT_EQ(errors::ErrorMessage.substr(errors::ErrorMessage.size() - 9), "[OpenDbf]");
  EXPECT_EQ(table::CurrentDbfName(), "");

  // waiting: the other program ends while we wait
  static platform::File* holder;
  static int waits;
  holder = &other;
  waits = 0;
  table::Settings.WaitForLock = [](platform::File& f) {
    ++waits;
    platform::FileClose(*holder);
    return platform::FileLock(f, true) == 0;
  };
  errors::ErrorCode = 0;
  table::Use(Path("TAVO.DBF"), &rec, sizeof rec);
  EXPECT_EQ(errors::ErrorCode, 0) << errors::ErrorMessage;
  EXPECT_EQ(waits, 1);
  EXPECT_EQ(table::CurrentDbfName(), name);
  // and now we hold it
  platform::File third;
  ASSERT_EQ(platform::FileOpen(Path("TAVO.DBF"), third), 0);
  EXPECT_EQ(platform::FileLock(third, false), 5);
  platform::FileClose(third);
}

// Another program packs the log while this one waits for it: the lock this
// one then takes is the replaced file's, and what it wrote there no one
// would ever read. It opens the table that is in its place.
TEST_F(TableTest, AWaiterOpensTheTablePackedWhileItWaited) {
  LogBuffer rec{};
  OpenLog(rec);
  for (int i = 1; i <= 5; ++i) AppendLog(rec, "C" + std::to_string(i), std::to_string(i));
  table::Go(2);
  table::DeleteRec();
  table::CloseDatabases();
  const std::string dbf = Path("TAVO.DBF"), packed = Path("PACKED.DBF");
  std::filesystem::copy_file(dbf, Path("OLD.DBF"));
  table::Use(dbf, &rec, sizeof rec);
  table::Pack();
  ASSERT_EQ(errors::ErrorCode, 0) << errors::ErrorMessage;
  table::CloseDatabases();
  std::filesystem::rename(dbf, packed);
  std::filesystem::rename(Path("OLD.DBF"), dbf);

  static platform::File other;
  static std::string from, to;
  from = packed, to = dbf;
  ASSERT_EQ(platform::FileOpen(dbf, other), 0);
  ASSERT_EQ(platform::FileLock(other, true), 0);
  table::Settings.WaitForLock = [](platform::File& f) {
    // the other program's pack ends: the new file in place, then its lock let go
    std::filesystem::rename(from, to);
    platform::FileClose(other);
    return platform::FileLock(f, true) == 0;
  };
  errors::ErrorCode = 0;
  table::Use(dbf, &rec, sizeof rec);
  ASSERT_EQ(errors::ErrorCode, 0) << errors::ErrorMessage;
  EXPECT_EQ(table::RecCount(), 4);
  table::Go(2);
  EXPECT_EQ(rec.call.str(), "C3         ");
  table::Settings.WaitForLock = nullptr;
}

// Pack puts a new file in the table's place: the lock goes with it, so that
// another program still cannot open the packed table for writing.
TEST_F(TableTest, ThePackedTableStaysLocked) {
  LogBuffer rec{};
  OpenLog(rec);
  for (int i = 1; i <= 5; ++i) AppendLog(rec, "C" + std::to_string(i), std::to_string(i));
  table::Go(2);
  table::DeleteRec();
  table::Pack();
  ASSERT_EQ(errors::ErrorCode, 0) << errors::ErrorMessage;
  ASSERT_EQ(table::RecCount(), 4);
  platform::File other;
  ASSERT_EQ(platform::FileOpen(Path("TAVO.DBF"), other), 0);
  EXPECT_EQ(platform::FileLock(other, false), 5);
  platform::FileClose(other);
}

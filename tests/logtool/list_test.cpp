// tavo-log list over tables written by the engine, and the tool's command
// line (directory choice, help, exit statuses).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "errors/errors.h"
#include "log/layout.h"
#include "logtool/common.h"
#include "platform/backend.h"
#include "platform/heap.h"
#include "support/files.h"
#include "table/table.h"

namespace fs = std::filesystem;

namespace {

using LogBuffer = logbook::LogBuffer;

std::string Slurp(const fs::path& p) { return testsupport::ReadFile(p); }

// Each test works on a log that RunCreate makes in a randomly named directory under the system's
// temp directory, so no test depends on the files of another. TearDown closes the tables before it
// deletes the directory.
class ListTest : public ::testing::Test {
protected:
  fs::path dir;
  void SetUp() override {
    platform::StartHeadless();
    platform::HeapInit(1 << 20);
    // These settings are globals that outlive a test, so each test sets them again; otherwise an
    // error code left by one test would fail the ASSERT_EQ on ErrorCode in the next.
    errors::HaltOnError = false;
    errors::ErrorCode = 0;
    errors::DateFormat = 0;
    table::InitTable();
    std::random_device rd;
    dir = fs::temp_directory_path() / ("tavo-loglist-" + std::to_string(rd()));
    // Googletest allows one stderr capture at a time, so this one has to end before List starts
    // its own.
    testing::internal::CaptureStderr();
    logtool::Args args{dir.string(), {}};
    ASSERT_EQ(logtool::RunCreate(args), 0);
    testing::internal::GetCapturedStderr();
  }
  void TearDown() override {
    table::CloseDatabases();
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  // Runs list inside the test process and returns the status it would exit with. Both strings are
  // overwritten, so a test can pass the same pair again.
  int List(std::string& out, std::string& err) {
    logtool::Args args{dir.string(), {}};
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    int rc = logtool::RunList(args);
    out = testing::internal::GetCapturedStdout();
    err = testing::internal::GetCapturedStderr();
    return rc;
  }
};

// Only CommandLineChoosesTheDirectory starts the built program; the other tests call the logtool
// functions directly.
const std::string Tool = std::string(TAVO_BINARY_DIR) + "/src/logtool/tavo-log";

} // namespace

TEST_F(ListTest, OneLinePerRecordInFileOrder) {
  std::string out, err;
  ASSERT_EQ(List(out, err), 0);
  EXPECT_EQ(out, "");
  LogBuffer rec;
  // Use ties rec to the open table: values set in rec are what the next Append stores.
  table::Use((dir / "TAVO.DBF").string(), &rec, sizeof rec);
  ASSERT_EQ(errors::ErrorCode, 0);
  table::ClearRecord();
  rec.date.set("12/31/99");
  rec.time.set("23:59");
  rec.call.set("DL1ABC");
  rec.freq.set("28.400");
  rec.mode.set("SSB");
  rec.number.set("12345");
  rec.info.set(3);
  rec.subd.set(true);
  rec.name.set("J\x81RGEN");      // Jürgen
  // The name and town hold code page 437 bytes, which list prints as UTF-8. The tab, the 0x01 and
  // the line feed come out as visible symbols, so text inside a field cannot add a column or break
  // the line.
  rec.qth.set("K\x94LN\t\x01\n"); // Köln, a tab, a control character, a line feed
  table::Append();
  table::ClearRecord();
  rec.call.set("  W1AW");
  table::Append();
  // The deletion applies to the record just appended, number 2. It is still listed, with a star in
  // the second column.
  table::DeleteRec();
  table::CloseDatabases();
  ASSERT_EQ(List(out, err), 0) << err;
  // Stored text: leading blanks stay (numbers are right-aligned), and the
  // date shows the century the two-digit year was given on storing.
  EXPECT_EQ(
      out,
      "1\t \t19991231\t23:59\tDL1ABC\t28.400\tSSB\t12345\t         3\tT\tJ\u00fcRGEN\tK\u00f6LN"
      "\u25cb\u263a\u25d9\n"
      "2\t*\t\t\t  W1AW\t\t\t\t\tF\t\t\n");
  EXPECT_EQ(err, "");
}

// RunCreate makes the directory "my logs" itself. The new log has no records, so list prints
// nothing and still returns 0.
TEST_F(ListTest, DirectoryWithBlanks) {
  logtool::Args args{(dir / "my logs").string(), {}};
  testing::internal::CaptureStderr();
  ASSERT_EQ(logtool::RunCreate(args), 0);
  testing::internal::GetCapturedStderr();
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  int rc = logtool::RunList(args);
  std::string out = testing::internal::GetCapturedStdout();
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(rc, 0) << err;
  EXPECT_EQ(out, "");
}

// Needs a file system that tells upper from lower case, since Log and log must be two directories.
TEST_F(ListTest, SiblingDirectoriesThatDifferInCase) {
  testing::internal::CaptureStderr();
  for (const char* d : {"Log", "log"}) ASSERT_EQ(logtool::RunCreate({(dir / d).string(), {}}), 0);
  testing::internal::GetCapturedStderr();
  LogBuffer rec;
  table::Use((dir / "Log" / "TAVO.DBF").string(), &rec, sizeof rec);
  ASSERT_EQ(errors::ErrorCode, 0);
  table::ClearRecord();
  rec.call.set("W1AW");
  table::Append();
  table::CloseDatabases();
  struct Case {
    const char* given;
    int status;
    std::string out;
  };
  // The one record is in Log, so the output shows which directory was opened: log lists nothing,
  // Log lists W1AW, and LOG, which was never created, ends with status 2.
  for (const Case& c : {Case{"log", 0, ""}, Case{"Log", 0, "1\t \t\t\tW1AW\t\t\t\t\tF\t\t\n"},
                        Case{"LOG", 2, ""}}) {
    SCOPED_TRACE(c.given);
    logtool::Args args{(dir / c.given).string(), {}};
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(logtool::RunList(args), c.status);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.out);
    std::string err = testing::internal::GetCapturedStderr();
    if (c.status != 0) {
      // the path as the user gave it
      EXPECT_EQ(err, "tavo-log: error 2 (File not found): Failure to open " +
                         (dir / "LOG" / "TAVO.DBF").string() + " [OpenDbf]\n");
    }
  }
}

TEST_F(ListTest, ErrorsGiveCodeTextMessageAndStatus) {
  // With the table gone, list returns the engine's error code, 2, as its status.
  fs::remove(dir / "TAVO.DBF");
  std::string out, err;
  EXPECT_EQ(List(out, err), 2);
  // rfind from position 0 matches only at the start, so the message has to begin with this text.
  EXPECT_EQ(err.rfind("tavo-log: error 2 (File not found): Failure to open ", 0), 0u) << err;
  std::ofstream(dir / "TAVO.DBF", std::ios::binary) << "\x04junk";
  EXPECT_EQ(List(out, err), 210);
  EXPECT_NE(err.find("error 210 ("), std::string::npos) << err;
  EXPECT_NE(err.find(" is not a dBASE database."), std::string::npos) << err;
  EXPECT_EQ(out, "");
}

// list only reads: a log the user may only read is listed.
TEST_F(ListTest, AReadOnlyLogIsListed) {
  LogBuffer rec;
  table::Use((dir / "TAVO.DBF").string(), &rec, sizeof rec);
  ASSERT_EQ(errors::ErrorCode, 0) << errors::ErrorMessage;
  table::ClearRecord();
  rec.call.set("DL1ABC");
  table::Append();
  table::CloseDatabases();
  // Write permission is taken away only after the record is stored and the table closed.
  for (const char* f : {"TAVO.DBF", "TAVO.DBT"})
    fs::permissions(dir / f,
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  std::string out, err;
  EXPECT_EQ(List(out, err), 0) << err;
  EXPECT_NE(out.find("1\t \t"), std::string::npos) << out;
  EXPECT_NE(out.find("\tDL1ABC"), std::string::npos) << out;
}

TEST_F(ListTest, CommandLineChoosesTheDirectory) {
  ASSERT_TRUE(fs::exists(Tool)) << Tool << " was not built";
  std::string d = dir.string();
  // The single quotes keep blanks in the paths together in the shell. Each run overwrites the
  // files o and e, so Slurp sees the output of the latest run only.
  auto run = [&](const std::string& cmd) {
    return std::system((cmd + " >'" + d + "/o' 2>'" + d + "/e'").c_str());
  };
  // std::system returns a wait status, not the exit status. A program ended by a signal gives -1,
  // which matches none of the expected values.
  auto status = [](int rc) { return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1; };
  EXPECT_EQ(status(run("'" + Tool + "' --help")), 0);
  EXPECT_NE(Slurp(dir / "o").find("create"), std::string::npos);
  fs::path other = dir / "other";
  // --dir wins over TAVO_DIR: the log appears in other although the variable names a different
  // directory.
  EXPECT_EQ(status(run("TAVO_DIR='" + d + "/nowhere' '" + Tool + "' --dir '" + other.string() +
                       "' create")),
            0);
  EXPECT_TRUE(fs::exists(other / "TAVO.DBF"));
  // The refusal shows that TAVO_DIR was used, because only that directory already holds a log.
  EXPECT_EQ(status(run("TAVO_DIR='" + other.string() + "' '" + Tool + "' create")), 1);
  EXPECT_NE(Slurp(dir / "e").find("already exists"), std::string::npos);
  fs::path xdg = dir / "xdg";
  // Without TAVO_DIR the log goes to tavo under XDG_DATA_HOME; without that as well, to
  // .local/share/tavo under HOME.
  EXPECT_EQ(
      status(run("env -u TAVO_DIR XDG_DATA_HOME='" + xdg.string() + "' '" + Tool + "' create")), 0);
  EXPECT_TRUE(fs::exists(xdg / "tavo" / "TAVO.DBT"));
  fs::path home = dir / "home";
  EXPECT_EQ(status(run("env -u TAVO_DIR -u XDG_DATA_HOME HOME='" + home.string() + "' '" + Tool +
                       "' create")),
            0);
  EXPECT_TRUE(fs::exists(home / ".local" / "share" / "tavo" / "TAVO.DBF"));
  // A missing directory gives 3, whereas a missing table in an existing directory gives 2.
  EXPECT_EQ(status(run("'" + Tool + "' --dir '" + d + "/missing' list")), 3);
  EXPECT_EQ(status(run("'" + Tool + "' --dir '" + d + "' frobnicate")), 2);
}

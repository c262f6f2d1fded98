// tavo-log create: the new log's exact bytes, and never overwriting.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "errors/errors.h"
#include "logtool/check.h"
#include "logtool/common.h"
#include "platform/backend.h"
#include "platform/heap.h"
#include "support/files.h"
#include "table/table.h"

namespace fs = std::filesystem;

namespace {

std::string Slurp(const fs::path& p) { return testsupport::ReadFile(p); }

// Each test works in a directory of its own below the system's temporary one. SetUp only chooses
// the path and does not create it, so a test either lets create make it or makes it itself. The
// table engine and its error code are global to the process, which is why SetUp resets them and
// TearDown closes what a failed test left open.
class LogtoolTest : public ::testing::Test {
protected:
  fs::path dir;
  void SetUp() override {
    platform::StartHeadless();
    platform::HeapInit(1 << 20);
    errors::HaltOnError = false;
    errors::ErrorCode = 0;
    table::InitTable();
    // The random number keeps test processes that run at the same time out of each other's
    // directories.
    std::random_device rd;
    dir = fs::temp_directory_path() / ("tavo-logtool-" + std::to_string(rd()));
  }
  void TearDown() override {
    table::CloseDatabases();
    std::error_code ec;
    // With the error code argument a failed removal does not throw out of TearDown; a directory
    // that was never created is no error.
    fs::remove_all(dir, ec);
  }
  // Returns the command's exit code. What it wrote to stderr goes to *err, or is dropped when err
  // is null; the capture is ended in either case, as the next one could not start otherwise.
  int Run(logtool::RunFn fn, const fs::path& where, std::string* err = nullptr) {
    logtool::Args args{where.string(), {}};
    testing::internal::CaptureStderr();
    int rc = fn(args);
    std::string e = testing::internal::GetCapturedStderr();
    if (err) *err = e;
    return rc;
  }
};

} // namespace

TEST_F(LogtoolTest, CreateWritesTheEmptyLogExactly) {
  fs::path where = dir / "deep" / "er.d";
  ASSERT_EQ(Run(logtool::RunCreate, where), 0);
  std::string dbf = Slurp(where / "TAVO.DBF");
  // 32 bytes of header, ten field descriptors of 32 bytes and the closing byte 13: 353. With the
  // end-of-file byte an empty table has 354 bytes.
  const int hl = 32 + 10 * 32 + 1;
  ASSERT_EQ(dbf.size(), size_t(hl + 1));
  // 128 + 3: the version byte of a table that has a memo file.
  EXPECT_EQ(uint8_t(dbf[0]), 131);
  EXPECT_EQ(uint8_t(dbf[1]), 126); // 2026-12-20 on the headless clock
  EXPECT_EQ(dbf[2], 12);
  EXPECT_EQ(dbf[3], 20);
  EXPECT_EQ(dbf.substr(4, 4), std::string(4, '\0'));
  // Low byte first: 353 is 97 + 1 * 256. The casts keep bytes above 127 from turning negative
  // where char is signed.
  EXPECT_EQ(uint8_t(dbf[8]) | uint8_t(dbf[9]) << 8, hl);
  // One byte for the deletion mark and 75 for the fields listed below.
  EXPECT_EQ(uint8_t(dbf[10]) | uint8_t(dbf[11]) << 8, 76);
  const std::vector<std::tuple<std::string, char, int>> fields = {
      {"DATE", 'D', 8},  {"TIME", 'C', 5},   {"CALL", 'C', 11}, {"FREQ", 'C', 6},
      {"MODE", 'C', 3},  {"NUMBER", 'C', 6}, {"INFO", 'M', 10}, {"SUBD", 'L', 1},
      {"NAME", 'C', 10}, {"QTH", 'C', 15}};
  for (size_t i = 0; i < fields.size(); ++i) {
    auto& [name, type, len] = fields[i];
    std::string d = dbf.substr(32 + 32 * i, 32);
    EXPECT_EQ(d.substr(0, 11), name + std::string(11 - name.size(), '\0'));
    EXPECT_EQ(d[11], type);
    EXPECT_EQ(uint8_t(d[16]), len);
    EXPECT_EQ(d[17], 0);
  }
  EXPECT_EQ(dbf[hl - 1], 13);
  EXPECT_EQ(dbf[hl], 26);

  std::string dbt = Slurp(where / "TAVO.DBT");
  std::string want(513, '\0');
  want[0] = 1, want[512] = 26;
  EXPECT_EQ(dbt, want);

  // It opens over the application's 80-byte record buffer.
  alignas(8) char buffer[80];
  table::Use((where / "TAVO.DBF").string(), buffer, 80);
  EXPECT_EQ(errors::ErrorCode, 0) << errors::ErrorMessage;
  EXPECT_EQ(table::RecCount(), 0);
  table::CloseDatabases();
  EXPECT_EQ(Slurp(where / "TAVO.DBF"), dbf); // only read: unchanged

  // Both indexes, empty: a header node and the placeholder node 1 (the
  // version word 21553, the key length, record count 0, node 1 naming
  // itself), and the new log passes the check.
  for (auto [name, k] : {std::pair{"tavo.ind", 6}, {"tavc.ind", 11}}) {
    SCOPED_TRACE(name);
    std::string ind = Slurp(where / name);
    // A node takes k + 21 bytes, so the files have 54 and 64 bytes.
    ASSERT_EQ(ind.size(), size_t(2 * (k + 21)));
    EXPECT_EQ(ind.substr(0, 2), "\x31\x54");
    EXPECT_EQ(ind[10], k);
    EXPECT_EQ(ind.substr(13, 4), std::string(4, '\0'));
    // The explicit length 8 is needed: without it the string would end at the first zero byte.
    EXPECT_EQ(ind.substr(size_t(k + 21), 8), std::string("\0\0\0\0\1\0\0\0", 8));
  }
  EXPECT_EQ(logtool::CheckLog(where.string()), std::vector<std::string>{});
  EXPECT_EQ(Run(logtool::RunCheck, where), 0);
}

TEST_F(LogtoolTest, CreateNeverOverwrites) {
  struct Case {
    std::vector<std::pair<std::string, std::string>> present;
  };
  const std::vector<Case> cases = {
      {{{"TAVO.DBF", "old table"}}},
      {{{"TAVO.DBT", "old memos"}}},
      {{{"tavo.dbf", "lower-case name from a DOS disk"}}},
      {{{"TAVO.DBF", "a"}, {"TAVO.DBT", "b"}}},
      {{{"TAVC.IND", "an index left behind"}}},
      {{{"tavo.ind", "an index left behind"}}},
  };
  for (const Case& c : cases) {
    // Files of the previous case would cause a refusal themselves and spoil the count below.
    fs::remove_all(dir);
    fs::create_directories(dir);
    for (auto& [name, bytes] : c.present) std::ofstream(dir / name, std::ios::binary) << bytes;
    std::string err;
    EXPECT_EQ(Run(logtool::RunCreate, dir, &err), 1);
    EXPECT_NE(err.find("already exists"), std::string::npos) << err;
    size_t files = 0;
    for (auto& e : fs::directory_iterator(dir)) {
      (void)e;
      ++files;
    }
    // Catches a create that writes one file before it finds another: with only TAVO.DBT present, a
    // new TAVO.DBF would make the count 2.
    EXPECT_EQ(files, c.present.size()); // nothing added
    for (auto& [name, bytes] : c.present) EXPECT_EQ(Slurp(dir / name), bytes);
  }
}

TEST_F(LogtoolTest, CreatedLogReadsInAnIndependentReader) {
  ASSERT_EQ(Run(logtool::RunCreate, dir), 0);
  std::string script = std::string(TAVO_SOURCE_DIR) + "/tests/table/dbf_crosscheck.py";
  std::string cmd = "/usr/bin/python3 '" + script + "' read '" + (dir / "TAVO.DBF").string() +
                    "' '" + (dir / "out.txt").string() + "' 2>'" + (dir / "err.txt").string() + "'";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << Slurp(dir / "err.txt");
  EXPECT_EQ(Slurp(dir / "out.txt"), "count 0\ndbfread\ncount 0\n");
  // The fields as the independent reader sees them: the log's ten, in order.
  cmd = "/usr/bin/python3 '" + script + "' fields '" + (dir / "TAVO.DBF").string() + "' '" +
        (dir / "fields.txt").string() + "' 2>'" + (dir / "err.txt").string() + "'";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << Slurp(dir / "err.txt");
  EXPECT_EQ(Slurp(dir / "fields.txt"), "DATE D 8 0\nTIME C 5 0\nCALL C 11 0\nFREQ C 6 0\n"
                                       "MODE C 3 0\nNUMBER C 6 0\nINFO M 10 0\nSUBD L 1 0\n"
                                       "NAME C 10 0\nQTH C 15 0\n");
}

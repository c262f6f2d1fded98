// The writer's open of the log: a pack cut off at any moment is finished
// (every contact keeps its own memo), work files left by a kill are removed,
// and the table's and memo file's headers are made to tell what is on the
// disk; check reports a pack cut off and changes nothing.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <map>
#include <sys/wait.h>

#include "log_fixture.h"
#include "logtool/check.h"
#include "platform/backend.h"
#include "platform/heap.h"
#include "support/files.h"
#include "table/commit.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::WriteFile;

class LogFiles : public ::testing::Test {
protected:
  fs::path dir;
  void SetUp() override {
    platform::StartHeadless();
    platform::HeapInit(8 << 20);
    errors::HaltOnError = false;
    errors::ErrorCode = 0;
    table::ClearSlots();
    table::InitTable();
    ndx::InitIndex();
    memo::InitMemo();
    std::random_device rd;
    for (;;) {
      dir = fs::temp_directory_path() / ("tavo-logfiles-" + std::to_string(rd()));
      if (fs::create_directory(dir)) break;
    }
    setenv("TAVO_DIR", dir.c_str(), 1);
  }
  void TearDown() override {
    table::CloseDatabases();
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  std::string Path(const std::string& name) const { return (dir / name).string(); }
  void Open() {
    errors::ErrorCode = 0;
    logbook::OpenLogFiles();
    ASSERT_EQ(errors::ErrorCode, 0) << errors::ErrorMessage;
  }
  static uint32_t HeaderCount(const std::string& dbf) {
    return uint32_t(uint8_t(dbf[4])) | uint32_t(uint8_t(dbf[5])) << 8 |
           uint32_t(uint8_t(dbf[6])) << 16 | uint32_t(uint8_t(dbf[7])) << 24;
  }
  // What python3-dbf and dbfread count in the table.
  std::string ReaderCounts() {
    const std::string reader = std::string(TAVO_SOURCE_DIR) + "/tests/table/dbf_crosscheck.py";
    const std::string out = Path("seen.txt");
    int rc = std::system(("/usr/bin/python3 '" + reader + "' read '" + Path("TAVO.DBF") + "' '" +
                          out + "' 2>'" + Path("py.err") + "'")
                             .c_str());
    if (rc != 0) return "reader failed: " + ReadFile(Path("py.err"));
    std::string counts, text = ReadFile(out);
    for (size_t at = text.find("count "); at != std::string::npos; at = text.find("count ", at + 1))
      counts += text.substr(at, text.find('\n', at) - at) + ";";
    return counts;
  }
};

// A pack whose intent file was written, cut off after its first rename: the
// table holds the new block numbers, the memo file is still the old one. The
// next open finishes it; check, before that, says so and changes nothing.
TEST_F(LogFiles, APackCutOffBetweenItsRenamesIsFinishedByTheNextOpen) {
  ASSERT_TRUE(logtest::MakeLog(dir.string(), 30));
  Open();
  for (int32_t r : {2, 7, 8, 20}) {
    table::Go(r);
    table::DeleteRec();
  }
  table::CloseDatabases();
  const std::string oldMemo = ReadFile(Path("TAVO.DBT"));
  Open();
  table::Pack();
  ASSERT_EQ(errors::ErrorCode, 0) << errors::ErrorMessage;
  ASSERT_TRUE(logtest::ForeignMemos().empty());
  const std::string packedTable = ReadFile(Path("TAVO.DBF"));
  const std::string packedMemo = ReadFile(Path("TAVO.DBT"));
  table::CloseDatabases();
  // The files as a cut between the renames leaves them: the new table in
  // place, the new memo file still a work file beside the old one, and the
  // intent. The old memo file read with the new numbers gives wrong memos.
  WriteFile(Path("TAVO.$$$"), packedMemo);
  WriteFile(Path("TAVO.DBT"), oldMemo);
  WriteFile(Path("TAVO.PK$"), "tavo pack intent 1\nTAVO.DB$\tTAVO.DBF\nTAVO.$$$\tTAVO.DBT\nend\n");
  const std::string before = ReadFile(Path("TAVO.DBF")) + ReadFile(Path("TAVO.DBT"));

  std::vector<std::string> problems = logtool::CheckLog(dir.string());
  ASSERT_FALSE(problems.empty());
  EXPECT_EQ(problems[0], dir.string() +
                             "/TAVO.DBF: a pack was cut off; the next start of Tavo or reindex "
                             "finishes it");
  EXPECT_EQ(ReadFile(Path("TAVO.DBF")) + ReadFile(Path("TAVO.DBT")), before);
  EXPECT_TRUE(fs::exists(Path("TAVO.PK$")));

  Open();
  EXPECT_EQ(ReadFile(Path("TAVO.DBF")), packedTable);
  EXPECT_EQ(ReadFile(Path("TAVO.DBT")), packedMemo);
  EXPECT_EQ(logtest::ForeignMemos(), std::vector<std::string>{});
  EXPECT_EQ(table::RecCount(), 26);
  for (const char* left : {"TAVO.PK$", "TAVO.DB$", "TAVO.$$$"})
    EXPECT_FALSE(fs::exists(Path(left)));
  table::CloseDatabases();
  EXPECT_EQ(logtool::CheckLog(dir.string()), std::vector<std::string>{});
}

// Work files that no intent names (a kill during a pack's copies, or an
// intent cut off while it was written) are removed by the next open; the
// log is the old one, whole.
TEST_F(LogFiles, LeftoverWorkFilesAreRemovedAtOpen) {
  ASSERT_TRUE(logtest::MakeLog(dir.string(), 12));
  Open();
  table::CloseDatabases();
  const std::string table = ReadFile(Path("TAVO.DBF")), memoFile = ReadFile(Path("TAVO.DBT"));
  for (const std::string intent : {"", "tavo pack intent 1\nTAVO.DB$\tTAVO.DBF\n"}) {
    SCOPED_TRACE(intent.empty() ? "no intent" : "an intent cut off");
    WriteFile(Path("TAVO.DB$"), std::string(127 * 1024, 'x'));
    WriteFile(Path("TAVO.$$$"), std::string(355 * 1024, 'y'));
    WriteFile(Path("tavo.in$"), "z");
    if (!intent.empty()) WriteFile(Path("TAVO.PK$"), intent);
    Open();
    EXPECT_EQ(table::RecCount(), 12);
    EXPECT_EQ(logtest::ForeignMemos(), std::vector<std::string>{});
    table::CloseDatabases();
    for (const char* left : {"TAVO.DB$", "TAVO.$$$", "TAVO.PK$", "tavo.in$"})
      EXPECT_FALSE(fs::exists(Path(left))) << left;
    EXPECT_EQ(ReadFile(Path("TAVO.DBF")), table);
    EXPECT_EQ(ReadFile(Path("TAVO.DBT")), memoFile);
  }
}

// A kill after a record and its end byte were written but before the header
// count: the writer's open makes header, engine and readers agree, and check
// passes without a reindex.
TEST_F(LogFiles, AHeaderLeftBehindByAKillMidAppendIsRepairedAtOpen) {
  ASSERT_TRUE(logtest::MakeLog(dir.string(), 40));
  Open();
  ASSERT_TRUE(logtest::AddContact(41));
  // The header as the kill left it: the count of 40.
  table::WorkArea* wa = table::Current();
  const uint8_t forty[4] = {40, 0, 0, 0};
  ASSERT_EQ(platform::FileWriteAt(wa->file, 4, forty, 4), 0);
  wa->state = table::Unchanged; // the kill: nothing more was written
  table::CloseDatabases();
  ASSERT_EQ(HeaderCount(ReadFile(Path("TAVO.DBF"))), 40u);
  // An index built over 41 records, as the append had reached it.
  Open();
  EXPECT_EQ(table::RecCount(), 41);
  table::CloseDatabases();
  EXPECT_EQ(HeaderCount(ReadFile(Path("TAVO.DBF"))), 41u);
  EXPECT_EQ(ReaderCounts(), "count 41;count 41;");
  EXPECT_EQ(logtool::CheckLog(dir.string()), std::vector<std::string>{});
}

// A kill after a memo's text but before its header's next free block: the
// writer's open repairs the header, and check passes.
TEST_F(LogFiles, AStaleMemoHeaderIsRepairedAtOpen) {
  ASSERT_TRUE(logtest::MakeLog(dir.string(), 5));
  Open();
  table::CloseDatabases();
  std::string m = ReadFile(Path("TAVO.DBT"));
  const std::string stale = m.substr(0, 4);
  m += std::string((512 - m.size() % 512) % 512, '\0') + "text of a memo cut off\r\n\x1a\x1a";
  m.replace(0, 4, stale);
  WriteFile(Path("TAVO.DBT"), m);
  ASSERT_FALSE(logtool::CheckLog(dir.string()).empty());
  Open();
  table::CloseDatabases();
  EXPECT_EQ(logtool::CheckLog(dir.string()), std::vector<std::string>{});
  // A memo written now goes after the text, not over it.
  Open();
  ASSERT_TRUE(logtest::AddContact(6));
  EXPECT_EQ(logtest::ForeignMemos(), std::vector<std::string>{});
  EXPECT_NE(ReadFile(Path("TAVO.DBT")).find("text of a memo cut off"), std::string::npos);
}

// The memo pack holds nothing per memo in memory: 40,000 contacts with memos
// pack at the default heap of 8 MiB.
TEST_F(LogFiles, PackWithMoreMemosThanTheHeapCouldList) {
  ASSERT_TRUE(logtest::MakeLog(dir.string(), 40000));
  Open();
  table::Go(3);
  table::DeleteRec();
  table::Pack();
  ASSERT_EQ(errors::ErrorCode, 0) << errors::ErrorMessage;
  EXPECT_EQ(table::RecCount(), 39999);
  EXPECT_EQ(logtest::ForeignMemos(), std::vector<std::string>{});
  table::CloseDatabases();
  EXPECT_EQ(logtool::CheckLog(dir.string()), std::vector<std::string>{});
}

// Failures injected through the platform's seam: the n-th event of a kind
// on a file whose name ends in `suffix` fails with `error` (every one from
// the n-th on when `sticky`).
struct Injection {
  platform::FileEvent kind = platform::FileEvent::Write;
  std::string suffix;
  int at = 0, seen = 0, error = 0;
  bool sticky = false;
};
Injection inject;
int Inject(const platform::FileEventInfo& e) {
  if (e.kind != inject.kind || e.path.size() < inject.suffix.size() ||
      e.path.compare(e.path.size() - inject.suffix.size(), inject.suffix.size(), inject.suffix) !=
          0)
    return 0;
  ++inject.seen;
  return inject.seen == inject.at || (inject.sticky && inject.seen > inject.at) ? inject.error : 0;
}

// A read the disk fails is reported as the read error with the file's name,
// never as a verdict on the file (210) or an end of file (213).
TEST_F(LogFiles, AFailedReadIsReportedAsTheReadError) {
  ASSERT_TRUE(logtest::MakeLog(dir.string(), 20));
  inject = {platform::FileEvent::Read, "/TAVO.DBF", 1, 0, EIO, true};
  platform::FileSeam = Inject;
  errors::ErrorCode = 0;
  table::Use(Path("TAVO.DBF"), &logbook::LogRecord, sizeof logbook::LogRecord);
  platform::FileSeam = nullptr;
  EXPECT_EQ(errors::ErrorCode, 100);
  EXPECT_NE(errors::ErrorMessage.find("TAVO.DBF"), std::string::npos) << errors::ErrorMessage;

  // Opened afresh: only record 1 has been read.
  table::Use(Path("TAVO.DBF"), &logbook::LogRecord, sizeof logbook::LogRecord);
  ASSERT_EQ(errors::ErrorCode, 0) << errors::ErrorMessage;
  inject = {platform::FileEvent::Read, "/TAVO.DBF", 1, 0, EIO, true};
  platform::FileSeam = Inject;
  for (int32_t r : {2, 3, 12}) { // a walk's read-ahead, then a record alone
    table::GotoRecord(r);
    EXPECT_EQ(errors::ErrorCode, 100) << r;
    EXPECT_NE(errors::ErrorMessage.find("TAVO.DBF"), std::string::npos) << errors::ErrorMessage;
  }
  platform::FileSeam = nullptr;
  // A record that is really cut short is still 213.
  table::WorkArea* wa = table::Current();
  const uint64_t cut = uint64_t(wa->headerLength) + 19u * wa->recordLength + 10;
  ASSERT_EQ(platform::FileSeek(wa->file, cut), 0);
  ASSERT_EQ(platform::FileTruncate(wa->file), 0);
  table::GotoRecord(20);
  EXPECT_EQ(errors::ErrorCode, 213);
}

// Pack's error paths remove the work files they made: a write that fails
// at any point of a pack (a full disk), or any of its renames, leaves no
// work file beside the log unless an intent file says the next open is to
// finish the pack; and after that open every contact has its own memo.
TEST_F(LogFiles, APackThatFailsLeavesNoWorkFiles) {
  ASSERT_TRUE(logtest::MakeLog(dir.string(), 60));
  int failures = 0, finishedByOpen = 0;
  for (platform::FileEvent kind : {platform::FileEvent::Write, platform::FileEvent::Rename}) {
    // Every one of the first writes and renames, then ever sparser ones.
    for (int at = 1;; at = at < 12 ? at + 1 : at * 3 / 2) {
      Open();
      const int32_t before = table::RecCount();
      for (int32_t r = 1; r <= before; r += 7) {
        table::Go(r);
        table::DeleteRec();
      }
      inject = {kind, kind == platform::FileEvent::Write ? "$" : "", at, 0, ENOSPC, false};
      platform::FileSeam = Inject;
      errors::ErrorCode = 0;
      table::Pack();
      platform::FileSeam = nullptr;
      const bool failed = errors::ErrorCode != 0;
      table::CloseDatabases();
      const bool intent = fs::exists(Path("TAVO.PK$"));
      if (!intent) {
        for (const char* f : {"TAVO.DB$", "TAVO.$$$", "tavo.in$", "tavc.in$"})
          EXPECT_FALSE(fs::exists(Path(f))) << f << " after failure " << at;
      }
      Open();
      EXPECT_EQ(logtest::ForeignMemos(), std::vector<std::string>{}) << "failure " << at;
      table::CloseDatabases();
      EXPECT_EQ(logtool::CheckLog(dir.string()), std::vector<std::string>{}) << "failure " << at;
      if (!failed) break;
      ++failures;
      finishedByOpen += intent;
      // Contacts for the next pack to remove.
      Open();
      for (int n = 0; n < 9; ++n) ASSERT_TRUE(logtest::AddContact(5000 + at * 10 + n));
      table::CloseDatabases();
    }
  }
  std::printf("pack failures: %d injected, %d finished by the next open\n", failures,
              finishedByOpen);
  EXPECT_GT(failures, 10);
}

// Kills at random moments of packs of a log with memos: after each, the
// log opens as Tavo opens it and every contact's memo is its own.
TEST_F(LogFiles, KillsDuringPacksNeverGiveAContactAnotherOnesMemo) {
  ASSERT_TRUE(logtest::MakeLog(dir.string(), 1500));
  const std::string d = dir.string();
  std::mt19937 master(20261221);
  std::map<std::string, int> outcomes;
  int kills = 0, packsDone = 0;
  const int runs = 40;
  for (int run = 0; run < runs && !HasFailure(); ++run) {
    const int delayMs = int(master() % 400) + 20;
    const std::string script =
        ": > '" + d + "/progress'\n'" + std::string(LOG_PACK_CHILD) + "' " +
        std::to_string(master()) + " > '" + d + "/progress' 2>&1 & pid=$!\n" + "sleep " +
        std::to_string(delayMs / 1000.0) + "\nkill -9 $pid 2>/dev/null; wait $pid; echo $? > '" +
        d + "/status'\n";
    WriteFile(Path("run.sh"), script);
    ASSERT_EQ(std::system(("sh '" + Path("run.sh") + "' 2>/dev/null").c_str()), 0);
    const int status = std::atoi(ReadFile(Path("status")).c_str());
    ASSERT_EQ(status, 137) << "the child ended by itself: " << ReadFile(Path("progress"));
    ++kills;
    const std::string progress = ReadFile(Path("progress"));
    for (size_t at = progress.find("pack "); at != std::string::npos;
         at = progress.find("pack ", at + 1))
      ++packsDone;
    // What the kill left, before the open.
    std::string left;
    if (table::CommitPending(Path("TAVO.DBF")))
      left = "commit cut off (finished at open)";
    else if (fs::exists(Path("TAVO.DB$")) || fs::exists(Path("TAVO.$$$")))
      left = "work files left (removed at open)";
    else
      left = "no pack files";
    ++outcomes[left];
    Open();
    EXPECT_EQ(logtest::ForeignMemos(), std::vector<std::string>{}) << "run " << run << ": " << left;
    table::CloseDatabases();
    for (const char* f : {"TAVO.DB$", "TAVO.$$$", "TAVO.PK$"})
      EXPECT_FALSE(fs::exists(Path(f))) << "run " << run << ": " << f;
    std::vector<std::string> problems = logtool::CheckLog(d);
    EXPECT_EQ(problems, std::vector<std::string>{}) << "run " << run << ": " << left;
  }
  std::printf("pack kills: %d kills, %d packs returned;", kills, packsDone);
  for (auto& [what, n] : outcomes) std::printf(" %s: %d;", what.c_str(), n);
  std::printf("\n");
  EXPECT_EQ(kills, runs);
}

} // namespace

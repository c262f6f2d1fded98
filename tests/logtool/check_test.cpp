// tavo-log check and reindex on a log directory: a stale index is refused by
// the engine and reported by the check; reindex repairs it.
#include "index/index_fixture.h"
#include "log/keys.h"
#include "log/layout.h"
#include "logtool/check.h"
#include "memo/memo.h"

#include <cstring>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace indextest {
namespace {

using LogRec = logbook::LogBuffer;

// A new memo file: next free block 1, then one end-of-memo byte at 512.
std::string EmptyMemoFile() {
  std::string m(513, '\0');
  m[0] = 1;
  m[512] = 26;
  return m;
}

// The growth of this process's peak resident size while `run` runs, in KiB;
// -1 where the system cannot reset the peak first.
long PeakGrowthKiB(const std::function<void()>& run) {
  auto statusKiB = [](const std::string& field) {
    std::ifstream f("/proc/self/status");
    for (std::string line; std::getline(f, line);)
      if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
    return -1L;
  };
  // 5: the peak starts again from the present resident size.
  if (!(std::ofstream("/proc/self/clear_refs") << "5")) return -1;
  const long before = statusKiB("VmHWM");
  if (before < 0 || before > statusKiB("VmRSS") + 1024) return -1;
  run();
  return statusKiB("VmHWM") - before;
}

// The address sanitizer keeps freed memory aside: its peak is not the tool's.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool Sanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool Sanitized = true;
#else
constexpr bool Sanitized = false;
#endif
#else
constexpr bool Sanitized = false;
#endif

class LogToolTest : public IndexTest {
protected:
  LogRec rec;
  void OpenLog() {
    table::Use(Path("TAVO.DBF"), &rec, sizeof rec);
    ASSERT_EQ(errors::ErrorCode, 0) << errors::ErrorMessage;
  }
  void AddContact(const std::string& call, const std::string& number) {
    table::ClearRecord();
    rec.date.set("07/05/91");
    rec.call.set(call);
    rec.number.set(number);
    table::Append();
    ASSERT_EQ(errors::ErrorCode, 0) << errors::ErrorMessage;
  }
  void SetUp() override {
    IndexTest::SetUp();
    ASSERT_EQ(table::CreateDbf(Path("TAVO.DBF"), logbook::LogFields(), true), 0);
    WriteFile(Path("TAVO.DBT"), EmptyMemoFile());
    OpenLog();
    for (auto [c, n] : {std::pair{"k1abc", "12345"}, {"dl1aa", "777"}, {"w2xyz", "12345"}})
      AddContact(c, n);
    ndx::MakeIndex(logbook::NumberKey, Path("tavo.ind"));
    ndx::MakeIndex(logbook::CallKey, Path("tavc.ind"));
    ASSERT_EQ(errors::ErrorCode, 0) << errors::ErrorMessage;
    table::CloseDatabases();
  }
  int Run(int (*fn)(const logtool::Args&)) {
    logtool::Args args;
    args.dir = dir.string();
    return fn(args);
  }
};

TEST_F(LogToolTest, KeyMakersUpperCaseAtFullWidth) {
  OpenLog();
  table::Go(2);
  EXPECT_EQ(logbook::CallKey(), "DL1AA      ");
  EXPECT_EQ(logbook::NumberKey(), "777   ");
}

TEST_F(LogToolTest, StaleIndexIsRefusedReportedAndRepaired) {
  EXPECT_TRUE(logtool::CheckLog(dir.string()).empty());
  EXPECT_EQ(Run(logtool::RunCheck), 0);

  // Appended to while the indexes were not open.
  OpenLog();
  AddContact("g3zzz", "4242");
  ndx::Set_Index_To(Path("tavo.ind") + " NOCACHE", 1, logbook::NumberKey);
  EXPECT_EQ(errors::ErrorCode, 222);
  EXPECT_NE(errors::ErrorMessage.find("Record count mismatch between"), std::string::npos);
  table::CloseDatabases();

  auto problems = logtool::CheckLog(dir.string());
  ASSERT_FALSE(problems.empty());
  EXPECT_NE(problems[0].find("header record count 3 differs from the table's 4"), std::string::npos)
      << problems[0];
  EXPECT_EQ(Run(logtool::RunCheck), 1);

  EXPECT_EQ(Run(logtool::RunReindex), 0);
  EXPECT_TRUE(logtool::CheckLog(dir.string()).empty());
  OpenLog();
  ndx::Set_Index_To(Path("tavo.ind") + " NOCACHE", 1, logbook::NumberKey);
  ndx::Set_Index_To(Path("tavc.ind") + " NOCACHE", 2, logbook::CallKey);
  EXPECT_EQ(errors::ErrorCode, 0) << errors::ErrorMessage;
  ndx::SET_ORDER_TO(2);
  ndx::FIND("G3");
  EXPECT_TRUE(ndx::Found);
  EXPECT_EQ(table::RecNo(), 4);
}

// As a kill before close leaves it: the header's count of an older state and
// no end-of-file byte (or the remains of an unfinished record behind the
// last one). Reindex rewrites the header and the end, then the indexes.
TEST_F(LogToolTest, StaleTableHeaderIsRepairedByReindex) {
  const std::string clean = ReadFile(Path("TAVO.DBF"));
  ASSERT_EQ(clean.back(), 26);
  struct {
    const char* label;
    std::string damaged;
  } cases[] = {{"count 0, no end byte", clean.substr(0, clean.size() - 1)},
               {"count 2, half a record", clean.substr(0, clean.size() - 1) + "  K9XY"}};
  cases[0].damaged.replace(4, 4, std::string(4, '\0'));
  cases[1].damaged[4] = 2;
  for (auto& c : cases) {
    SCOPED_TRACE(c.label);
    WriteFile(Path("TAVO.DBF"), c.damaged);
    EXPECT_FALSE(logtool::CheckLog(dir.string()).empty());
    EXPECT_EQ(Run(logtool::RunReindex), 0);
    EXPECT_TRUE(logtool::CheckLog(dir.string()).empty());
    std::string repaired = ReadFile(Path("TAVO.DBF"));
    // Only the date of the header may differ from the clean file.
    ASSERT_EQ(repaired.size(), clean.size());
    EXPECT_EQ(repaired.substr(4), clean.substr(4));
  }
}

TEST_F(LogToolTest, IndexLeftMarkedAsChangingIsReportedAndRepaired) {
  std::string f = ReadFile(Path("tavc.ind"));
  f.replace(size_t(ndx::HMark), 4, "BUSY");
  WriteFile(Path("tavc.ind"), f);
  auto problems = logtool::CheckLog(dir.string());
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].find("tavc.ind: an update was not finished"), std::string::npos)
      << problems[0];
  EXPECT_EQ(Run(logtool::RunReindex), 0);
  EXPECT_TRUE(logtool::CheckLog(dir.string()).empty());
  EXPECT_FALSE(ndx::IndexNeedsRebuild(Path("tavc.ind")));
}

TEST_F(LogToolTest, CheckFindsDamageWithoutChangingTheFiles) {
  // tavc.ind, k = 11, node size 32: node 2's parent no longer names node 1.
  std::string f = ReadFile(Path("tavc.ind"));
  ndx::SetLong(reinterpret_cast<uint8_t*>(f.data()) + 2 * 32 + ndx::NParent, 3);
  WriteFile(Path("tavc.ind"), f);
  std::string before = ReadFile(Path("tavo.ind")) + ReadFile(Path("tavc.ind"));
  auto problems = logtool::CheckLog(dir.string());
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].find("node 2 has parent 3 but hangs below 1"), std::string::npos)
      << problems[0];
  EXPECT_EQ(ReadFile(Path("tavo.ind")) + ReadFile(Path("tavc.ind")), before);

  // A key that its record does not have (which here also breaks the order).
  f = ReadFile(Path("tavo.ind"));
  f[size_t(27 + 21)] = '9';
  WriteFile(Path("tavo.ind"), f);
  problems = logtool::CheckLog(dir.string());
  bool named = false;
  for (auto& p : problems) named = named || p.find("does not have") != std::string::npos;
  EXPECT_TRUE(named);
  EXPECT_GE(problems.size(), 3u) << "both indexes report";
  EXPECT_EQ(Run(logtool::RunReindex), 0);
  EXPECT_TRUE(logtool::CheckLog(dir.string()).empty());
}

// Dates written by other programs: every D field that is neither blank nor a
// real date is reported with its record number, and list shows it as stored.
TEST_F(LogToolTest, DatesThatAreNotDatesAreReportedAndListedAsStored) {
  std::string f = ReadFile(Path("TAVO.DBF"));
  size_t first = f.find("19910705");
  size_t second = f.find("19910705", first + 1);
  size_t third = f.find("19910705", second + 1);
  ASSERT_NE(third, std::string::npos);
  f.replace(first, 8, "20260230");
  f.replace(third, 8, "    HELO");
  WriteFile(Path("TAVO.DBF"), f);
  auto problems = logtool::CheckLog(dir.string());
  ASSERT_EQ(problems.size(), 2u);
  EXPECT_NE(problems[0].find("record 1: DATE holds \"20260230\", which is not a date"),
            std::string::npos)
      << problems[0];
  EXPECT_NE(problems[1].find("record 3: DATE holds \"    HELO\""), std::string::npos)
      << problems[1];
  EXPECT_EQ(ReadFile(Path("TAVO.DBF")), f) << "check changes nothing";
  testing::internal::CaptureStdout();
  EXPECT_EQ(Run(logtool::RunList), 0);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.substr(0, 13), "1\t \t20260230\t");
  EXPECT_NE(out.find("\n3\t \t    HELO\t"), std::string::npos) << out;
}

TEST_F(LogToolTest, ARecordHeldTwiceNamesBothNodesInWalkOrder) {
  // tavo.ind, node size 27: node 1 (record 1) -> right node 2 (record 3) ->
  // right node 3 (record 2). Node 3 now claims record 1, whose first holder
  // the walk met long before.
  std::string f = ReadFile(Path("tavo.ind"));
  ASSERT_EQ(ndx::GetLong(reinterpret_cast<uint8_t*>(f.data()) + 3 * 27 + ndx::NRec), 2);
  ndx::SetLong(reinterpret_cast<uint8_t*>(f.data()) + 3 * 27 + ndx::NRec, 1);
  WriteFile(Path("tavo.ind"), f);
  const std::string ind = Path("tavo.ind") + ": ";
  const std::vector<std::string> want = {
      ind + "record 1 has nodes 1 and 3", ind + "node 3 holds a key that record 1 does not have",
      ind + "record 2 has no node", ind + "header last record 2 is not the last in key order (1)"};
  EXPECT_EQ(logtool::CheckLog(dir.string()), want);
  EXPECT_EQ(ndx::CheckIndexFile(Path("tavo.ind"), logbook::NumberKeyLength,
                                {"12345 ", "777   ", "12345 "}),
            want);
}

TEST_F(LogToolTest, ATableThatIsNotALogIsReportedAndNotReindexed) {
  std::vector<table::NewField> wide = logbook::LogFields();
  wide[2].length = 12;
  struct Case {
    std::vector<table::NewField> fields;
    std::vector<std::string> want;
  };
  const std::string lead = Path("TAVO.DBF") + ": not a log: ";
  for (const Case& c : {Case{{{"CALL", 'C', 11}, {"NUMBER", 'C', 6}, {"QTH", 'C', 15}},
                             {lead + "3 fields where a log has 10",
                              lead + "records of 33 bytes where a log's are 76"}},
                        Case{wide,
                             {lead + "field 3 is CALL C 12 where a log has CALL C 11",
                              lead + "records of 77 bytes where a log's are 76"}}}) {
    SCOPED_TRACE(c.want[0]);
    std::filesystem::remove(Path("TAVO.DBF"));
    ASSERT_EQ(table::CreateDbf(Path("TAVO.DBF"), c.fields, true), 0);
    table::Use(Path("TAVO.DBF"), nullptr, 0);
    for (int i = 0; i < 3; ++i) table::Append();
    ASSERT_EQ(errors::ErrorCode, 0) << errors::ErrorMessage;
    table::CloseDatabases();
    std::string before = ReadFile(Path("tavo.ind")) + ReadFile(Path("tavc.ind"));
    EXPECT_EQ(logtool::CheckLog(dir.string()), c.want);
    testing::internal::CaptureStderr();
    EXPECT_EQ(Run(logtool::RunReindex), 1);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("tavo-log: " + c.want[0] + "\n"), std::string::npos) << err;
    EXPECT_NE(err.find("the indexes were not rebuilt"), std::string::npos) << err;
    EXPECT_EQ(ReadFile(Path("tavo.ind")) + ReadFile(Path("tavc.ind")), before);
  }
}

// However badly a log is damaged, check reports at most 100 problems of
// each kind and counts the rest in one line.
TEST_F(LogToolTest, AtMostAHundredProblemsOfAKind) {
  OpenLog();
  for (int i = 0; i < 247; ++i) AddContact("k" + std::to_string(i), std::to_string(1000 + i));
  ndx::MakeIndex(logbook::NumberKey, Path("tavo.ind"));
  ndx::MakeIndex(logbook::CallKey, Path("tavc.ind"));
  // Every number changed behind the indexes' back.
  for (int32_t r = 1; r <= table::RecCount(); ++r) {
    table::Go(r);
    rec.number.set(std::to_string(5000 + r));
    table::Replace();
  }
  table::CloseDatabases();
  std::vector<std::string> problems = logtool::CheckLog(dir.string());
  size_t ofKind = 0;
  std::string counted;
  for (const std::string& p : problems) {
    if (p.rfind("150 more problems like: ", 0) == 0)
      counted = p;
    else if (p.find("holds a key that record") != std::string::npos)
      ++ofKind;
  }
  EXPECT_EQ(ofKind, 100u);
  EXPECT_NE(counted.find("tavo.ind: node "), std::string::npos) << testing::PrintToString(problems);
  EXPECT_LT(problems.size(), 110u);
}

// Any field names will do: a log written with other names (same order, types
// and widths) is checked and reindexed like one written by create.
TEST_F(LogToolTest, FieldsWithOtherNamesAreALog) {
  std::string dbf = ReadFile(Path("TAVO.DBF"));
  const char* names[] = {"DATUM",  "ZEIT",  "RUF",      "FREQUENZ", "ART",
                         "NUMMER", "NOTIZ", "GESENDET", "NAME",     "ORT"};
  for (size_t i = 0; i < 10; ++i) {
    std::string n(names[i]);
    n.resize(11, '\0');
    dbf.replace(32 + 32 * i, 11, n);
  }
  WriteFile(Path("TAVO.DBF"), dbf);
  EXPECT_EQ(logtool::CheckLog(dir.string()), std::vector<std::string>{});
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  EXPECT_EQ(Run(logtool::RunReindex), 0);
  std::string out = testing::internal::GetCapturedStdout();
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(out + err, "");
}

// While a writer has the log open, check ends with 5 as the other commands
// do, and reads nothing; once it is closed, check runs.
TEST_F(LogToolTest, CheckWhileAWriterHasTheLogOpenEndsWithFive) {
  platform::File writer; // another Tavo, holding the writer's lock
  ASSERT_EQ(platform::FileOpen(Path("TAVO.DBF"), writer), 0);
  ASSERT_EQ(platform::FileLock(writer, true), 0);
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  EXPECT_EQ(Run(logtool::RunCheck), 5);
  std::string out = testing::internal::GetCapturedStdout();
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(out, "");
  EXPECT_NE(err.find("tavo-log: error 5 ("), std::string::npos) << err;
  EXPECT_NE(err.find("in use by another Tavo"), std::string::npos) << err;
  platform::FileClose(writer);
  EXPECT_EQ(Run(logtool::RunCheck), 0);
}

// A FIFO in place of any of the log's files is refused at once, never read
// (a read would wait for a writer for ever; the alarm turns that into a
// failure).
TEST_F(LogToolTest, AFifoInPlaceOfALogFileIsRefusedAtOnce) {
  for (const char* name : {"TAVO.DBF", "TAVO.DBT", "tavo.ind", "tavc.ind"}) {
    SCOPED_TRACE(name);
    const std::string saved = ReadFile(Path(name));
    std::filesystem::remove(Path(name));
    ASSERT_EQ(mkfifo(Path(name).c_str(), 0644), 0);
    alarm(60);
    std::vector<std::string> problems = logtool::CheckLog(dir.string());
    bool named = false;
    for (const std::string& p : problems) named = named || p.find(Path(name)) != std::string::npos;
    EXPECT_TRUE(named) << testing::PrintToString(problems);
    if (std::string(name) == "TAVO.DBF") {
      table::Use(Path(name), &rec, sizeof rec);
      EXPECT_EQ(errors::ErrorCode, 5);
      EXPECT_NE(errors::ErrorMessage.find(Path(name)), std::string::npos) << errors::ErrorMessage;
    } else if (name[0] == 't') {
      OpenLog();
      ndx::Set_Index_To(Path(name), 1, logbook::NumberKey);
      EXPECT_EQ(errors::ErrorCode, 5);
      EXPECT_NE(errors::ErrorMessage.find(Path(name)), std::string::npos) << errors::ErrorMessage;
      EXPECT_FALSE(ndx::IndexNeedsRebuild(Path(name), table::RecCount()));
    } else {
      memo::InitMemo();
      table::Use(Path("TAVO.DBF"), &rec, sizeof rec);
      EXPECT_EQ(errors::ErrorCode, 5);
      EXPECT_NE(errors::ErrorMessage.find(Path(name)), std::string::npos) << errors::ErrorMessage;
    }
    alarm(0);
    table::CloseDatabases();
    std::filesystem::remove(Path(name));
    WriteFile(Path(name), saved);
  }
}

TEST_F(LogToolTest, TheMemoFileAndEveryMemoReferenceAreChecked) {
  // Record r's INFO field (10 bytes at 40) in the file; a memo at block 1.
  const std::string sound = ReadFile(Path("TAVO.DBF"));
  auto withInfo = [&](std::vector<std::pair<int, std::string>> infos) {
    std::string t = sound;
    for (auto& [r, text] : infos)
      t.replace(size_t(353 + (r - 1) * 76 + 40), 10, std::string(10 - text.size(), ' ') + text);
    return t;
  };
  std::string memo = EmptyMemoFile().substr(0, 512) + "73 de K1ABC\r\n\x1a\x1a";
  memo[0] = 2;
  const std::string dbt = Path("TAVO.DBT"), dbf = Path("TAVO.DBF");
  struct Case {
    std::string table, memo; // the memo file's bytes; "dir" for a directory, "" for none
    std::vector<std::string> want;
  };
  const std::vector<Case> cases = {
      {withInfo({{1, "1"}, {2, "0"}, {3, "1"}}), memo, {}},
      {withInfo({{1, "1"}}), "", {dbt + ": missing"}},
      {withInfo({{1, "1"}}), "dir", {dbt + ": is a directory, not a memo file"}},
      {sound, memo.substr(0, 100), {dbt + ": shorter than its 512-byte header"}},
      {withInfo({{1, "1"}}),
       std::string(1, '\5') + memo.substr(1),
       {dbt + ": header next free block 5 where the file's size gives 2"}},
      {withInfo({{1, "-3"}, {2, "2"}, {3, "1x"}}),
       memo,
       {dbt + ": record 1 refers to memo block -3",
        dbt + ": record 2 refers to memo block 2, past the end of the file",
        dbt + ": record 3 has \"1x\" in its memo field, not a block number"}},
      {withInfo({{1, "1"}, {3, "1"}}),
       memo.substr(0, 522),
       {dbt + ": record 1 refers to memo block 1, whose text has no end mark before the end of "
              "the file",
        dbt + ": record 3 refers to memo block 1, whose text has no end mark before the end of "
              "the file"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.want));
    std::filesystem::remove_all(dbt);
    WriteFile(dbf, c.table);
    if (c.memo == "dir")
      std::filesystem::create_directory(dbt);
    else if (!c.memo.empty())
      WriteFile(dbt, c.memo);
    EXPECT_EQ(logtool::CheckLog(dir.string()), c.want);
  }
  // A table that does not say it has a memo file is not a log's.
  std::string three = sound;
  three[0] = 3;
  WriteFile(dbf, three);
  WriteFile(dbt, memo);
  EXPECT_EQ(
      logtool::CheckLog(dir.string()),
      std::vector<std::string>{dbf + ": version byte 3 is that of a table without a memo file"});
}

TEST_F(LogToolTest, EveryProblemIsReportedInBoundedMemory) {
  // A stale table header, a wrong parent link in tavo.ind (k = 6, node size
  // 27) and a tavc.ind made a 64 GiB sparse file past its sound nodes.
  const std::string sound = ReadFile(Path("TAVO.DBF"));
  std::string t = sound;
  t[4] = 99;
  WriteFile(Path("TAVO.DBF"), t);
  std::string f = ReadFile(Path("tavo.ind"));
  ndx::SetLong(reinterpret_cast<uint8_t*>(f.data()) + 2 * 27 + ndx::NParent, 3);
  WriteFile(Path("tavo.ind"), f);
  std::error_code ec;
  std::filesystem::resize_file(Path("tavc.ind"), uint64_t(64) << 30, ec);
  if (ec) GTEST_SKIP() << "no sparse file of 64 GiB here: " << ec.message();
  const std::string parent = Path("tavo.ind") + ": node 2 has parent 3 but hangs below 1";
  EXPECT_EQ(
      logtool::CheckLog(dir.string()),
      (std::vector<std::string>{
          Path("TAVO.DBF") + ": header record count 99 differs from the 3 records in the file",
          parent,
          Path("tavc.ind") + ": holds 2147483647 nodes where the table's 3 records need 3"}));
  // Without a table the indexes are still checked on their own.
  std::filesystem::remove(Path("TAVO.DBF"));
  EXPECT_EQ(
      logtool::CheckLog(dir.string()),
      (std::vector<std::string>{
          Path("TAVO.DBF") + ": cannot be opened (DOS error 2)", parent,
          Path("tavc.ind") + ": holds 2147483647 nodes where its header's 3 records need 3"}));

  // The table grown into a sparse file of 64 MiB: 883,003 records past the
  // three, all zeros, every one of them wrong in its date, its memo field and
  // both indexes. The memory check needs beside the log stays that of a
  // window of keys, however many records there are.
  WriteFile(Path("TAVO.DBF"), sound);
  std::filesystem::resize_file(Path("TAVO.DBF"), uint64_t(64) << 20, ec);
  ASSERT_FALSE(ec) << ec.message();
  const uint64_t head = sound.size() - 3 * 76 - 1;
  const std::string n = std::to_string(((uint64_t(64) << 20) - head) / 76);
  std::vector<std::string> problems;
  const long growth = PeakGrowthKiB([&] { problems = logtool::CheckLog(dir.string()); });
  for (const std::string& line :
       {Path("TAVO.DBF") + ": header record count 3 differs from the " + n + " records in the file",
        Path("tavo.ind") + ": records 4 to " + n + " have no node",
        Path("tavc.ind") + ": records 4 to " + n + " have no node",
        Path("tavc.ind") + ": holds 2147483647 nodes where the table's " + n + " records need " +
            n})
    EXPECT_NE(std::find(problems.begin(), problems.end(), line), problems.end())
        << line << "\n"
        << testing::PrintToString(problems);
  size_t counted = 0;
  for (const std::string& p : problems)
    if (p.find(" more problems like: ") != std::string::npos) ++counted;
  EXPECT_EQ(counted, 2u) << testing::PrintToString(problems); // dates, memo fields
  EXPECT_LT(problems.size(), 220u);
  if (Sanitized || growth < 0) GTEST_SKIP() << "the peak resident size is not measured here";
  RecordProperty("peak_growth_kib", std::to_string(growth));
  EXPECT_LT(growth, 16 * 1024) << "KiB";
}

// The table is read a window of records at a time: nodes of records past
// the first window are compared with their keys too, a record held twice is
// found in either window, and a run of records without a node goes on
// across the windows' boundary.
TEST_F(LogToolTest, EveryWindowOfRecordsIsCheckedAgainstTheIndexes) {
  const int64_t w = ndx::IndexCheckWindow, count = w + 100;
  std::string image = ReadFile(Path("TAVO.DBF"));
  const size_t head = image.size() - 3 * 76 - 1;
  const std::string first = image.substr(head, 76);
  image.resize(head);
  for (int i = 0; i < 4; ++i) image[size_t(4 + i)] = char(uint32_t(count) >> (8 * i));
  image.reserve(head + size_t(count) * 76 + 1);
  for (int64_t r = 1; r <= count; ++r) {
    std::string rec = first;
    // CALL at 14 (11 bytes) and NUMBER at 34 (6): distinct, in no order.
    const std::string number = std::to_string((r * 7919) % 900000 + 100000);
    rec.replace(14, 11, ("K" + number + "    ").substr(0, 11));
    rec.replace(34, 6, number);
    image += rec;
  }
  image += char(26);
  WriteFile(Path("TAVO.DBF"), image);
  OpenLog();
  ndx::MakeIndex(logbook::NumberKey, Path("tavo.ind"));
  ndx::MakeIndex(logbook::CallKey, Path("tavc.ind"));
  ASSERT_EQ(errors::ErrorCode, 0) << errors::ErrorMessage;
  table::CloseDatabases();
  EXPECT_EQ(logtool::CheckLog(dir.string()), std::vector<std::string>{});

  // Node size 27: the node of record w now claims record 5, that of record
  // w + 1 record w + 3.
  std::string f = ReadFile(Path("tavo.ind"));
  auto* nodes = reinterpret_cast<uint8_t*>(f.data());
  auto nodeOf = [&](int64_t r) {
    for (int64_t node = 1; node <= count; ++node)
      if (ndx::GetLong(nodes + node * 27 + ndx::NRec) == r) return node;
    return int64_t(0);
  };
  const int64_t n5 = nodeOf(5), nw = nodeOf(w), nw1 = nodeOf(w + 1), nw3 = nodeOf(w + 3);
  ndx::SetLong(nodes + nw * 27 + ndx::NRec, 5);
  ndx::SetLong(nodes + nw1 * 27 + ndx::NRec, int32_t(w + 3));
  WriteFile(Path("tavo.ind"), f);
  const std::string ind = Path("tavo.ind") + ": ";
  auto twice = [&](int64_t r, int64_t a, int64_t b) {
    return std::vector<std::string>{ind + "record " + std::to_string(r) + " has nodes " +
                                        std::to_string(a) + " and " + std::to_string(b),
                                    ind + "record " + std::to_string(r) + " has nodes " +
                                        std::to_string(b) + " and " + std::to_string(a)};
  };
  std::vector<std::string> problems = logtool::CheckLog(dir.string());
  ASSERT_EQ(problems.size(), 5u) << testing::PrintToString(problems);
  auto has = [&](const std::vector<std::string>& either) {
    for (const std::string& p : problems)
      if (std::find(either.begin(), either.end(), p) != either.end()) return true;
    return false;
  };
  EXPECT_TRUE(has(twice(5, n5, nw))) << testing::PrintToString(problems);
  EXPECT_TRUE(has(twice(w + 3, nw3, nw1))) << testing::PrintToString(problems);
  EXPECT_TRUE(
      has({ind + "node " + std::to_string(nw) + " holds a key that record 5 does not have"}));
  EXPECT_TRUE(has({ind + "node " + std::to_string(nw1) + " holds a key that record " +
                   std::to_string(w + 3) + " does not have"}));
  EXPECT_EQ(problems.back(), ind + "records " + std::to_string(w) + " to " + std::to_string(w + 1) +
                                 " have no node");
}

// Appends in falling key order make tavo.ind one chain of left links, as
// deep as the log is long: the walk holds a few numbers per level and keeps
// keys only for the levels near the root, so it checks a chain of 300,000
// nodes in bounded memory, deep damage included.
TEST_F(LogToolTest, ATreeAsDeepAsTheLogIsCheckedInBoundedMemory) {
  const int32_t count = 300000;
  std::string image = ReadFile(Path("TAVO.DBF"));
  const size_t head = image.size() - 3 * 76 - 1;
  const std::string first = image.substr(head, 76);
  image.resize(head);
  for (int i = 0; i < 4; ++i) image[size_t(4 + i)] = char(uint32_t(count) >> (8 * i));
  auto number = [](int32_t r) { return std::to_string(999999 - r); };
  for (int32_t r = 1; r <= count; ++r) image += std::string(first).replace(34, 6, number(r));
  image += char(26);
  WriteFile(Path("TAVO.DBF"), image);
  OpenLog();
  ndx::MakeIndex(logbook::CallKey, Path("tavc.ind"));
  ASSERT_EQ(errors::ErrorCode, 0) << errors::ErrorMessage;
  table::CloseDatabases();
  // Node r holds record r; its left child is node r + 1, a smaller key.
  std::string f(size_t(count + 1) * 27, '\0');
  auto* p = reinterpret_cast<uint8_t*>(f.data());
  ndx::SetWord(p + ndx::HVersion, ndx::IndexVersion);
  ndx::SetLong(p + ndx::HFirst, count);
  ndx::SetLong(p + ndx::HLast, 1);
  p[ndx::HKeyLen] = 6;
  ndx::SetLong(p + ndx::HCount, count);
  for (int32_t r = 1; r <= count; ++r) {
    uint8_t* n = p + size_t(r) * 27;
    ndx::SetLong(n + ndx::NRec, r);
    ndx::SetLong(n + ndx::NSelf, r);
    ndx::SetLong(n + ndx::NLeft, r < count ? r + 1 : 0);
    ndx::SetLong(n + ndx::NParent, r - 1);
    n[ndx::NKeyLen] = 6;
    std::memcpy(n + ndx::NKey, number(r).data(), 6);
  }
  WriteFile(Path("tavo.ind"), f);
  std::vector<std::string> problems;
  const long growth = PeakGrowthKiB([&] { problems = logtool::CheckLog(dir.string()); });
  EXPECT_EQ(problems, std::vector<std::string>{});

  // Deep down, nodes 250,000 and 250,001 trade their records (and keys),
  // and node 299,000 names a wrong parent.
  for (int i = 0; i < 27; ++i) std::swap(p[250000 * 27 + i], p[250001 * 27 + i]);
  ndx::SetLong(p + 250000 * 27 + ndx::NSelf, 250000);
  ndx::SetLong(p + 250000 * 27 + ndx::NLeft, 250001);
  ndx::SetLong(p + 250000 * 27 + ndx::NParent, 249999);
  ndx::SetLong(p + 250001 * 27 + ndx::NSelf, 250001);
  ndx::SetLong(p + 250001 * 27 + ndx::NLeft, 250002);
  ndx::SetLong(p + 250001 * 27 + ndx::NParent, 250000);
  ndx::SetLong(p + 299000 * 27 + ndx::NParent, 3);
  WriteFile(Path("tavo.ind"), f);
  const std::string ind = Path("tavo.ind") + ": ";
  EXPECT_EQ(logtool::CheckLog(dir.string()),
            (std::vector<std::string>{ind + "node 250001 is out of key order",
                                      ind + "node 299000 has parent 3 but hangs below 298999"}));
  if (Sanitized || growth < 0) GTEST_SKIP() << "the peak resident size is not measured here";
  RecordProperty("peak_growth_kib", std::to_string(growth));
  EXPECT_LT(growth, 16 * 1024) << "KiB";
}

TEST_F(LogToolTest, RunsOfMissingRecordsAndStrayNodesAreOneLineEach) {
  // An index of the three records checked against a table of eight: five
  // records without a node; then one of two records: a node too many.
  OpenLog();
  for (int i = 0; i < 5; ++i) AddContact("n0call", "1");
  table::CloseDatabases();
  auto problems = ndx::CheckIndexShape(Path("tavo.ind"), logbook::NumberKeyLength);
  EXPECT_TRUE(problems.empty()) << problems[0];
  problems = logtool::CheckLog(dir.string());
  EXPECT_NE(std::find(problems.begin(), problems.end(),
                      Path("tavc.ind") + ": records 4 to 8 have no node"),
            problems.end());
  std::vector<std::string> two = {"12345 ", "777   "};
  problems = ndx::CheckIndexFile(Path("tavo.ind"), logbook::NumberKeyLength, two);
  EXPECT_NE(std::find(problems.begin(), problems.end(),
                      Path("tavo.ind") + ": holds 3 nodes where the table's 2 records need 2"),
            problems.end());
}

} // namespace
} // namespace indextest

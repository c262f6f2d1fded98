// tavo-log check and reindex on a log directory: a stale index is refused by
// the engine and reported by the check; reindex repairs it.
#include "app/log_keys.h"
#include "app/log_layout.h"
#include "app/logtool_check.h"
#include "index_fixture.h"

namespace indextest {
namespace {

using LogRec = app::LogRecord;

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
    ASSERT_EQ(table::CreateDbf(Path("TAVO.DBF"),
                               {{"DATE", 'D', 8},
                                {"TIME", 'C', 5},
                                {"CALL", 'C', 11},
                                {"FREQ", 'C', 6},
                                {"MODE", 'C', 3},
                                {"NUMBER", 'C', 6},
                                {"INFO", 'M', 10},
                                {"SUBD", 'L', 1},
                                {"NAME", 'C', 10},
                                {"QTH", 'C', 15}},
                               false),
              0);
    OpenLog();
    for (auto [c, n] : {std::pair{"k1abc", "12345"}, {"dl1aa", "777"}, {"w2xyz", "12345"}})
      AddContact(c, n);
    ndx::MakeIndex(app::NumberKey, Path("tavo.ind"));
    ndx::MakeIndex(app::CallKey, Path("tavc.ind"));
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
  EXPECT_EQ(app::CallKey(), "DL1AA      ");
  EXPECT_EQ(app::NumberKey(), "777   ");
}

TEST_F(LogToolTest, StaleIndexIsRefusedReportedAndRepaired) {
  EXPECT_TRUE(logtool::CheckLog(dir.string()).empty());
  EXPECT_EQ(Run(logtool::RunCheck), 0);

  // Appended to while the indexes were not open.
  OpenLog();
  AddContact("g3zzz", "4242");
  ndx::Set_Index_To(Path("tavo.ind") + " NOCACHE", 1, app::NumberKey);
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
  ndx::Set_Index_To(Path("tavo.ind") + " NOCACHE", 1, app::NumberKey);
  ndx::Set_Index_To(Path("tavc.ind") + " NOCACHE", 2, app::CallKey);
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

} // namespace
} // namespace indextest

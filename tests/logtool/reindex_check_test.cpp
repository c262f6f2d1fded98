// The check that ends tavo-log reindex finds a log sound exactly when the
// full check does: on a sound log, and on damage of each kind, including
// indexes whose tree is sound but whose records and keys are not the table's.
#include "index/index_fixture.h"
#include "log/keys.h"
#include "log/layout.h"
#include "logtool/check.h"
#include "logtool/reindex_check.h"

namespace indextest {
namespace {

class ReindexCheckTest : public IndexTest {
protected:
  logbook::LogBuffer rec;
  const char* files[4] = {"TAVO.DBF", "TAVO.DBT", "tavo.ind", "tavc.ind"};
  std::vector<std::string> sound;

  void SetUp() override {
    IndexTest::SetUp();
    ASSERT_EQ(table::CreateDbf(Path("TAVO.DBF"), logbook::LogFields(), true), 0);
    std::string memo(513, '\0');
    memo[0] = 1;
    memo[512] = 26;
    WriteFile(Path("TAVO.DBT"), memo);
    table::Use(Path("TAVO.DBF"), &rec, sizeof rec);
    ASSERT_EQ(errors::ErrorCode, 0) << errors::ErrorMessage;
    // Two numbers held twice: pairs with equal keys.
    for (const char* n : {"501", "117", "930", "117", "264", "388", "501", "742", "615"}) {
      table::ClearRecord();
      rec.date.set("07/05/91");
      rec.call.set(std::string("k") + n);
      rec.number.set(n);
      table::Append();
    }
    ndx::MakeIndex(logbook::NumberKey, Path("tavo.ind"));
    ndx::MakeIndex(logbook::CallKey, Path("tavc.ind"));
    ASSERT_EQ(errors::ErrorCode, 0) << errors::ErrorMessage;
    table::CloseDatabases();
    for (const char* f : files) sound.push_back(ReadFile(Path(f)));
  }
};

// tavo.ind's nodes (k = 6, 27 bytes each) whose records are neither the
// first nor the last in key order, so that the header stays right.
std::vector<size_t> MiddleNodes(const std::string& ind) {
  auto at = [&](size_t off) { return ndx::GetLong(reinterpret_cast<const uint8_t*>(&ind[off])); };
  std::vector<size_t> out;
  for (size_t n = 1; n * 27 < ind.size(); ++n)
    if (at(n * 27) != at(ndx::HFirst) && at(n * 27) != at(ndx::HLast)) out.push_back(n);
  return out;
}

void SetNodeRecord(std::string& ind, size_t node, int32_t r) {
  ndx::SetLong(reinterpret_cast<uint8_t*>(&ind[node * 27]), r);
}
int32_t NodeRecord(const std::string& ind, size_t node) {
  return ndx::GetLong(reinterpret_cast<const uint8_t*>(&ind[node * 27]));
}
std::string NodeKey(const std::string& ind, size_t node) { return ind.substr(node * 27 + 21, 6); }

TEST_F(ReindexCheckTest, SoundExactlyWhenTheFullCheckFindsNothing) {
  const std::string ind0 = sound[2];
  const std::vector<size_t> middle = MiddleNodes(ind0);
  ASSERT_GE(middle.size(), 4u);
  // Two middle nodes with different keys, and two with the same key.
  size_t a = 0, b = 0, c = 0, d = 0;
  for (size_t i : middle)
    for (size_t j : middle) {
      if (i == j) continue;
      if (NodeKey(ind0, i) != NodeKey(ind0, j))
        a = i, b = j;
      else
        c = i, d = j;
    }
  ASSERT_TRUE(a && b && c && d);

  struct Case {
    const char* label;
    size_t file; // index into files
    std::function<void(std::string&)> damage;
    bool broken;    // the full check finds a problem
    bool treeSound; // both trees pass the walk without keys
  };
  const std::vector<Case> cases = {
      {"untouched", 0, [](std::string&) {}, false, true},
      {"two records with one key swapped between nodes", 2,
       [&](std::string& f) {
         int32_t rc = NodeRecord(f, c);
         SetNodeRecord(f, c, NodeRecord(f, d));
         SetNodeRecord(f, d, rc);
       },
       false, true},
      {"two records with different keys swapped between nodes", 2,
       [&](std::string& f) {
         int32_t ra = NodeRecord(f, a);
         SetNodeRecord(f, a, NodeRecord(f, b));
         SetNodeRecord(f, b, ra);
       },
       true, true},
      {"a record held twice, another by none", 2,
       [&](std::string& f) { SetNodeRecord(f, a, NodeRecord(f, b)); }, true, true},
      {"a number changed behind the index's back", 0,
       [&](std::string& f) {
         size_t at = f.find("930   ");
         ASSERT_NE(at, std::string::npos);
         f.replace(at, 3, "931");
       },
       true, true},
      {"a call changed behind the index's back", 0,
       [&](std::string& f) {
         size_t at = f.find("k264");
         ASSERT_NE(at, std::string::npos);
         f.replace(at, 4, "k265");
       },
       true, true},
      {"a date that is not a date", 0,
       [&](std::string& f) { f.replace(f.rfind("19910705"), 8, "19910231"); }, true, true},
      {"a memo reference past the end", 0,
       [&](std::string& f) { f.replace(353 + 76 + 40, 10, "         7"); }, true, true},
      {"a stale table header count", 0, [](std::string& f) { f[4] = 8; }, true, true},
      {"an index marked as being changed", 3,
       [](std::string& f) { f.replace(size_t(ndx::HMark), 4, "BUSY"); }, true, false},
      {"an index cut short", 3, [](std::string& f) { f.resize(f.size() - 32); }, true, false},
      {"a node out of key order", 2, [&](std::string& f) { f[a * 27 + 21] = '~'; }, true, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.label);
    for (size_t i = 0; i < 4; ++i) WriteFile(Path(files[i]), sound[i]);
    std::string f = sound[k.file];
    k.damage(f);
    WriteFile(Path(files[k.file]), f);
    const std::vector<std::string> problems = logtool::CheckLog(dir.string());
    EXPECT_EQ(!problems.empty(), k.broken) << testing::PrintToString(problems);
    EXPECT_EQ(logtool::RebuiltLogSound(dir.string()), problems.empty());
    EXPECT_EQ(ndx::CheckIndexShape(Path("tavo.ind"), logbook::NumberKeyLength).empty() &&
                  ndx::CheckIndexShape(Path("tavc.ind"), logbook::CallKeyLength).empty(),
              k.treeSound);
  }
}

// When the check after the rebuild finds something, reindex names it as
// check does.
TEST_F(ReindexCheckTest, ReindexNamesWhatTheRebuildCannotRepair) {
  std::string t = sound[0];
  t.replace(t.rfind("19910705"), 8, "    HELO");
  WriteFile(Path("TAVO.DBF"), t);
  testing::internal::CaptureStdout();
  logtool::Args args;
  args.dir = dir.string();
  EXPECT_EQ(logtool::RunReindex(args), 1);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, Path("TAVO.DBF") + ": record 9: DATE holds \"    HELO\", which is not a date\n");
  EXPECT_EQ(ReadFile(Path("tavo.ind")), sound[2]);
  EXPECT_EQ(ReadFile(Path("tavc.ind")), sound[3]);
}

} // namespace
} // namespace indextest

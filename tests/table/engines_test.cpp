// Pack with the real index engine and memo store in place: after a full or
// an abandoned pack every record not marked deleted is present exactly once,
// the index matches the table, and memos still belong to their records.
#include "table_fixture.h"

#include <algorithm>

#include "index/index.h"
#include "index/index_check.h"
#include "memo/memo.h"

using namespace tabletest;

namespace {

class EnginesTest : public TableTest {
protected:
  LogBuffer rec;
  std::string path, ind;
  void SetUp() override {
    TableTest::SetUp();
    ndx::InitIndex();
    path = Path("TAVO.DBF");
    ind = Path("tavc.ind");
    ASSERT_EQ(table::CreateDbf(path, LogFields(), false), 0);
    table::Use(path, &rec, sizeof rec);
  }
  void TearDown() override {
    table::CloseDatabases();
    TableTest::TearDown();
  }
  ndx::KeyMaker CallKey() {
    return [this] {
      std::string k = rec.call.str();
      for (char& c : k) c = char(toupper(static_cast<unsigned char>(c)));
      return k;
    };
  }
  // The keys every record must have, read from the file itself.
  std::vector<std::string> FileKeys() {
    std::vector<std::string> keys;
    std::string t;
    for (int32_t r = 1; r <= table::RecCount(); ++r) {
      table::Peek(r, 3, t);
      keys.push_back(t);
    }
    return keys;
  }
  std::vector<std::string> WalkCalls() {
    std::vector<std::string> out;
    for (table::GoTop(); !table::dEOF(); table::Skip(1))
      out.push_back(errors::TrimRight(rec.call.str()));
    return out;
  }
};

} // namespace

TEST_F(EnginesTest, FullAndAbandonedPacksKeepTheIndexMatching) {
  const std::vector<std::string> calls = {"M1", "C2", "X3", "A4", "Q5", "B6", "K7", "D8"};
  for (auto& c : calls) AppendLog(rec, c, "1");
  ndx::MakeIndex(CallKey(), ind);
  ndx::Set_Index_To(ind, 1, CallKey());
  ASSERT_EQ(errors::ErrorCode, 0) << errors::ErrorMessage;
  for (int r : {2, 5, 7}) {
    table::Go(r);
    table::DeleteRec();
  }
  // Abandon before record 4, after the packed copy has begun: the table and
  // its index stay exactly as they were.
  const std::string before = ReadFile(table::CurrentDbfName());
  table::Settings.EscapeEnabled = [] { return true; };
  platform::ScriptKeys("123");
  platform::ScriptKey(27);
  platform::ScriptKeys("y");
  table::Pack();
  ASSERT_EQ(errors::ErrorCode, 0) << errors::ErrorMessage;
  EXPECT_EQ(table::RecCount(), 8);
  EXPECT_EQ(ReadFile(table::CurrentDbfName()), before);
  auto keys = FileKeys();
  EXPECT_EQ(ndx::CheckIndexFile(ind, 11, keys), std::vector<std::string>{});
  auto walked = WalkCalls();
  EXPECT_EQ(walked, (std::vector<std::string>{"A4", "B6", "C2", "D8", "K7", "M1", "Q5", "X3"}));

  // A full pack afterwards removes the remaining deleted records.
  table::Settings.EscapeEnabled = nullptr;
  table::Pack();
  ASSERT_EQ(errors::ErrorCode, 0) << errors::ErrorMessage;
  EXPECT_EQ(table::RecCount(), 5);
  EXPECT_FALSE(std::filesystem::exists(dir / "TAVO.DB$")) << "the packed copy took its place";
  EXPECT_EQ(ndx::CheckIndexFile(ind, 11, FileKeys()), std::vector<std::string>{});
  EXPECT_EQ(WalkCalls(), (std::vector<std::string>{"A4", "B6", "D8", "M1", "X3"}));
}

TEST_F(EnginesTest, PackRenumbersMemosInADottedDirectory) {
  // The memo file sits next to the table in a directory with a dot in its
  // name: the memo store must be given the table's own base name.
  table::CloseDatabases();
  std::filesystem::create_directories(dir / "x.local");
  std::string dbf = (dir / "x.local" / "TAVO.DBF").string();
  ASSERT_EQ(table::CreateDbf(dbf, LogFields(), true), 0);
  // Memo blocks: 1 = "first", 2 = "second", 3 = "third".
  std::string dbt(512, '\0');
  dbt[0] = 4;
  for (std::string text : {"first", "second", "third"}) {
    std::string block = text + "\r\n\x1a";
    block.resize(512, '\0');
    dbt += block;
  }
  WriteFile(dir / "x.local" / "TAVO.DBT", dbt);
  memo::InitMemo();
  table::Use(dbf, &rec, sizeof rec);
  ASSERT_EQ(errors::ErrorCode, 0) << errors::ErrorMessage;
  const std::vector<std::pair<std::string, int32_t>> recs = {{"A", 3}, {"B", 1}, {"C", 2}};
  for (auto& [call, block] : recs) {
    AppendLog(rec, call, "1");
    rec.info.set(block);
    table::Replace();
  }
  table::Go(2);
  table::DeleteRec();
  table::Pack();
  ASSERT_EQ(errors::ErrorCode, 0) << errors::ErrorMessage;
  ASSERT_EQ(table::RecCount(), 2);
  std::string packed = ReadFile(dir / "x.local" / "TAVO.DBT");
  auto memoText = [&](int32_t r) {
    std::string t;
    table::Peek(r, 7, t);
    long block = std::atol(t.c_str());
    size_t at = size_t(block) * 512;
    if (block <= 0 || at >= packed.size()) return std::string("?");
    return packed.substr(at, packed.find('\r', at) - at);
  };
  EXPECT_EQ(memoText(1), "third");
  EXPECT_EQ(memoText(2), "second");
  // The memo file was packed: the memos follow the record order from block 1.
  std::string t;
  table::Peek(1, 7, t);
  EXPECT_EQ(t, "         1");
  table::Peek(2, 7, t);
  EXPECT_EQ(t, "         2");
  EXPECT_LT(packed.size(), dbt.size());
}

// An index opened under order 2 with no order 1 is not controlling: the
// table keeps its physical order, but appends, replaces and packs keep that
// index up to date, and closing the table closes it.
TEST_F(EnginesTest, IndexOutsideSlotOneIsKeptUpAndClosedWithTheTable) {
  for (auto c : {"M1", "C2", "X3"}) AppendLog(rec, c, "1");
  ndx::MakeIndex(CallKey(), ind);
  ndx::Set_Index_To(ind, 2, CallKey());
  ASSERT_EQ(errors::ErrorCode, 0) << errors::ErrorMessage;
  ASSERT_FALSE(ndx::HasControllingIndex());
  ASSERT_FALSE(ndx::IndexFileName(2).empty());

  EXPECT_EQ(WalkCalls(), (std::vector<std::string>{"M1", "C2", "X3"}));
  AppendLog(rec, "A4", "1");
  ASSERT_EQ(errors::ErrorCode, 0) << errors::ErrorMessage;
  table::Go(2);
  rec.call.set("Z2");
  table::Replace();
  ASSERT_EQ(errors::ErrorCode, 0) << errors::ErrorMessage;
  std::vector<std::string> keys = FileKeys();

  table::CloseDatabases();
  EXPECT_EQ(ndx::CheckIndexFile(ind, 11, keys), std::vector<std::string>{});
  // Opening a table again in the area finds no index left over from before.
  table::Use(path, &rec, sizeof rec);
  ASSERT_EQ(errors::ErrorCode, 0) << errors::ErrorMessage;
  EXPECT_TRUE(ndx::IndexFileName(2).empty());
  EXPECT_EQ(ndx::CurrentOrder(), 0);
}

// A memo reference past the memo file's end makes the memo pack fail (1003)
// after the table was packed: the index matches the packed table all the
// same, and the next open takes it without 222. Files the pack rewrites keep
// their modes.
TEST_F(EnginesTest, FailedMemoPackLeavesTheIndexesMatchingAndModesKept) {
  table::CloseDatabases();
  std::filesystem::remove(path);
  ASSERT_EQ(table::CreateDbf(path, LogFields(), true), 0);
  std::string dbt(512, '\0');
  dbt[0] = 2;
  std::string block = std::string("only") + "\r\n\x1a";
  block.resize(512, '\0');
  WriteFile(dir / "TAVO.DBT", dbt + block);
  memo::InitMemo();
  table::Use(path, &rec, sizeof rec);
  ASSERT_EQ(errors::ErrorCode, 0) << errors::ErrorMessage;
  const std::vector<std::pair<std::string, int32_t>> recs = {
      {"M1", 1}, {"C2", 0}, {"X3", 1}, {"A4", 0}, {"Q5", 1}};
  for (auto& [call, blockNo] : recs) {
    AppendLog(rec, call, "1");
    rec.info.set(blockNo);
    table::Replace();
  }
  ndx::MakeIndex(CallKey(), ind);
  ndx::Set_Index_To(ind, 1, CallKey());
  ASSERT_EQ(errors::ErrorCode, 0) << errors::ErrorMessage;
  table::Go(2);
  table::DeleteRec();
  table::Poke(4, 7, "        99");
  using std::filesystem::perms;
  const perms dbfMode = perms(0640), dbtMode = perms(0644), indMode = perms(0604);
  std::filesystem::permissions(path, dbfMode);
  std::filesystem::permissions(dir / "TAVO.DBT", dbtMode);
  std::filesystem::permissions(ind, indMode);
  auto modesKept = [&](const std::string& step) {
    EXPECT_EQ(std::filesystem::status(path).permissions(), dbfMode) << step;
    EXPECT_EQ(std::filesystem::status(dir / "TAVO.DBT").permissions(), dbtMode) << step;
    EXPECT_EQ(std::filesystem::status(ind).permissions(), indMode) << step;
  };

  table::Pack();
  EXPECT_EQ(errors::ErrorCode, 1003) << errors::ErrorMessage;
  ASSERT_EQ(table::RecCount(), 4);
  EXPECT_EQ(ndx::CheckIndexFile(ind, 11, FileKeys()), std::vector<std::string>{});
  EXPECT_EQ(WalkCalls(), (std::vector<std::string>{"A4", "M1", "Q5", "X3"}));
  modesKept("failed memo pack");
  table::CloseDatabases();
  EXPECT_FALSE(ndx::IndexNeedsRebuild(ind, 4));
  table::Use(path, &rec, sizeof rec);
  ndx::Set_Index_To(ind, 1, CallKey());
  ASSERT_EQ(errors::ErrorCode, 0) << errors::ErrorMessage;

  // Mended, the next pack packs the memo file too, and keeps every mode.
  table::Poke(3, 7, "         0");
  table::Go(1);
  table::DeleteRec();
  table::Pack();
  ASSERT_EQ(errors::ErrorCode, 0) << errors::ErrorMessage;
  EXPECT_EQ(WalkCalls(), (std::vector<std::string>{"A4", "Q5", "X3"}));
  EXPECT_EQ(ndx::CheckIndexFile(ind, 11, FileKeys()), std::vector<std::string>{});
  modesKept("full pack");
}

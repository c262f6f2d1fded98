// Pack patterns and its abort, Search across chunks and code-page letters,
// Peek and Poke.
#include "table_fixture.h"

#include "platform/keyboard.h"

using namespace tabletest;

namespace {

class PackTest : public TableTest {
protected:
  LogBuffer rec;
  std::string path;
  bool escape = false;
  void SetUp() override {
    TableTest::SetUp();
    OpenLog(rec);
    path = Path("TAVO.DBF");
    table::Settings.EscapeEnabled = [this] { return escape; };
  }
  // Appends one record per letter; lower-case letters are marked deleted.
  void Fill(const std::string& pattern) {
    for (size_t i = 0; i < pattern.size(); ++i) {
      AppendLog(rec, std::string(1, char(toupper(pattern[i]))) + std::to_string(i), "");
      if (islower(pattern[i])) table::DeleteRec();
    }
  }
  // Calls of the records in file order, with "*" for deleted ones.
  std::string Contents() {
    std::string out;
    std::string bytes = ReadFile(path);
    size_t n = (bytes.size() - 353) / 76;
    for (size_t r = 0; r < n; ++r) {
      std::string raw = bytes.substr(353 + r * 76, 76);
      out += (raw[0] == '*' ? "*" : "") + errors::TrimRight(raw.substr(14, 11)) + " ";
    }
    return out;
  }
};

} // namespace

TEST_F(PackTest, PatternsKeepTheUndeletedInOrder) {
  struct Case {
    std::string pattern, kept;
  };
  const std::vector<Case> cases = {
      {"AbCdE", "A0 C2 E4 "},   {"ABC", "A0 B1 C2 "}, {"abc", ""},
      {"aBC", "B1 C2 "},        {"ABc", "A0 B1 "},    {"a", ""},
      {"abCDefG", "C2 D3 G6 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    table::CloseDatabases();
    ASSERT_TRUE(std::filesystem::remove(path));
    OpenLog(rec);
    Fill(c.pattern);
    table::Pack();
    ASSERT_EQ(errors::ErrorCode, 0) << errors::ErrorMessage;
    EXPECT_EQ(Contents(), c.kept);
    size_t kept = std::count(c.kept.begin(), c.kept.end(), ' ');
    EXPECT_EQ(table::RecCount(), int32_t(kept));
    std::string bytes = ReadFile(path);
    EXPECT_EQ(bytes.size(), 353 + kept * 76 + 1);
    EXPECT_EQ(bytes.back(), 26);
    EXPECT_EQ(uint8_t(bytes[4]), kept);
    EXPECT_EQ(table::Current()->state, table::Unchanged);
    if (kept > 0) {
      EXPECT_EQ(table::RecNo(), 1);
      EXPECT_EQ(rec.call.str().substr(0, 2), c.kept.substr(0, 2));
      EXPECT_FALSE(table::dEOF());
    } else {
      EXPECT_EQ(table::RecNo(), 0);
      EXPECT_TRUE(table::dEOF() && table::dBOF());
    }
  }
}

TEST_F(PackTest, NoDeletedRecordRewritesOnlyHeaderAndEofAndReindexes) {
  Fill("ABC");
  table::CloseDatabases();
  std::string before = ReadFile(path);
  table::Use(path, &rec, sizeof rec);
  int reindexed = 0, memoPacked = 0;
  table::Index.present = true;
  table::Index.HasControllingIndex = [] { return true; };
  table::Index.FindFirstRec = [] { return 1; };
  table::Index.REINDEX = [&] { ++reindexed; };
  table::Memo.PackMemoFile = [&] { ++memoPacked; };
  table::Pack();
  std::string after = ReadFile(path);
  EXPECT_EQ(after.substr(8), before.substr(8));
  EXPECT_EQ(reindexed, 1);
  EXPECT_EQ(memoPacked, 0); // no memo file on this table
}

TEST_F(PackTest, KeysOtherThanEscAreSwallowed) {
  Fill("AbC");
  escape = true;
  platform::ScriptKeys("x");
  platform::ScriptKey(27);
  platform::ScriptKeys("qn"); // q is discarded, n goes on
  table::Pack();
  EXPECT_EQ(Contents(), "A0 C2 ");
  EXPECT_EQ(platform::ScriptedKeysLeft(), 0u);
}

TEST_F(PackTest, AbortBeforeAnythingMovedLeavesTheFile) {
  Fill("AbC");
  std::string before = ReadFile(path);
  escape = true;
  platform::ScriptKey(27);
  platform::ScriptKeys("Y");
  table::Pack();
  EXPECT_EQ(ReadFile(path), before);
  EXPECT_EQ(table::RecCount(), 3);
  EXPECT_EQ(table::RecNo(), 3); // on its last record
}

TEST_F(PackTest, AbortAfterTheCopyBeganLeavesTheTableAsItWas) {
  // Records 1..6 = A b C d E f. A key waits before each record is read: the
  // pack reads the key before record r; the abort comes before record 4,
  // after C has gone into the packed copy.
  Fill("AbCdEf");
  const std::string before = ReadFile(path);
  int reindexed = 0;
  table::Index.present = true;
  table::Index.HasControllingIndex = [] { return true; };
  table::Index.FindLastRec = [] { return table::RecCount(); };
  table::Index.REINDEX = [&] { ++reindexed; };
  escape = true;
  platform::ScriptKeys("123");
  platform::ScriptKey(27);
  platform::ScriptKeys("y");
  table::Pack();
  ASSERT_EQ(errors::ErrorCode, 0) << errors::ErrorMessage;
  EXPECT_EQ(ReadFile(path), before);
  EXPECT_EQ(table::RecCount(), 6);
  EXPECT_EQ(reindexed, 0);
  EXPECT_EQ(table::RecNo(), 6);
  EXPECT_FALSE(std::filesystem::exists(Path("TAVO.DB$")));
}

TEST_F(PackTest, IndexesAreRebuiltBeforeTheMemoPackWhoseErrorStands) {
  table::CloseDatabases();
  std::filesystem::remove(path);
  ASSERT_EQ(table::CreateDbf(path, LogFields(), true), 0);
  table::Use(path, &rec, sizeof rec);
  Fill("AbC");
  int reindexed = 0;
  int32_t countSeen = -1;
  table::Index.present = true;
  table::Index.HasControllingIndex = [] { return true; };
  table::Index.FindFirstRec = [] { return 1; };
  table::Memo.PackMemoFile = [&] {
    countSeen = table::RecCount();
    errors::RaiseError(1012, "full");
  };
  table::Index.REINDEX = [&] {
    ++reindexed;
    EXPECT_EQ(countSeen, -1) << "rebuilt before the memo pack";
  };
  table::Pack();
  EXPECT_EQ(countSeen, 2);
  EXPECT_EQ(errors::ErrorCode, 1012);
  EXPECT_EQ(reindexed, 1);
}

namespace {

class SearchTest : public PackTest {};

} // namespace

TEST_F(SearchTest, FindsWholeTextAtTheLongestWordIgnoringCase) {
  for (int i = 1; i <= 5; ++i) AppendLog(rec, "K" + std::to_string(i), std::to_string(i));
  table::Go(4);
  rec.name.set("SMITH JONE");
  rec.qth.set("JONES SMITH");
  table::Replace();
  table::Go(5);
  rec.qth.set("SMITH JONES");
  table::Replace();
  table::Go(2);
  uint8_t field = 0;
  table::Search("smith jones", field, true);
  EXPECT_EQ(field, 10);
  EXPECT_EQ(table::RecNo(), 5);
  // Restricted to another field: later records are searched, none matches,
  // and the table goes back to where it started.
  table::Go(2);
  rec.call.set("LOCAL EDIT");
  field = 9;
  table::Search("smith jones", field, true);
  EXPECT_EQ(field, 0);
  EXPECT_EQ(table::RecNo(), 2);
  EXPECT_EQ(rec.call.str().substr(0, 2), "K2"); // re-read
  field = 9;
  table::Search("smith", field, true);
  EXPECT_EQ(field, 9);
  EXPECT_EQ(table::RecNo(), 4);
  // Raw forms: dates as YYYYMMDD, numbers as stored.
  field = 0;
  table::Search("19910705", field, true);
  EXPECT_EQ(field, 1);
  EXPECT_EQ(table::RecNo(), 1);
}

TEST_F(SearchTest, NothingToDoCases) {
  for (int i = 1; i <= 3; ++i) AppendLog(rec, "K" + std::to_string(i), "");
  table::Go(3);
  uint8_t field = 7;
  table::Search("   ", field, true);
  EXPECT_EQ(field, 0);
  field = 0;
  table::Search("K3", field, false); // from the last record: nothing after it
  EXPECT_EQ(field, 0);
  EXPECT_EQ(table::RecNo(), 3);
  table::Go(1);
  table::Search("K1", field, false); // only records after the current one
  EXPECT_EQ(field, 0);
  table::Search("K3", field, false);
  EXPECT_EQ(field, 3);
  EXPECT_EQ(table::RecNo(), 3);
  field = 0;
  table::Search("K1", field, true);
  EXPECT_EQ(field, 3);
  EXPECT_EQ(table::RecNo(), 1);
  field = 99; // a restriction beyond the fields means any field
  table::Search("K2", field, true);
  EXPECT_EQ(field, 3);
}

TEST_F(SearchTest, TextMustLieWithinOneRecordAcrossChunkBoundaries) {
  // Chunks hold 862 records of 76 bytes (65512 bytes): records 862/863 and
  // 1724/1725 meet at chunk boundaries, 861/862 inside a chunk.
  for (int i = 1; i <= 2000; ++i) AppendLog(rec, "C" + std::to_string(i), "");
  for (int r : {861, 862}) {
    table::Go(r);
    rec.qth.set(std::string(12, ' ') + "OVE");
    table::Replace();
  }
  table::Go(1500);
  rec.qth.set("DEEP TEXT");
  table::Replace();
  uint8_t field = 0;
  // The raw bytes hold "OVE 1991..." across both record ends, never inside
  // one record.
  table::Search("OVE 1991", field, true);
  EXPECT_EQ(field, 0);
  field = 0;
  table::Search("OVE", field, true);
  EXPECT_EQ(field, 10);
  EXPECT_EQ(table::RecNo(), 861);
  field = 0;
  table::Search("ove", field, false);
  EXPECT_EQ(table::RecNo(), 862);
  field = 0;
  table::Search("deep text", field, true);
  EXPECT_EQ(field, 10);
  EXPECT_EQ(table::RecNo(), 1500);
  for (int r : {862, 863, 1724, 1725, 2000}) {
    field = 0;
    table::Search("C" + std::to_string(r) + " ", field, true);
    EXPECT_EQ(table::RecNo(), r);
    EXPECT_EQ(field, 3);
  }
}

TEST_F(SearchTest, CodePageLettersFoldTogether) {
  AppendLog(rec, "K1", "");
  rec.qth.set("M\x81NCHEN \x84\x94\x86"); // München, äöå
  table::Replace();
  AppendLog(rec, "K2", "");
  uint8_t field = 0;
  table::Search("m\x9a"
                "nchen",
                field, true); // mÜnchen
  EXPECT_EQ(field, 10);
  EXPECT_EQ(table::RecNo(), 1);
  table::Go(2);
  field = 0;
  table::Search("\x8e\x99\x8f", field, true); // ÄÖÅ
  EXPECT_EQ(field, 10);
  EXPECT_EQ(table::RecNo(), 1);
  field = 0;
  table::Search("MUNCHEN", field, true); // u is not ü
  EXPECT_EQ(field, 0);
  EXPECT_EQ(table::FoldCase(0xA4), 0xA5);
  EXPECT_EQ(table::FoldCase(0x87), 0x80);
  EXPECT_EQ(table::FoldCase(0xE1), 0xE1);
}

TEST_F(SearchTest, FindsDeletedRecordsAndTheFlagWithTheText) {
  AppendLog(rec, "K1", "");
  AppendLog(rec, "K2", "");
  table::DeleteRec();
  table::GoTop();
  uint8_t field = 0;
  table::Search("*0", field, true); // flag then the date's first digit... none
  EXPECT_EQ(field, 0);
  field = 0;
  table::Search("*1991", field, true);
  EXPECT_EQ(field, 1);
  EXPECT_EQ(table::RecNo(), 2);
}

TEST_F(SearchTest, EscAbandonsAndLowMemoryRaises) {
  for (int i = 1; i <= 3; ++i) AppendLog(rec, "K" + std::to_string(i), "");
  table::Go(1);
  escape = true;
  platform::ScriptKey(27);
  uint8_t field = 0;
  table::Search("K3", field, true);
  EXPECT_EQ(field, 0);
  EXPECT_EQ(table::RecNo(), 1);
  platform::ScriptKeys("ab");
  table::Search("K3", field, true); // other keys are discarded
  EXPECT_EQ(field, 3);
  EXPECT_EQ(platform::ScriptedKeysLeft(), 0u);
  escape = false;
  // Leave less than 4096 bytes free in the arena.
  std::vector<void*> held;
  while (platform::MaxAvail() >= 4096)
    held.push_back(platform::GetMem(platform::MaxAvail() / 2 + 1));
  table::Search("K3", field, true);
  EXPECT_EQ(errors::ErrorCode, 217);
  EXPECT_EQ(errors::ErrorMessage, "[Search]");
  for (void* p : held) platform::FreeMem(p);
}

TEST_F(PackTest, PeekAndPokeTouchOnlyRawFieldBytes) {
  AppendLog(rec, "K1", "");
  AppendLog(rec, "K2", "");
  table::DeleteRec();
  table::CloseDatabases();
  table::Use(path, &rec, sizeof rec);
  std::string text = "junk";
  table::Peek(2, 0, text);
  EXPECT_EQ(text, "*");
  table::Peek(1, 3, text);
  EXPECT_EQ(text, "K1         ");
  for (auto [r, f] : std::vector<std::pair<int32_t, uint8_t>>{{0, 1}, {3, 1}, {1, 11}}) {
    text = "junk";
    table::Peek(r, f, text);
    EXPECT_EQ(text, "");
    EXPECT_EQ(errors::ErrorCode, 0);
  }
  std::string before = ReadFile(path);
  table::Poke(1, 7, "42"); // memo field of 10: only its first two bytes
  table::Poke(2, 0, " ");
  table::Poke(1, 3, "ABCDEFGHIJKLMNOP"); // cut to the field
  table::Poke(9, 3, "X");
  std::string after = ReadFile(path);
  std::string expect = before;
  expect[353 + 40] = '4', expect[353 + 41] = '2';
  expect[353 + 76] = ' ';
  expect.replace(353 + 14, 11, "ABCDEFGHIJK");
  EXPECT_EQ(after, expect);
  EXPECT_EQ(rec.call.str().substr(0, 2), "K1"); // buffer untouched
  EXPECT_EQ(table::Current()->state, table::Unchanged);
  table::CloseDatabases();
  EXPECT_EQ(ReadFile(path), expect); // no header rewrite because of a Poke
}

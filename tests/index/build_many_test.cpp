// Indexes built in one pass with their keys in memory (MakeIndexes), from
// the table or from keys held as the records went in: the same files as
// MakeIndex, whatever part of the keys is held; past 65,535 records, keys
// equal with the record number's low bits in record order; held keys that
// cannot serve are made anew.
#include "index_fixture.h"

namespace indextest {
namespace {

// Reserved header bytes (11-12, 17-20 and the rest of node 0) carry nothing.
std::string MaskReserved(std::string file, size_t k) {
  if (file.size() >= 21 + k) {
    for (size_t i : {11, 12, 17, 18, 19, 20}) file[i] = 0;
    for (size_t i = 21; i < 21 + k; ++i) file[i] = 0;
  }
  return file;
}

std::string NameFor(int i) { return "N" + std::to_string((i * 7919) % 1500); }
std::string TagFor(int i) { return std::string(1, char('a' + i % 5)); }

struct Case {
  const char* label;
  int records;
  int heldFrom; // 0: nothing held; else the first record whose keys are held
  const char* options;
};

class BuildMany : public IndexTest, public ::testing::WithParamInterface<Case> {};

TEST_P(BuildMany, FilesAreTheOnesMakeIndexMakes) {
  const Case& c = GetParam();
  OpenTable();
  ndx::HeldKeys held{{NameKey, TagKey}, {}, 0, 0};
  for (int i = 1; i <= c.records; ++i) {
    Add(NameFor(i), TagFor(i));
    if (c.heldFrom > 0 && i >= c.heldFrom) ndx::HoldKeys(held, i);
  }
  Build("NAME.IND", NameKey, c.options);
  Build("TAG.IND", TagKey, c.options);
  const std::string name = ReadFile(Path("NAME.IND")), tag = ReadFile(Path("TAG.IND"));
  table::GotoRecord(c.records > 2 ? 2 : 1);
  const int32_t at = table::RecNo();

  ndx::MakeIndexes({NameKey, TagKey}, {Path("NAME.IND") + c.options, Path("TAG.IND") + c.options},
                   &held);
  ASSERT_EQ(errors::ErrorCode, 0) << errors::ErrorMessage;
  EXPECT_EQ(table::RecNo(), at) << "the build keeps the table's position";
  EXPECT_EQ(MaskReserved(ReadFile(Path("NAME.IND")), 8), MaskReserved(name, 8));
  EXPECT_EQ(MaskReserved(ReadFile(Path("TAG.IND")), 3), MaskReserved(tag, 3));
  EXPECT_EQ(held.count, 0) << "the held keys are given up";
  EXPECT_FALSE(std::filesystem::exists(dir / "NAME.IN$"));
}

INSTANTIATE_TEST_SUITE_P(
    Tables, BuildMany,
    ::testing::Values(Case{"Empty", 0, 0, ""}, Case{"One", 1, 1, ""}, Case{"Two", 2, 0, ""},
                      Case{"AllFromTheTable", 3000, 0, ""}, Case{"AllHeld", 3000, 1, ""},
                      Case{"TailHeld", 3000, 1001, ""}, Case{"LastHeld", 3000, 3000, ""},
                      Case{"HeldButDescending", 3000, 1, " DESCENDING"}),
    [](const ::testing::TestParamInfo<Case>& p) { return std::string(p.param.label); });

TEST_F(IndexTest, HeldKeysThatCannotServeAreMadeAnew) {
  OpenTable();
  bool longer = false;
  ndx::KeyMaker uneven = [&] { return longer ? NameKey() + "!" : NameKey(); };
  auto same = [&](const char* label) {
    SCOPED_TRACE(label);
    Build("REF.IND", NameKey);
    EXPECT_EQ(MaskReserved(ReadFile(Path("N.IND")), 8), MaskReserved(ReadFile(Path("REF.IND")), 8));
  };
  // One key of another length came while they were held.
  ndx::HeldKeys held{{uneven}, {}, 0, 0};
  for (int i = 1; i <= 300; ++i) {
    Add(NameFor(i));
    longer = i == 150;
    ndx::HoldKeys(held, i);
    longer = false;
  }
  ndx::MakeIndexes({uneven}, {Path("N.IND")}, &held);
  ASSERT_EQ(errors::ErrorCode, 0) << errors::ErrorMessage;
  same("a key of another length");

  // Records came after the held ones.
  for (int i = 1; i <= 300; ++i) {
    table::GotoRecord(i);
    ndx::HoldKeys(held, i);
  }
  for (int i = 301; i <= 320; ++i) Add(NameFor(i));
  ndx::MakeIndexes({uneven}, {Path("N.IND")}, &held);
  ASSERT_EQ(errors::ErrorCode, 0) << errors::ErrorMessage;
  same("records after the held ones");

  // A maker whose length changes over the table is refused as MakeIndex
  // refuses it, and the old index stays.
  const std::string old = ReadFile(Path("N.IND"));
  ndx::KeyMaker flips = [] { return table::RecNo() == 250 ? NameKey() + "!" : NameKey(); };
  ndx::MakeIndexes({flips}, {Path("N.IND")});
  EXPECT_EQ(errors::ErrorCode, 216) << errors::ErrorMessage;
  EXPECT_EQ(ReadFile(Path("N.IND")), old);
  EXPECT_FALSE(std::filesystem::exists(dir / "N.IN$"));
}

TEST_F(IndexTest, PastSixtyFiveThousandRecordsEqualExtendedKeysStayInRecordOrder) {
  OpenTable();
  const int n = 70000;
  ndx::HeldKeys held{{TagKey}, {}, 0, 0};
  for (int i = 1; i <= n; ++i) {
    Add("R", i % 3 == 0 ? "B" : "A");
    ndx::HoldKeys(held, i);
  }
  ndx::MakeIndexes({TagKey}, {Path("TAG.IND")}, &held);
  ASSERT_EQ(errors::ErrorCode, 0) << errors::ErrorMessage;
  EXPECT_TRUE(ndx::CheckIndexFile(Path("TAG.IND"), 3, KeysOf(TagKey)).empty());
  Open("TAG.IND", 1, TagKey);
  table::GoTop();
  std::string lastKey;
  int32_t lastRec = 0, seen = 0;
  bool ordered = true;
  for (; !table::dEOF(); table::Skip(1), ++seen) {
    std::string key = TagKey();
    // The sort's key carries the record number's low 16 bits; records equal
    // in both come in record order.
    auto rank = [](int32_t r) { return std::pair<int32_t, int32_t>(r & 0xFFFF, r); };
    if (key == lastKey && rank(table::RecNo()) <= rank(lastRec)) ordered = false;
    ASSERT_GE(key, lastKey);
    lastKey = key;
    lastRec = table::RecNo();
  }
  EXPECT_EQ(seen, n);
  EXPECT_TRUE(ordered) << "equal keys follow the sort key, then the record order";
}

} // namespace
} // namespace indextest

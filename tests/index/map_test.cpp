// The in-memory copy of each open index file: never different from the file,
// never kept for a second name of a file that is already open, and within
// its budget.
#include <map>

#include "index/index_internal.h"
#include "index_fixture.h"

namespace indextest {
namespace {

class MirrorTest : public IndexTest {
protected:
  uint64_t savedLimit = ndx::MirrorLimit;
  void TearDown() override {
    IndexTest::TearDown();
    ndx::MirrorLimit = savedLimit;
  }
  void Records(int n) {
    OpenTable();
    for (int i = 0; i < n; ++i) Add("K" + std::to_string((i * 7919) % 1000), "T");
  }
  // The copy equals the file over the copy's whole length.
  void ExpectMirrorIsFile(const ndx::IndexFile* ix) {
    ASSERT_NE(ix, nullptr);
    std::string file = ReadFile(ix->path);
    ASSERT_LE(ix->mirror.size(), file.size());
    EXPECT_TRUE(std::equal(ix->mirror.begin(), ix->mirror.end(), file.begin()))
        << "the copy of " << ix->path << " differs from the file";
  }
  // Every record is found by its own key, and the files are sound.
  void ExpectSound() {
    for (int32_t r = 1; r <= table::RecCount(); ++r) {
      table::Go(r);
      std::string key = NameKey();
      ndx::FIND(key);
      ASSERT_TRUE(ndx::Found) << key;
      ASSERT_EQ(NameKey(), key);
    }
    for (int s = 1; s <= ndx::MaxOrders; ++s)
      if (ndx::SlotIndex(s)) ndx::WriteHeader(s);
    EXPECT_EQ(ndx::CheckIndexFile(Path("N.IND"), 8, KeysOf(NameKey)), std::vector<std::string>{});
  }
};

TEST_F(MirrorTest, ASecondNameOfAnOpenFileIsRefused) {
  Records(5);
  Build("N.IND", NameKey);
  std::filesystem::create_symlink(Path("N.IND"), Path("SOFT.IND"));
  std::filesystem::create_hard_link(Path("N.IND"), Path("HARD.IND"));
  Open("N.IND", 1, NameKey);
  for (const char* other : {"SOFT.IND", "HARD.IND"}) {
    // Another slot of the same work area.
    ndx::Set_Index_To(Path(other), 2, NameKey);
    EXPECT_EQ(errors::ErrorCode, 220) << other;
    EXPECT_EQ(ndx::IndexFileName(2), "");
    // Rebuilding the open file under its other name.
    ndx::MakeIndex(NameKey, Path(other));
    EXPECT_EQ(errors::ErrorCode, 214) << other;
  }
  // Another work area.
  table::Select(2);
  OpenTable("U.DBF");
  ndx::Set_Index_To(Path("SOFT.IND"), 1, NameKey);
  EXPECT_EQ(errors::ErrorCode, 220);
  table::Select(1);
  ExpectSound();
}

TEST_F(MirrorTest, CopiesStayWithinTheirBudgetAndEqualToTheFiles) {
  Records(40);
  Build("N.IND", NameKey);
  Build("T.IND", TagKey);
  uint64_t nameBytes = ReadFile(Path("N.IND")).size();
  // Room for the name index as it is now and ten more nodes, not for both.
  ndx::MirrorLimit = nameBytes + 10 * 29;
  Open("N.IND", 1, NameKey);
  Open("T.IND", 2, TagKey);
  ndx::IndexFile* name = ndx::SlotIndex(1);
  ndx::IndexFile* tag = ndx::SlotIndex(2);
  EXPECT_EQ(name->mirror.size(), nameBytes);
  EXPECT_TRUE(tag->mirror.empty());
  EXPECT_EQ(ndx::MirrorBytes, nameBytes);
  for (int i = 0; i < 30; ++i) {
    Add("N" + std::to_string(i), "U");
    ASSERT_LE(ndx::MirrorBytes, ndx::MirrorLimit);
    ASSERT_GE(ndx::MirrorBytes, name->mirror.capacity()) << "memory held, not only used";
    ExpectMirrorIsFile(name);
  }
  EXPECT_TRUE(name->mirror.empty()) << "a copy that outgrew the budget is given up";
  EXPECT_EQ(ndx::MirrorBytes, 0u);
  ExpectSound();

  // A rebuild reopens with a fresh copy of the new file.
  ndx::MirrorLimit = savedLimit;
  ndx::REINDEX();
  ASSERT_EQ(errors::ErrorCode, 0) << errors::ErrorMessage;
  ExpectMirrorIsFile(ndx::SlotIndex(1));
  ExpectMirrorIsFile(ndx::SlotIndex(2));
  EXPECT_FALSE(ndx::SlotIndex(2)->mirror.empty());
  ndx::CloseIndexes(1);
  EXPECT_EQ(ndx::MirrorBytes, 0u);
}

TEST_F(MirrorTest, HeaderWritesReachTheCopy) {
  Records(3);
  Build("N.IND", NameKey);
  Open("N.IND", 1, NameKey);
  Add("NEW");
  ndx::WriteHeader(1);
  ExpectMirrorIsFile(ndx::SlotIndex(1));
  uint8_t node0[ndx::MaxNodeSize];
  ndx::ReadNode(1, 0, node0);
  EXPECT_EQ(ndx::GetLong(node0 + ndx::HCount), 4);
}

TEST_F(MirrorTest, AFailedWriteLeavesNoCopyToReadFrom) {
  Records(5);
  Build("N.IND", NameKey);
  Open("N.IND", 1, NameKey);
  ndx::IndexFile* ix = ndx::SlotIndex(1);
  ASSERT_FALSE(ix->mirror.empty());
  platform::FileClose(ix->file); // every write now fails
  table::ClearRecord();
  Buf.name.set(Pad("LOST", 8));
  table::Append();
  EXPECT_EQ(errors::ErrorCode, 6);
  EXPECT_EQ(errors::ErrorMessage.rfind("Error writing index file: ", 0), 0u);
  EXPECT_TRUE(ix->mirror.empty());
  EXPECT_EQ(ndx::MirrorBytes, 0u);
  for (int n = 1; n <= 5; ++n)
    if (uint8_t* c = ndx::Areas[1].cache) {
      // The cache may keep only nodes the file is known to hold.
      uint8_t* slot = c + size_t(n - 1) * ndx::MaxNodeSize;
      if (ndx::NodeSelf(slot) == 0) continue;
      std::string file = ReadFile(Path("N.IND"));
      EXPECT_EQ(std::string(reinterpret_cast<char*>(slot), 29), file.substr(size_t(n) * 29, 29));
    }
  // Reads go to the file now, and fail there instead of answering from memory.
  ndx::FIND("ZZZ");
  EXPECT_NE(errors::ErrorCode, 0);
}

} // namespace
} // namespace indextest

// The shared map each open index file is read through: it shows every write
// at once, follows the file as it grows, is never given to a second name of
// a file that is already open, and is given up after a failed write.
#include <map>

#include "index/index_internal.h"
#include "index_fixture.h"

namespace indextest {
namespace {

class MapTest : public IndexTest {
protected:
  uint64_t savedHeadroom = ndx::MapHeadroom;
  void TearDown() override {
    IndexTest::TearDown();
    ndx::MapHeadroom = savedHeadroom;
  }
  void Records(int n) {
    OpenTable();
    for (int i = 0; i < n; ++i) Add("K" + std::to_string((i * 7919) % 1000), "T");
  }
  // The map covers every node the file holds and equals the file there.
  void ExpectMapIsFile(const ndx::IndexFile* ix) {
    ASSERT_NE(ix, nullptr);
    ASSERT_NE(ix->map.data, nullptr);
    std::string file = ReadFile(ix->path);
    ASSERT_EQ(uint64_t(ix->fileNodes) * uint64_t(ix->nodeSize), file.size());
    ASSERT_GE(ix->map.bytes, file.size());
    EXPECT_TRUE(std::equal(file.begin(), file.end(), ix->map.data))
        << "the map of " << ix->path << " differs from the file";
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

TEST_F(MapTest, ASecondNameOfAnOpenFileIsRefused) {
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

TEST_F(MapTest, TheMapFollowsTheFileAsItGrowsAndIsRebuilt) {
  ndx::MapHeadroom = 0; // every few nodes the file outgrows its map
  Records(40);
  Build("N.IND", NameKey);
  Build("T.IND", TagKey);
  Open("N.IND", 1, NameKey);
  Open("T.IND", 2, TagKey);
  ndx::IndexFile* name = ndx::SlotIndex(1);
  ndx::IndexFile* tag = ndx::SlotIndex(2);
  const size_t firstMap = name->map.bytes;
  for (int i = 0; i < 30; ++i) {
    Add("N" + std::to_string(i), "U");
    ExpectMapIsFile(name);
    ExpectMapIsFile(tag);
  }
  EXPECT_GT(name->map.bytes, firstMap) << "the file grew past its first map";
  ExpectSound();

  // A rebuild puts a new file in place; the reopened indexes map it.
  ndx::REINDEX();
  ASSERT_EQ(errors::ErrorCode, 0) << errors::ErrorMessage;
  ExpectMapIsFile(ndx::SlotIndex(1));
  ExpectMapIsFile(ndx::SlotIndex(2));
  ExpectSound();
}

TEST_F(MapTest, HeaderWritesReachTheMap) {
  Records(3);
  Build("N.IND", NameKey);
  Open("N.IND", 1, NameKey);
  Add("NEW");
  ndx::WriteHeader(1);
  ExpectMapIsFile(ndx::SlotIndex(1));
  uint8_t node0[ndx::MaxNodeSize];
  ndx::ReadNode(1, 0, node0);
  EXPECT_EQ(ndx::GetLong(node0 + ndx::HCount), 4);
}

TEST_F(MapTest, AFailedWriteLeavesNoMapToReadFrom) {
  Records(5);
  Build("N.IND", NameKey);
  Open("N.IND", 1, NameKey);
  ndx::IndexFile* ix = ndx::SlotIndex(1);
  ASSERT_NE(ix->map.data, nullptr);
  platform::FileClose(ix->file); // every write now fails
  table::ClearRecord();
  Buf.name.set(Pad("LOST", 8));
  table::Append();
  EXPECT_EQ(errors::ErrorCode, 6);
  EXPECT_EQ(errors::ErrorMessage.rfind("Error writing index file: ", 0), 0u);
  EXPECT_EQ(ix->map.data, nullptr);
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

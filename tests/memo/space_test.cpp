// Free space is that of the file system holding the memo file. The memo file
// goes on a small file system of its own (a tmpfs mounted for the test; the
// tests are skipped where mounting is not permitted) while the current
// directory stays on a large one.
#include "store_fixture.h"

#include "forms/memo_slot.h"

using namespace memotest;

namespace {

class MemoSpace : public MemoStore {
protected:
  void SetUp() override {
    MemoStore::SetUp();
    small = dir / "small";
    std::filesystem::create_directory(small);
    std::string cmd = "mount -t tmpfs -o size=256k tmpfs '" + small.string() + "' 2>/dev/null";
    if (std::system(cmd.c_str()) != 0) GTEST_SKIP() << "cannot mount a small file system here";
    mounted = true;
    OpenNotes("small/NOTES.DBF");
  }
  void TearDown() override {
    table::CloseDatabases();
    if (mounted) std::system(("umount '" + small.string() + "'").c_str());
    MemoStore::TearDown();
  }
  // Fills the small file system until about `leave` bytes are free.
  void Fill(uintmax_t leave) {
    uintmax_t avail = std::filesystem::space(small).available;
    ASSERT_GT(avail, leave);
    WriteAll(small / "filler", std::string(size_t(avail - leave), 'f'));
    uintmax_t now = std::filesystem::space(small).available;
    ASSERT_LE(now, leave);
    ASSERT_GT(std::filesystem::space(".").available, 100u * 1024 * 1024);
  }
  std::vector<std::string> Text(size_t bytes) {
    return std::vector<std::string>(bytes / 102 + 1, std::string(100, 't'));
  }

  std::filesystem::path small;
  bool mounted = false;
};

TEST_F(MemoSpace, MemoThatDoesNotFitRaises1004AndKeepsTheOldCopy) {
  int32_t old = Store({"old text"});
  ASSERT_EQ(old, 1);
  Fill(4096);
  const std::string before = ReadAll(MemoPath());

  SetLines(Text(40 * 1024));
  EXPECT_EQ(memo::WriteMemo(), 0);
  EXPECT_EQ(errors::ErrorCode, 1004);
  EXPECT_EQ(errors::ErrorMessage, Named("small/NOTES.DBT"));
  EXPECT_TRUE(memo::WriteFailed);
  EXPECT_EQ(ReadAll(MemoPath()), before);

  // Through the editor: the field keeps its old block, not 0.
  platform::SetIdleLimitMs(2000);
  for (int i = 0; i < 30; ++i) {
    platform::ScriptKeys(std::string(200, 'x'));
    platform::ScriptKey(13);
  }
  platform::ScriptKey(23); // save and leave
  int32_t block = old;
  errors::ErrorCode = 0;
  forms::MemoEditor(block, "NOSTATUS NORESIZE");
  EXPECT_EQ(errors::ErrorCode, 1004);
  EXPECT_EQ(block, old);
  EXPECT_EQ(ReadAll(MemoPath()), before);

  // A small memo still fits: the check is not too eager.
  errors::ErrorCode = 0;
  EXPECT_GT(Store(Text(1000)), 0);
  EXPECT_EQ(errors::ErrorCode, 0);
}

TEST_F(MemoSpace, PackNeedsRoomForTheWholeMemoFile) {
  for (int i = 0; i < 6; ++i) AppendNote("n", Text(8 * 1024));
  const uintmax_t memoSize = std::filesystem::file_size(MemoPath());
  ASSERT_GT(memoSize, 40u * 1024);
  Fill(memoSize / 2);
  table::CloseDatabases();
  const std::string dbf = ReadAll(small / "NOTES.DBF"), dbt = ReadAll(small / "NOTES.DBT");
  table::Use((small / "NOTES.DBF").string(), &rec, sizeof rec);

  memo::PackMemoFile();
  EXPECT_EQ(errors::ErrorCode, 1012);
  EXPECT_EQ(errors::ErrorMessage, Named("small/NOTES.DBF") + " [PackMemoFile]");
  table::CloseDatabases();
  EXPECT_EQ(ReadAll(small / "NOTES.DBF"), dbf);
  EXPECT_EQ(ReadAll(small / "NOTES.DBT"), dbt);
  EXPECT_FALSE(std::filesystem::exists(small / "NOTES.$$$"));
}

} // namespace

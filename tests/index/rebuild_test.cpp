// A build writes the new index beside the old one (its sort work file too)
// and renames it into place only when it is complete: a build that fails
// leaves the old index byte for byte as it was, and a rebuilt index keeps
// the mode of the file it replaces.
#include <sys/stat.h>

#include "index_fixture.h"

namespace indextest {
namespace {

class RebuildTest : public IndexTest {
protected:
  // 3000 records under a 32 KiB heap: the sort needs its work file.
  void BigTableSmallHeap(const std::string& table = "T.DBF") {
    OpenTable(table);
    for (int i = 0; i < 3000; ++i) Add("N" + std::to_string((i * 7919) % 1500));
    table::CloseDatabases();
    platform::HeapInit(32 << 10);
    table::Use(Path(table), &Buf, sizeof Buf);
    ASSERT_EQ(errors::ErrorCode, 0) << errors::ErrorMessage;
  }
  static uint32_t ModeOf(const std::filesystem::path& p) {
    struct stat st {};
    EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
    return uint32_t(st.st_mode & 07777);
  }
};

TEST_F(RebuildTest, FailedBuildLeavesTheOldIndexAsItWas) {
  BigTableSmallHeap();
  Build("N.IND", NameKey);
  Add("LATER");
  const std::string old = ReadFile(Path("N.IND"));
  struct {
    const char* label;
    const char* blocker; // a directory where the build must create a file
    const char* message;
  } cases[] = {{"work file", "843~~567.$$$", "Failure sorting keys. [Index_On]"},
               {"new index", "N.IN$", "Error creating index file: "}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.label);
    std::filesystem::create_directory(dir / c.blocker);
    ndx::MakeIndex(NameKey, Path("N.IND"));
    EXPECT_NE(errors::ErrorCode, 0);
    EXPECT_EQ(errors::ErrorMessage.rfind(c.message, 0), 0u) << errors::ErrorMessage;
    EXPECT_EQ(ReadFile(Path("N.IND")), old);
    EXPECT_FALSE(std::filesystem::exists(dir / "843~~567.$$$") &&
                 !std::filesystem::is_directory(dir / "843~~567.$$$"));
    std::filesystem::remove(dir / c.blocker);
    EXPECT_FALSE(std::filesystem::exists(dir / "N.IN$")) << "no new index left behind";
  }
  // Nothing in the way: the rebuild replaces the index.
  Build("N.IND", NameKey);
  EXPECT_TRUE(ndx::CheckIndexFile(Path("N.IND"), 8, KeysOf(NameKey)).empty());
}

TEST_F(RebuildTest, WorkFileGoesBesideTheIndexNotInTheCurrentDirectory) {
  std::filesystem::create_directory(dir / "log");
  BigTableSmallHeap("log/T.DBF");
  // The current directory (dir) cannot take the work file.
  std::filesystem::create_directory(dir / "843~~567.$$$");
  ndx::MakeIndex(NameKey, Path("log/N.IND"));
  EXPECT_EQ(errors::ErrorCode, 0) << errors::ErrorMessage;
  EXPECT_TRUE(ndx::CheckIndexFile(Path("log/N.IND"), 8, KeysOf(NameKey)).empty());
  EXPECT_FALSE(std::filesystem::exists(dir / "log" / "843~~567.$$$")) << "work file deleted";
}

TEST_F(RebuildTest, RebuiltIndexKeepsItsMode) {
  OpenTable();
  for (const char* n : {"MIKE", "ALPHA", "ZULU"}) Add(n);
  Build("N.IND", NameKey);
  for (uint32_t mode : {0644u, 0640u, 0604u}) {
    std::filesystem::permissions(Path("N.IND"), std::filesystem::perms(mode));
    Build("N.IND", NameKey);
    EXPECT_EQ(ModeOf(dir / "N.IND"), mode);
  }
  mode_t mask = ::umask(022);
  ::umask(mask);
  Build("NEW.IND", NameKey);
  EXPECT_EQ(ModeOf(dir / "NEW.IND"), 0666u & ~uint32_t(mask));
}

} // namespace
} // namespace indextest

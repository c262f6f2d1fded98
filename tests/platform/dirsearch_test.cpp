/*
 * Checks DOS-style file searching on a file system that may distinguish case. The first test
 * matches patterns against names alone; the second runs FindFirst and FindNext over a temporary
 * directory. Names, attributes and sizes come back in the search record, and the return code tells
 * a match from the end of the search or a missing directory.
 */
#include <filesystem>
#include <gtest/gtest.h>
#include <set>

#include "platform/files.h"
#include "temp_dir.h"

using namespace platform;

// A question mark may match nothing at the end of the name part, so "TAVO?.DBF" takes tavo.dbf,
// but not in the middle: "a?b" refuses ab.
TEST(Wildcards, DosMatching) {
  struct {
    const char* pattern;
    const char* name;
    bool match;
  } cases[] = {
      {"*.*", "tavo.dbf", true},
      {"*.*", "README", true},
      {"*.", "README", true},
      {"*.", "tavo.dbf", false},
      {"*", "tavo.dbf", true},
      {"*.DBF", "tavo.dbf", true},
      {"*.dbf", "TAVO.DBF", true},
      {"*.dbf", "tavo.dbt", false},
      {"TAV?.DBF", "tavo.dbf", true},
      {"TAVO?.DBF", "tavo.dbf", true},
      {"T?VO.*", "tavo.ind", true},
      {"?AVO", "tavo.dbf", false},
      {"*.IND", "log.old.ind", true},
      {"t*c.ind", "tavc.ind", true},
      {"t*c.ind", "tavo.ind", false},
      {"SWAP?.SWP", "SWAP12.SWP", false},
      {"*.$$$", "843~~567.$$$", true},
      {"a?b", "ab", false},
      // A leading point starts the name, as in the name itself.
      {".hidden", ".hidden", true},
      {".*", ".hidden", true},
      {"*.*", ".hidden", true},
      {".hidden", ".other", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(WildcardMatch(c.pattern, c.name), c.match) << c.pattern << " vs " << c.name;
}

namespace {
// Collects into a set because directories are read in no fixed order. The search must end with 18,
// no more files, so a missing directory, code 3, cannot be tested through it.
std::set<std::string> FindAll(const std::string& mask, uint8_t attr, uint16_t* first = nullptr) {
  std::set<std::string> found;
  SearchRec sr;
  uint16_t rc = FindFirst(mask, attr, sr);
  if (first) *first = rc;
  while (rc == 0) {
    found.insert(sr.name);
    rc = FindNext(sr);
  }
  EXPECT_EQ(rc, 18);
  return found;
}
} // namespace

TEST(DirSearch, WildcardAndAttributes) {
  TempDir t;
  t.Write("tavo.dbf", "12345");
  t.Write("OTHER.DBF", "");
  t.Write(".hidden.dbf", "");
  t.Write("notes.txt", "");
  std::filesystem::create_directory(t / "sub.dbf");
  using S = std::set<std::string>;
  EXPECT_EQ(FindAll(t / "*.DBF", 0), (S{"OTHER.DBF", "tavo.dbf"}));
  EXPECT_EQ(FindAll(t / "*.dbf", faHidden), (S{".hidden.dbf", "OTHER.DBF", "tavo.dbf"}));
  // Attributes add kinds of entries to the plain files instead of selecting only that kind.
  EXPECT_EQ(FindAll(t / "*.dbf", faDirectory), (S{"OTHER.DBF", "sub.dbf", "tavo.dbf"}));
  EXPECT_EQ(FindAll(t / "*.*", faAnyFile).size(), 5u);

  SearchRec sr;
  ASSERT_EQ(FindFirst(t / "TAVO.DBF", 0x27, sr), 0);
  EXPECT_EQ(sr.name, "tavo.dbf");
  EXPECT_EQ(sr.attr, faArchive);
  EXPECT_EQ(sr.size, 5u);
  // The top seven bits of a packed date are the years since 1980.
  EXPECT_GE(sr.date >> 9, 2000 - 1980); // a plausible packed date

  ASSERT_EQ(FindFirst(t / "sub.*", faDirectory, sr), 0);
  EXPECT_EQ(sr.attr & faDirectory, faDirectory);

  uint16_t rc;
  FindAll(t / "*.xyz", faAnyFile, &rc);
  EXPECT_EQ(rc, 18);
  EXPECT_EQ(FindFirst(t / "nodir/*.*", faAnyFile, sr), 3);
  // the directory part is resolved ignoring case too
  std::filesystem::create_directory(t / "Logs");
  t.Write("Logs/A.DBF", "");
  EXPECT_EQ(FindAll(t / "LOGS/*.dbf", 0), (S{"A.DBF"}));
}

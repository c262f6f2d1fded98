// The index file on disk follows every update at once: its header (count,
// first and last record) is written with each append and replace, and an
// update that was abandoned half way leaves the file marked as being changed,
// so that it is refused at open and rebuilt, never used as if it were sound.
#include "index_fixture.h"

namespace indextest {
namespace {

TEST_F(IndexTest, HeaderOnDiskFollowsEveryUpdate) {
  OpenTable();
  for (const char* n : {"MIKE", "ALPHA", "ZULU", "KILO"}) Add(n);
  Build("N.IND", NameKey);
  Build("T.IND", TagKey);
  Open("N.IND", 1, NameKey);
  Open("T.IND", 2, TagKey);
  // Appends that change the first and the last key, and replaces that move
  // the first key to the end and back: after each, while the index is still
  // open, the file is what a clean close would leave.
  auto sound = [&](const std::string& step) {
    for (auto [file, km] :
         {std::pair<std::string, ndx::KeyMaker>{"N.IND", NameKey}, {"T.IND", TagKey}}) {
      auto problems = ndx::CheckIndexFile(Path(file), int(km().size()), KeysOf(km));
      EXPECT_TRUE(problems.empty()) << step << ": " << problems[0];
      EXPECT_FALSE(ndx::IndexNeedsRebuild(Path(file), table::RecCount())) << step;
    }
  };
  Add("AARDVARK", "A");
  sound("append first");
  Add("ZZTOP", "Z");
  sound("append last");
  ndx::FIND("AARDVARK");
  ASSERT_TRUE(ndx::Found);
  Buf.name.set(Pad("ZZZZ", 8));
  table::Replace();
  sound("replace first by last");
  table::Go(1);
  Buf.name.set(Pad("AAAA", 8));
  table::Replace();
  sound("replace by first");
}

TEST_F(IndexTest, AbandonedUpdateLeavesTheFileMarked) {
  OpenTable();
  for (const char* n : {"MIKE", "ALPHA", "ZULU"}) Add(n);
  Build("N.IND", NameKey);
  Build("T.IND", TagKey);
  const std::string cleanTag = ReadFile(Path("T.IND"));
  // The tag's key maker fails (a key of the wrong length) once the update
  // has begun: the name index is brought up to date, the tag index not.
  bool broken = false;
  ndx::KeyMaker tagKey = [&] { return broken ? std::string("X") : TagKey(); };
  Open("N.IND", 1, NameKey);
  Open("T.IND", 2, tagKey);
  table::Go(2);
  Buf.name.set(Pad("BRAVO", 8));
  broken = true;
  table::Replace();
  EXPECT_EQ(errors::ErrorCode, 216) << errors::ErrorMessage;
  broken = false;
  ndx::CloseIndexes(1);
  table::CloseDatabases();
  EXPECT_FALSE(ndx::IndexNeedsRebuild(Path("N.IND")));
  EXPECT_TRUE(ndx::IndexNeedsRebuild(Path("T.IND")));
  // Only the mark differs from the clean file: the format stays readable.
  std::string marked = ReadFile(Path("T.IND"));
  EXPECT_EQ(marked.substr(size_t(ndx::HMark), 4), "BUSY");
  marked.replace(size_t(ndx::HMark), 4, cleanTag.substr(size_t(ndx::HMark), 4));
  EXPECT_EQ(marked, cleanTag);

  table::Use(Path("T.DBF"), &Buf, sizeof Buf);
  Open("N.IND", 1, NameKey);
  ndx::Set_Index_To(Path("T.IND"), 2, TagKey);
  EXPECT_EQ(errors::ErrorCode, 222);
  EXPECT_NE(errors::ErrorMessage.find("An update was not finished: " + Path("T.IND")),
            std::string::npos)
      << errors::ErrorMessage;
  EXPECT_EQ(ndx::IndexFileName(2), "");
  auto problems = ndx::CheckIndexFile(Path("T.IND"), 3, KeysOf(TagKey));
  ASSERT_FALSE(problems.empty());
  EXPECT_NE(problems[0].find("an update was not finished"), std::string::npos) << problems[0];
  // Rebuilt from the table, it opens again.
  Build("T.IND", TagKey);
  EXPECT_FALSE(ndx::IndexNeedsRebuild(Path("T.IND"), table::RecCount()));
  Open("T.IND", 2, TagKey);
}

TEST_F(IndexTest, NeedsRebuildOnAStaleCount) {
  OpenTable();
  for (const char* n : {"MIKE", "ALPHA"}) Add(n);
  Build("N.IND", NameKey);
  EXPECT_FALSE(ndx::IndexNeedsRebuild(Path("N.IND"), 2));
  EXPECT_TRUE(ndx::IndexNeedsRebuild(Path("N.IND"), 3));
  EXPECT_FALSE(ndx::IndexNeedsRebuild(Path("N.IND")));
  EXPECT_FALSE(ndx::IndexNeedsRebuild(Path("MISSING.IND"), 2)) << "a missing file is built";
}

} // namespace
} // namespace indextest

// Packing a memo file: only referenced memos survive, in record order, and
// the memo fields are renumbered; failures change nothing.
#include "store_fixture.h"

using namespace memotest;

namespace {

// Runs the memo pack on real files in the temporary directory and checks the outcome from both
// sides: the bytes on disk and what the records read back. The tests build a table and its memo
// file, and a Store whose block number no record takes up leaves an abandoned memo for the pack to
// drop. Memos start on 512-byte blocks behind a header in block 0, so the first one is block 1 and
// a short memo moves the next number on by one. RawInfo shows a memo field as stored text, while
// ReadRecord follows its number to the memo lines.
class MemoPack : public MemoStore {
protected:
  std::string RawInfo(int32_t r) {
    std::string text;
    table::Peek(r, 2, text);
    return text;
  }
  // Moves the table to record r, so rec and the editor's line list are both overwritten. The check
  // is an EXPECT because gtest's ASSERT macros cannot be used in a function that returns a value.
  std::vector<std::string> ReadRecord(int32_t r) {
    table::Go(r);
    EXPECT_TRUE(memo::ReadMemo(rec.info.get()));
    return Lines();
  }
};

TEST_F(MemoPack, ReferencedMemosFollowTheRecordOrderAndAbandonedCopiesGo) {
  OpenNotes();
  // Memos at blocks 1..7 of which the records refer to 7, 1 and 4 (the
  // others are abandoned copies), plus a record without memo.
  std::vector<int32_t> blocks;
  // Memo i carries 20 * i copies of its own letter, so a mixed-up copy shows in both length and
  // content: memo 7 has 140 times 'h'. Even that one fits in a single block, which gives the
  // numbers 1 to 7.
  for (int i = 1; i <= 7; ++i)
    blocks.push_back(Store({"memo " + std::to_string(i), std::string(20 * i, char('a' + i))}));
  ASSERT_EQ(blocks, (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7}));
  for (int32_t b : {7, 1, 0, 4}) {
    rec.name.set("r");
    rec.info.set(b);
    table::Append();
  }
  const std::string before = ReadAll(MemoPath());
  const auto want7 = std::vector<std::string>{"memo 7", std::string(140, 'h')};

  memo::PackMemoFile();
  ASSERT_EQ(errors::ErrorCode, 0) << errors::ErrorMessage;
  const std::string after = ReadAll(MemoPath());
  EXPECT_LT(after.size(), before.size());
  // The word at offset 32 counts abandoned blocks; a packed file has none left.
  EXPECT_EQ(Word(after, 32), 0u);
  EXPECT_EQ(Word(after, 0), memo::NextFreeBlock(after.size()));
  // Numbers are given out in record order, so old blocks 7, 1 and 4 become 1, 2 and 3.
  EXPECT_EQ(RawInfo(1), "         1");
  EXPECT_EQ(RawInfo(2), "         2");
  EXPECT_EQ(RawInfo(3), std::string(10, ' ')); // no memo: untouched
  EXPECT_EQ(RawInfo(4), "         3");
  EXPECT_EQ(ReadRecord(1), want7);
  EXPECT_EQ(ReadRecord(2), (std::vector<std::string>{"memo 1", std::string(20, 'b')}));
  EXPECT_EQ(ReadRecord(4), (std::vector<std::string>{"memo 4", std::string(80, 'e')}));
  EXPECT_FALSE(std::filesystem::exists(Path("NOTES.$$$")));
  // The memo file is open again and takes new memos behind the packed ones.
  int32_t next = Store({"after pack"});
  EXPECT_EQ(next, 4);
}

TEST_F(MemoPack, SharedBlocksAreCopiedForEachRecordAndBothMemoFieldsRenumbered) {
  std::string path = Path("TWO.DBF");
  ASSERT_EQ(table::CreateDbf(path, {{"A", 'M', 10}, {"TAG", 'C', 4}, {"B", 'M', 10}}, true), 0);
  ASSERT_EQ(memo::CreateMemoFile(Path("TWO")), 0);
  TwoMemoRecord two;
  table::Use(path, &two, sizeof two);
  ASSERT_EQ(errors::ErrorCode, 0) << errors::ErrorMessage;
  // The three stores take blocks 1, 2 and 3. Record 1 then refers to 1 and 3, record 2 only to 1,
  // so block 2 is the one to go.
  int32_t shared = Store({"shared"});
  Store({"abandoned"});
  int32_t own = Store({"own"});
  two.a.set(shared);
  two.tag.set("x");
  two.b.set(own);
  table::Append();
  two.a.set(0);
  two.b.set(shared);
  table::Append();

  memo::PackMemoFile();
  ASSERT_EQ(errors::ErrorCode, 0) << errors::ErrorMessage;
  table::Go(1);
  // The pack goes record by record and, within a record, field by field: A of record 1 gets 1, its
  // B gets 2. Record 2 gets a second copy of the shared text as block 3 instead of pointing back
  // to block 1.
  EXPECT_EQ(two.a.get(), 1);
  EXPECT_EQ(two.b.get(), 2);
  table::Go(2);
  EXPECT_EQ(two.a.get(), 0);
  EXPECT_EQ(two.b.get(), 3);
  for (auto [b, text] : {std::pair{1, "shared"}, {2, "own"}, {3, "shared"}}) {
    ASSERT_TRUE(memo::ReadMemo(b));
    EXPECT_EQ(Lines(), std::vector<std::string>{text}) << b;
  }
}

TEST_F(MemoPack, TablePackRemovesDeletedRecordsThenTheirMemos) {
  OpenNotes();
  // Takes block 1, so the first kept memo starts at 2 and its renumbering to 1 can be seen.
  Store({"abandoned before the first record"});
  AppendNote("keep1", {"first kept"});
  ASSERT_EQ(rec.info.get(), 2);
  AppendNote("gone", {std::string(600, 'g')});
  AppendNote("keep2", {"second kept", "two lines"});
  table::Go(2);
  table::DeleteRec();
  table::Pack();
  ASSERT_EQ(errors::ErrorCode, 0) << errors::ErrorMessage;
  EXPECT_EQ(table::RecCount(), 2);
  // The record buffer of the current record shows the new numbers at once.
  EXPECT_EQ(table::RecNo(), 1);
  EXPECT_EQ(rec.info.get(), 1);
  ASSERT_TRUE(memo::ReadMemo(rec.info.get()));
  EXPECT_EQ(Lines(), std::vector<std::string>{"first kept"});
  EXPECT_EQ(ReadRecord(2), (std::vector<std::string>{"second kept", "two lines"}));
  EXPECT_EQ(ReadAll(MemoPath()).find(std::string(600, 'g')), std::string::npos);
}

TEST_F(MemoPack, EmptyAndUnreadableReferencesAreSkippedAndKeepTheirText) {
  OpenNotes();
  AppendNote("a", {"x"});
  rec.info.set(0);
  table::Append();
  table::Append();
  // Poke writes the field text directly, since set takes a number and could not produce text such
  // as "12abc".
  table::Poke(2, 2, "          "); // blanks
  table::Poke(3, 2, "  12abc   "); // not a number
  memo::PackMemoFile();
  ASSERT_EQ(errors::ErrorCode, 0) << errors::ErrorMessage;
  EXPECT_EQ(RawInfo(1), "         1");
  EXPECT_EQ(RawInfo(2), "          ");
  EXPECT_EQ(RawInfo(3), "  12abc   ");
}

TEST_F(MemoPack, NoMemosLeftGivesAnEmptyMemoFile) {
  OpenNotes();
  Store({"abandoned"});
  // With no lines AppendNote sets block 0 and stores nothing, so the only memo in the file is the
  // abandoned one.
  AppendNote("a", {});
  memo::PackMemoFile();
  ASSERT_EQ(errors::ErrorCode, 0) << errors::ErrorMessage;
  EXPECT_EQ(ReadAll(MemoPath()), memo::EmptyMemoFile());
  EXPECT_EQ(Store({"new"}), 1);
}

TEST_F(MemoPack, ReferencePastTheEndStopsThePackBeforeAnythingChanges) {
  OpenNotes();
  AppendNote("a", {"first"});
  AppendNote("b", {"second"});
  // Only blocks 1 and 2 are in use. That this block number equals the error code expected below is
  // a coincidence: 1003 is raised for any block past the end.
  rec.info.set(1003);
  table::Append();
  // Closed before the snapshot and again before the comparison, so both images are of files in the
  // same state.
  table::CloseDatabases();
  const std::string dbf = ReadAll(Path("NOTES.DBF")), dbt = ReadAll(Path("NOTES.DBT"));
  table::Use(Path("NOTES.DBF"), &rec, sizeof rec);

  memo::PackMemoFile();
  EXPECT_EQ(errors::ErrorCode, 1003);
  EXPECT_EQ(errors::ErrorMessage, Named("NOTES.DBT"));
  table::CloseDatabases();
  EXPECT_EQ(ReadAll(Path("NOTES.DBF")), dbf); // no field renumbered
  EXPECT_EQ(ReadAll(Path("NOTES.DBT")), dbt);
  EXPECT_FALSE(std::filesystem::exists(Path("NOTES.$$$")));
}

TEST_F(MemoPack, TemporaryFileSitsBesideTheMemoFileInADottedDirectory) {
  // With the name cut at the first point of the whole path the work file
  // would be "<dir>/log.$$$"; a directory of that name makes that fail.
  std::filesystem::create_directories(dir / "log.$$$");
  OpenNotes("log.d/NOTES.DBF");
  AppendNote("a", {"x"});
  Store({"abandoned"});
  memo::PackMemoFile();
  ASSERT_EQ(errors::ErrorCode, 0) << errors::ErrorMessage;
  EXPECT_FALSE(std::filesystem::exists(Path("log.d/NOTES.$$$")));
  EXPECT_TRUE(std::filesystem::is_empty(dir / "log.$$$"));
  EXPECT_EQ(ReadRecord(1), std::vector<std::string>{"x"});
}

TEST_F(MemoPack, TemporaryFileThatCannotBeCreated) {
  OpenNotes();
  AppendNote("a", {"x"});
  // A directory under the work file's name blocks its creation even when the tests run as root,
  // which permission bits would not.
  std::filesystem::create_directory(Path("NOTES.$$$"));
  const std::string dbt = ReadAll(Path("NOTES.DBT"));
  memo::PackMemoFile();
  EXPECT_NE(errors::ErrorCode, 0);
  EXPECT_EQ(errors::ErrorMessage, "Unable to create temporary file for PackMemoFile");
  EXPECT_EQ(ReadAll(Path("NOTES.DBT")), dbt);
  EXPECT_EQ(RawInfo(1), "         1");
}

} // namespace

namespace {

TEST_F(MemoPack, TemporaryFileNeverFollowsASymbolicLink) {
  OpenNotes();
  AppendNote("a", {"x"});
  WriteAll(Path("victim"), "do not touch");
  std::filesystem::create_symlink(Path("victim"), Path("NOTES.$$$"));
  // A stale work file is removed, never followed: the link goes, its
  // target stays as it was, and the pack writes a file of its own.
  memo::PackMemoFile();
  EXPECT_EQ(errors::ErrorCode, 0) << errors::ErrorMessage;
  EXPECT_EQ(ReadAll(Path("victim")), "do not touch");
  // symlink_status looks at the name itself, so a link left behind would be noticed even if its
  // target were gone.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(Path("NOTES.$$$"))));
  EXPECT_EQ(ReadRecord(1), std::vector<std::string>{"x"});
}

} // namespace

namespace {

TEST_F(MemoPack, StaleTemporaryFileFromAnEarlierPackIsReplaced) {
  OpenNotes();
  AppendNote("a", {"x"});
  // Far longer than the packed file, which is a header block and one short memo, so stale bytes
  // left behind the new end would show up as 'j'.
  WriteAll(Path("NOTES.$$$"), std::string(5000, 'j'));
  memo::PackMemoFile();
  ASSERT_EQ(errors::ErrorCode, 0) << errors::ErrorMessage;
  EXPECT_EQ(ReadRecord(1), std::vector<std::string>{"x"});
  EXPECT_EQ(ReadAll(MemoPath()).find('j'), std::string::npos);
}

} // namespace

namespace {

TEST_F(MemoPack, PackedMemoFileKeepsItsMode) {
  OpenNotes();
  AppendNote("a", {"x"});
  // Two modes, because a newly created file could have one of them by way of the umask alone; it
  // cannot match both.
  for (auto mode : {std::filesystem::perms(0644), std::filesystem::perms(0640)}) {
    std::filesystem::permissions(MemoPath(), mode);
    Store({"abandoned"});
    memo::PackMemoFile();
    ASSERT_EQ(errors::ErrorCode, 0) << errors::ErrorMessage;
    EXPECT_EQ(std::filesystem::status(MemoPath()).permissions(), mode);
    EXPECT_EQ(ReadRecord(1), std::vector<std::string>{"x"});
  }
}

} // namespace

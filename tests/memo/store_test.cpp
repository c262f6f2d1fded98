// Memo files beside tables: opening and closing with the table, names,
// reading and writing through the editor's line list, and bad input.
#include "store_fixture.h"

#include "forms/memo_slot.h"
#include "platform/process.h"

using namespace memotest;

namespace {

TEST(MemoNames, ExtensionOfTheNamePartOnly) {
  struct Case {
    const char* path;
    const char* ext;
    const char* want;
  } cases[] = {
      {"TAVO.DBF", ".DBT", "TAVO.DBT"},
      {"TAVO", ".DBT", "TAVO.DBT"},
      {"/home/ham/.local/share/tavo/TAVO.DBF", ".DBT", "/home/ham/.local/share/tavo/TAVO.DBT"},
      {"/home/ham/.local/share/tavo/TAVO", ".DBT", "/home/ham/.local/share/tavo/TAVO.DBT"},
      {"~/.local/log.v2/TAVO.DBT", ".$$$", "~/.local/log.v2/TAVO.$$$"},
      {"a.b/c", ".$$$", "a.b/c.$$$"},
      {"x/log.2026.dbf", ".DBT", "x/log.2026.DBT"},
  };
  for (const auto& c : cases) EXPECT_EQ(memo::ReplaceExtension(c.path, c.ext), c.want) << c.path;
}

// The slots reach the memo store: the table engine opens and closes a
// table's memo file through them, and the form engine's memo editor stores a
// typed memo in it.
TEST_F(MemoStore, InitFillsTheSlotsOfTheTableAndFormEngines) {
  OpenNotes("SLOTS.DBF");
  ASSERT_NE(memo::CurrentMemo(), nullptr);
  EXPECT_EQ(memo::MemoFileName(), Named("SLOTS.DBT"));
  table::Memo.CloseMemoFile();
  EXPECT_EQ(memo::CurrentMemo(), nullptr);
  table::Memo.OpenMemoFile(table::PathWithoutExtension(Path("SLOTS.DBF")));
  ASSERT_NE(memo::CurrentMemo(), nullptr);
  platform::SetIdleLimitMs(2000);
  platform::ScriptKeys("through the slot");
  platform::ScriptKey(23); // Ctrl-W: save and leave
  int32_t block = 0;
  forms::MemoEditor(block, "NOSTATUS NORESIZE");
  EXPECT_EQ(block, 1);
  ASSERT_TRUE(memo::ReadMemo(block));
  EXPECT_EQ(Lines(), std::vector<std::string>{"through the slot"});
}

TEST_F(MemoStore, TerminationClosesMemoFilesLeftOpen) {
  OpenNotes("ONE.DBF");
  table::Select(2);
  OpenNotes("TWO.DBF");
  // Not through the table engine's own closing: the memo store's handler.
  table::Memo.CloseMemoFile = nullptr;
  try {
    platform::Halt(7);
  } catch (const platform::HaltException& h) {
    EXPECT_EQ(h.code, 7);
  }
  EXPECT_FALSE(memo::MemoFiles[1].open);
  EXPECT_FALSE(memo::MemoFiles[2].open);
}

TEST_F(MemoStore, MemoFileOpensAndClosesWithItsTableInADirectoryWithDots) {
  OpenNotes(".local/share.d/tavo/TAVO.DBF");
  memo::MemoSlot* slot = memo::CurrentMemo();
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(memo::MemoFileName(), Named(".local/share.d/tavo/TAVO.DBT"));
  EXPECT_EQ(slot->file.path, Path(".local/share.d/tavo/TAVO.DBT"));
  AppendNote("a", {"kept"});
  table::CloseWorkArea();
  EXPECT_EQ(memo::CurrentMemo(), nullptr);
  EXPECT_FALSE(std::filesystem::exists(Path(".DBT")));
}

TEST_F(MemoStore, MemoFileFoundWhateverTheCaseOfItsName) {
  // A log copied from a DOS disk, memo file renamed in lower case.
  ASSERT_EQ(table::CreateDbf(Path("TAVO.DBF"), {{"NAME", 'C', 10}, {"INFO", 'M', 10}}, true), 0);
  WriteAll(Path("tavo.dbt"), memo::EmptyMemoFile());
  table::Use(Path("TAVO.DBF"), &rec, sizeof rec);
  ASSERT_EQ(errors::ErrorCode, 0) << errors::ErrorMessage;
  AppendNote("a", {"x"});
  // Packing replaces that very file, not a new upper-case one beside it.
  memo::PackMemoFile();
  ASSERT_EQ(errors::ErrorCode, 0) << errors::ErrorMessage;
  EXPECT_FALSE(std::filesystem::exists(Path("TAVO.DBT")));
  EXPECT_TRUE(std::filesystem::exists(Path("tavo.dbt")));
  table::Go(1);
  ASSERT_TRUE(memo::ReadMemo(rec.info.get()));
  EXPECT_EQ(Lines(), std::vector<std::string>{"x"});
}

TEST_F(MemoStore, OpenErrors) {
  // The table says it has a memo file, but there is none.
  ASSERT_EQ(table::CreateDbf(Path("LOST.DBF"), {{"NAME", 'C', 10}, {"INFO", 'M', 10}}, true), 0);
  table::Use(Path("LOST.DBF"), &rec, sizeof rec);
  EXPECT_EQ(errors::ErrorCode, 2);
  EXPECT_EQ(errors::ErrorMessage, Named("LOST.DBT") + " [USE or PACK]");

  // A directory of that name is no memo file either.
  table::CloseDatabases();
  std::filesystem::create_directory(Path("LOST.DBT"));
  errors::ErrorCode = 0;
  memo::OpenMemoFile(Path("LOST"));
  EXPECT_EQ(errors::ErrorCode, 2);

  OpenNotes();
  errors::ErrorCode = 0;
  memo::OpenMemoFile(Path("NOTES"));
  EXPECT_EQ(errors::ErrorCode, 1007);
  EXPECT_EQ(errors::ErrorMessage, Path("NOTES.DBT") + " [USE or PACK]");
  ASSERT_NE(memo::CurrentMemo(), nullptr); // the first one stays open
}

TEST_F(MemoStore, CreateMemoFileNeverReplacesAFile) {
  ASSERT_EQ(memo::CreateMemoFile(Path("NEW")), 0);
  EXPECT_EQ(ReadAll(Path("NEW.DBT")), memo::EmptyMemoFile());
  WriteAll(Path("NEW.DBT"), "precious");
  EXPECT_EQ(memo::CreateMemoFile(Path("NEW")), 80);
  EXPECT_EQ(ReadAll(Path("NEW.DBT")), "precious");
}

TEST_F(MemoStore, EachWorkAreaHasItsOwnMemoFile) {
  OpenNotes("ONE.DBF");
  AppendNote("a", {"in one"});
  table::Select(2);
  OpenNotes("TWO.DBF");
  AppendNote("b", {"in two", "second line"});
  EXPECT_EQ(memo::MemoFileName(), Named("TWO.DBT"));
  table::Select(1);
  table::Go(1);
  ASSERT_TRUE(memo::ReadMemo(rec.info.get()));
  EXPECT_EQ(Lines(), std::vector<std::string>{"in one"});
  memo::CloseAllMemoFiles();
  EXPECT_FALSE(memo::MemoFiles[1].open || memo::MemoFiles[2].open);
}

TEST_F(MemoStore, ReadAndWriteThroughTheLineList) {
  OpenNotes();
  const std::string before = ReadAll(Path("NOTES.DBT"));
  // An empty text stores nothing and leaves the file as it was.
  EXPECT_EQ(Store({""}), 0);
  EXPECT_EQ(editor::EditorStatus, 2);
  EXPECT_FALSE(memo::WriteFailed);
  EXPECT_EQ(ReadAll(Path("NOTES.DBT")), before);

  int32_t b1 = Store({"0123456789", ""});
  EXPECT_EQ(b1, 1);
  int32_t b2 = Store({"second"});
  EXPECT_EQ(b2, 2);
  const std::string img = ReadAll(Path("NOTES.DBT"));
  EXPECT_EQ(img.substr(512, 16), std::string("0123456789\r\n\r\n\x1a\x1a"));
  EXPECT_EQ(img.substr(1024), std::string("second\r\n\x1a\x1a"));

  // Block 0 (a record without memo) gives one empty line.
  ASSERT_TRUE(memo::ReadMemo(0));
  EXPECT_EQ(editor::LineCount, 1);
  EXPECT_EQ(Lines(), std::vector<std::string>{""});
  EXPECT_EQ(memo::BlocksRead, 0);
  ASSERT_TRUE(memo::ReadMemo(b1));
  EXPECT_EQ(Lines(), (std::vector<std::string>{"0123456789", ""}));
}

TEST_F(MemoStore, StoringAnEditedMemoCountsTheBlocksItWasReadFrom) {
  OpenNotes();
  std::vector<std::string> big(30, std::string(50, 'm')); // 1560 bytes: four blocks
  int32_t old = Store(big);
  const std::string oldCopy = ReadAll(Path("NOTES.DBT")).substr(size_t(old) * 512);
  ASSERT_TRUE(memo::ReadMemo(old));
  EXPECT_EQ(memo::BlocksRead, 4);
  editor::StoreLine(1, "changed");
  int32_t fresh = memo::WriteMemo();
  EXPECT_GT(fresh, old);
  std::string img = ReadAll(Path("NOTES.DBT"));
  EXPECT_EQ(Word(img, 32), 4u);
  EXPECT_EQ(img.substr(size_t(old) * 512, oldCopy.size()), oldCopy); // never rewritten
  EXPECT_EQ(Word(img, 0), memo::NextFreeBlock(img.size()));
  // A further store of the same list is a new memo, not another abandonment.
  memo::WriteMemo();
  EXPECT_EQ(Word(ReadAll(Path("NOTES.DBT")), 32), 4u);
}

TEST_F(MemoStore, BlockNumbersPastTheEndRaise1003NamingTheMemoFile) {
  OpenNotes();
  Store({"one"});
  WriteAll(Path("NOTES.DBT"), Pad(ReadAll(Path("NOTES.DBT")), 1024));
  EXPECT_FALSE(memo::ReadMemo(3));
  EXPECT_EQ(errors::ErrorCode, 1003);
  EXPECT_EQ(errors::ErrorMessage, Named("NOTES.DBT"));
  errors::ErrorCode = 0;
  EXPECT_TRUE(memo::ReadMemo(2)); // exactly the end: empty
  EXPECT_EQ(errors::ErrorCode, 0);
  EXPECT_FALSE(memo::ReadMemo(-7));
  EXPECT_EQ(errors::ErrorCode, 1003);

  // With the fatal mode on it is the fatal report, not a crash.
  errors::HaltOnError = true;
  try {
    memo::ReadMemo(1000000);
    ADD_FAILURE() << "no halt";
  } catch (const platform::HaltException& h) {
    EXPECT_EQ(h.code, 1003);
  }
  errors::HaltOnError = false;
}

TEST_F(MemoStore, ReadAndWriteWithoutAMemoFile) {
  ASSERT_EQ(table::CreateDbf(Path("PLAIN.DBF"), {{"NAME", 'C', 10}}, false), 0);
  table::Use(Path("PLAIN.DBF"), nullptr, 0);
  ASSERT_EQ(errors::ErrorCode, 0);
  EXPECT_TRUE(memo::ReadMemo(0));
  EXPECT_FALSE(memo::ReadMemo(1));
  EXPECT_EQ(errors::ErrorCode, 1019);
  SetLines({"text"});
  EXPECT_EQ(memo::WriteMemo(), 0);
  EXPECT_TRUE(memo::WriteFailed);
  int32_t block = 5;
  errors::ErrorCode = 0;
  memo::EditMemo(block, "");
  EXPECT_EQ(errors::ErrorCode, 1019);
  EXPECT_EQ(errors::ErrorMessage, Named("PLAIN.DBF") + " No Memo Field [EditMemo]");
  EXPECT_EQ(block, 5);
  errors::ErrorCode = 0;
  memo::PackMemoFile();
  EXPECT_EQ(errors::ErrorCode, 1019);
  EXPECT_EQ(errors::ErrorMessage, Named("PLAIN.DBF") + " No Memo Field [PackMemoFile]");
}

TEST_F(MemoStore, MemoLongerThanTheLineListKeepsItsCount) {
  OpenNotes();
  std::vector<std::string> many;
  for (int i = 1; i <= 40; ++i) many.push_back("line " + std::to_string(i));
  int32_t b = Store(many);
  editor::EditorCapacity = 25;
  ASSERT_TRUE(memo::ReadMemo(b));
  EXPECT_EQ(editor::LineCount, 25);
  EXPECT_TRUE(memo::MemoTruncated);
  EXPECT_EQ(Lines().back(), "line 25");
}

TEST_F(MemoStore, DamagedMemoFileNeverCrashes) {
  OpenNotes();
  AppendNote("a", {"good"});
  table::CloseDatabases();
  // Garbage over the memo file, and record 1 pointing into it.
  std::mt19937 rng(17);
  std::string junk(3000, '\0');
  for (char& c : junk) c = char(rng());
  WriteAll(Path("NOTES.DBT"), junk);
  table::Use(Path("NOTES.DBF"), &rec, sizeof rec);
  ASSERT_EQ(errors::ErrorCode, 0);
  for (int32_t b = 0; b <= 7; ++b) {
    errors::ErrorCode = 0;
    bool ok = memo::ReadMemo(b);
    EXPECT_EQ(ok, errors::ErrorCode == 0);
    EXPECT_TRUE(errors::ErrorCode == 0 || errors::ErrorCode == 1003) << errors::ErrorCode;
    EXPECT_GE(editor::LineCount, 1);
  }
  // New memos still go behind everything, and the header gets sound again.
  int32_t b = Store({"fresh"});
  EXPECT_EQ(b, 6);
  ASSERT_TRUE(memo::ReadMemo(b));
  EXPECT_EQ(Lines(), std::vector<std::string>{"fresh"});
  EXPECT_EQ(Word(ReadAll(Path("NOTES.DBT")), 0), 7u);
}

} // namespace

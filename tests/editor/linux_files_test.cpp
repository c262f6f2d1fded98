// Text files as Linux keeps them: backups that never eat the file, modes,
// owners, links, UTF-8 text and names, names as the file system has them,
// long paths, and failures that say why.
#include "editor_fixture.h"
#include "platform/heap.h"
#include "support/texts.h"
#include "support/unprivileged.h"

#include <sys/stat.h>
#include <unistd.h>

namespace edtest {
namespace {

struct stat StatOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st;
}

std::vector<std::string> Listing(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

void SaveAndLeave() { platform::ScriptKeys({Ctrl('K'), 'D'}); }

TEST_F(EditorTest, ABakFileIsNeverDeletedForItsOwnBackup) {
  for (const char* name : {"notes.bak", "OLD.BAK", "x.Bak"}) {
    SCOPED_TRACE(name);
    WriteFile(name, "old\n");
    Keys("new ");
    SaveAndLeave();
    Edit(name);
    EXPECT_EQ(ReadFile(name), "new old\n");
    EXPECT_EQ(ReadFile(std::string(name) + ".BAK"), "old\n");
  }
  EXPECT_EQ(Listing(dir), (std::vector<std::string>{"OLD.BAK", "OLD.BAK.BAK", "notes.bak",
                                                    "notes.bak.BAK", "x.Bak", "x.Bak.BAK"}));
}

TEST_F(EditorTest, FileLargerThanTheDefaultTableLoadsWholeInTheFileEditor) {
  std::string text;
  for (int i = 1; i <= 120000; ++i)
    text += "line " + std::to_string(i) + " of a file larger than the default line table\n";
  ASSERT_GT(text.size(), size_t(5 << 20));
  WriteFile("big.txt", text);
  editor::detail::DropLineTable();
  editor::SizeLinesToHeap();
  Keys({Ctrl('Q'), 'C'});
  Ext(kEnd);
  Keys("!");
  SaveAndLeave();
  Edit("big.txt");
  EXPECT_TRUE(testsupport::SameText(ReadFile("big.txt"), text.substr(0, text.size() - 1) + "!\n"));
  EXPECT_TRUE(testsupport::SameText(ReadFile("big.txt.BAK"), text));
  editor::detail::DropLineTable(); // the other tests keep the default table
}

TEST_F(EditorTest, AFileLargerThanTheHeapIsNeitherReadWholeNorWrittenOver) {
  std::string text;
  for (int i = 1; i <= 5000; ++i) text += "line " + std::to_string(i) + "\n";
  WriteFile("big.txt", text);
  editor::detail::DropLineTable();
  void* ballast = platform::GetMem(platform::MaxAvail() - 40 * 1024); // 40 KiB stay free
  ASSERT_NE(ballast, nullptr);
  editor::SizeLinesToHeap();
  EditUntilIdle("big.txt");
  EXPECT_TRUE(ScreenHas("Insufficient memory to read file."));
  EXPECT_TRUE(ScreenHas("The file needs a heap of about "));
  EXPECT_TRUE(ScreenHas("TAVO_HEAP="));
  platform::ClearKeyBuffer();
  Keys({' ', '#', Ctrl('K'), 'D'});
  Keys("big.txt\r");
  Keys({' ', 27, Ctrl('K'), 'Q', 'y'}); // refused; Esc cancels the name question
  Edit("big.txt");
  EXPECT_EQ(ReadFile("big.txt"), text);
  platform::FreeMem(ballast);
  editor::detail::DropLineTable();
}

// Saying both messages of a refused save, as a user who may not write.
int RefusedAsUser(const std::function<void()>& edit) {
  return testsupport::RunUnprivileged([&] {
    edit();
    return EditorTest::ScreenHasText("Error writing current file.") &&
                   EditorTest::ScreenHasText("File access denied")
               ? 0
               : 1;
  });
}

TEST_F(EditorTest, AReadOnlyFileIsRefusedAndKeepsItsMode) {
  WriteFile("ro.txt", "keep\n");
  fs::permissions(Path("ro.txt"), fs::perms(0444));
  fs::permissions(dir, fs::perms(0777));
  int r = RefusedAsUser([] {
    Keys({'x', Ctrl('K'), 'D'});
    EditUntilIdle("ro.txt");
  });
  if (r < 0) GTEST_SKIP() << "no unprivileged user to run as";
  EXPECT_EQ(r, 0);
  EXPECT_EQ(ReadFile("ro.txt"), "keep\n");
  EXPECT_EQ(StatOf(Path("ro.txt")).st_mode & 07777, 0444u);
  EXPECT_FALSE(Exists("ro.BAK"));
}

TEST_F(EditorTest, SaveKeepsModeOwnerAndLinks) {
  // a script keeps its mode; its backup is a copy
  WriteFile("run.sh", "#!/bin/sh\necho hi\n");
  fs::permissions(Path("run.sh"), fs::perms(0750));
  ino_t before = StatOf(Path("run.sh")).st_ino;
  Keys({Ctrl('Q'), 'C', '#', Ctrl('K'), 'D'});
  Edit("run.sh");
  EXPECT_EQ(ReadFile("run.sh"), "#!/bin/sh\n#echo hi\n");
  EXPECT_EQ(StatOf(Path("run.sh")).st_mode & 07777, 0750u);
  EXPECT_EQ(ReadFile("run.sh.BAK"), "#!/bin/sh\necho hi\n");
  EXPECT_EQ(StatOf(Path("run.sh.BAK")).st_mode & 07777, 0750u);
  EXPECT_NE(StatOf(Path("run.sh.BAK")).st_ino, before); // the backup is not the old file

  // through a symbolic link the target is written; the link stays a link
  fs::create_directory(Path("real"));
  WriteFile("real/target.txt", "t\n");
  fs::create_symlink("real/target.txt", Path("link.txt"));
  Keys({'L', Ctrl('K'), 'D'});
  Edit("link.txt");
  EXPECT_TRUE(fs::is_symlink(Path("link.txt")));
  EXPECT_EQ(fs::read_symlink(Path("link.txt")), "real/target.txt");
  EXPECT_EQ(ReadFile("real/target.txt"), "Lt\n");
  EXPECT_FALSE(fs::is_symlink(Path("link.txt.BAK")));
  EXPECT_EQ(ReadFile("link.txt.BAK"), "t\n");

  // a dangling link gets its target created
  fs::create_symlink("real/later.txt", Path("later.txt"));
  Keys({'n', Ctrl('K'), 'D'});
  Edit("later.txt");
  EXPECT_TRUE(fs::is_symlink(Path("later.txt")));
  EXPECT_EQ(ReadFile("real/later.txt"), "n\n");

  // hard links stay one file
  WriteFile("a.txt", "h\n");
  fs::create_hard_link(Path("a.txt"), Path("b.txt"));
  Keys({'H', Ctrl('K'), 'D'});
  Edit("a.txt");
  EXPECT_EQ(ReadFile("b.txt"), "Hh\n");
  EXPECT_EQ(StatOf(Path("a.txt")).st_ino, StatOf(Path("b.txt")).st_ino);
  EXPECT_EQ(StatOf(Path("a.txt")).st_nlink, 2u);

  // owner and group, where the user may keep them (root may)
  if (::geteuid() == 0) {
    WriteFile("theirs.txt", "o\n");
    ASSERT_EQ(::chown(Path("theirs.txt").c_str(), 4321, 4322), 0);
    fs::permissions(Path("theirs.txt"), fs::perms(0666)); // writable for us
    Keys({'O', Ctrl('K'), 'D'});
    Edit("theirs.txt");
    EXPECT_EQ(ReadFile("theirs.txt"), "Oo\n");
    EXPECT_EQ(StatOf(Path("theirs.txt")).st_uid, 4321u);
    EXPECT_EQ(StatOf(Path("theirs.txt")).st_gid, 4322u);
  }
}

TEST_F(EditorTest, Utf8TextIsReadByCharacterAndWrittenBackAsUtf8) {
  WriteFile("cafe.txt", "Caf\xC3\xA9\n");
  Keys({Ctrl('Q'), 'C'});
  Ext(kEnd);
  Keys("\x82!"); // a typed é (code page 437)
  EditUntilIdle("cafe.txt");
  EXPECT_EQ(Text(), "Caf\x82\x82!\n");
  EXPECT_TRUE(ScreenHas("Caf\x82\x82!"));
  platform::ClearKeyBuffer();
  Keys({Ctrl('Q'), 'C'});
  Ext(kEnd);
  Keys("\x82");
  SaveAndLeave();
  Edit("cafe.txt NOBACKUP");
  EXPECT_EQ(ReadFile("cafe.txt"), "Caf\xC3\xA9\xC3\xA9\n");

  // a byte-order mark stays; a file that is not UTF-8 is kept byte for byte
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"\xEF\xBB\xBF"
       "gr\xC3\xBC\xC3\x9F"
       "e\r\n",
       "\xEF\xBB\xBF"
       ">gr\xC3\xBC\xC3\x9F"
       "e\r\n"},
      {"Caf\xE9\n", ">Caf\xE9\n"},
      {"\x82\x81\n", ">\x82\x81\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    WriteFile("t.txt", c.in);
    Keys({'>', Ctrl('K'), 'D'});
    Edit("t.txt NOBACKUP");
    EXPECT_EQ(ReadFile("t.txt"), c.out);
  }
}

TEST_F(EditorTest, Utf8CharactersCodePage437LacksOpenReadOnly) {
  // the euro sign, a control picture and a look-alike would come back as
  // other characters
  for (const char* text : {"5 \xE2\x82\xAC\n", "smile \xE2\x98\xBA\n", "beta \xCE\xB2\n"}) {
    SCOPED_TRACE(text);
    WriteFile("u.txt", text);
    EditUntilIdle("u.txt");
    EXPECT_TRUE(ScreenHas("code page 437 lacks"));
    platform::ClearKeyBuffer();
    // the status line says so all along, and a typed key says why once
    Keys({' ', 'x'});
    EditUntilIdle("u.txt");
    EXPECT_TRUE(ScreenHas("Wrap OFF       Read only"));
    EXPECT_TRUE(ScreenHas("u.txt is read only:"));
    platform::ClearKeyBuffer();
    Keys({' ', 'x', ' ', 'y', Ctrl('K'), 'D'});
    Edit("u.txt");
    EXPECT_EQ(ReadFile("u.txt"), text);
    EXPECT_FALSE(Exists("u.BAK"));
  }
  // nor is such a file read into a block
  Keys({Ctrl('K'), 'R'});
  Keys("u.txt\r");
  Keys({' ', Ctrl('K'), 'D'});
  EXPECT_EQ(EditMemo({"memo"}), "memo\n");
  EXPECT_EQ(editor::EditorStatus, 1);
}

TEST_F(EditorTest, FileNamesReachTheFileSystemInUtf8) {
  const std::string gruesse = "gr\xC3\xBC\xC3\x9F"
                              "e.txt";
  WriteFile(gruesse, "hallo\n");
  Ext(kF3);
  Keys("gr\x81\xE1"
       "e.txt\r"); // typed in code page 437
  Keys({'+', Ctrl('K'), 'D'});
  Edit("");
  EXPECT_EQ(ReadFile(gruesse), "+hallo\n");

  // a new name typed in a dialog
  Keys("x");
  Ext(kF2);
  Keys("neu\x84.txt\r");
  Keys({Ctrl('K'), 'Q'});
  Edit("");
  EXPECT_EQ(ReadFile("neu\xC3\xA4.txt"), "x\n");

  // the pick list shows the names in code page 437 and returns them as they are
  editor::detail::R.colors = editor::detail::FileColors;
  EditUntilIdle("*.txt"); // stops in the list
  EXPECT_TRUE(ScreenHas("gr\x81\xE1"
                        "e.txt"));
  platform::ClearKeyBuffer();
  Keys({'\r', Ctrl('K'), 'Q'});
  Edit("*.txt");
  EXPECT_EQ(editor::detail::FileName, Path(gruesse));
}

TEST_F(EditorTest, NamesAreTheFileSystems) {
  // an existing name is taken as given; the default extension only for a
  // name that does not exist and has no point
  WriteFile("Makefile", "all:\n");
  WriteFile("README", "read\n");
  Keys({'#', Ctrl('K'), 'D'});
  Edit("Makefile");
  Keys({'>', Ctrl('K'), 'D'});
  Edit("README.");
  EXPECT_EQ(ReadFile("Makefile"), "#all:\n");
  EXPECT_EQ(ReadFile("README"), ">read\n");
  // a name in another letter case is another file: a new notes.txt
  WriteFile("NOTES.TXT", "n\r\n");
  Keys({'!', Ctrl('K'), 'D'});
  Edit("notes.txt");
  EXPECT_EQ(ReadFile("NOTES.TXT"), "n\r\n");
  EXPECT_EQ(ReadFile("notes.txt"), "!\n");
  // the same through the name question: NOTES.TXT is left alone
  Keys({'?', Ctrl('K'), 'D'});
  Keys("Notes.Txt\r");
  Edit("");
  EXPECT_EQ(ReadFile("NOTES.TXT"), "n\r\n");
  EXPECT_EQ(ReadFile("Notes.Txt"), "?\n");
  EXPECT_EQ(Listing(dir),
            (std::vector<std::string>{"Makefile", "Makefile.BAK", "NOTES.TXT", "Notes.Txt",
                                      "README", "README.BAK", "notes.txt"}));
}

TEST_F(EditorTest, ReadingAndWritingABlockFollowOneNamingRule) {
  WriteFile("doc.txt", "one\ntwo\n");
  // Ctrl-K W blk writes blk.TXT, Ctrl-K R blk reads it back
  Keys({Ctrl('K'), 'B'});
  Ext(kDown);
  Keys({Ctrl('K'), 'K', Ctrl('K'), 'W'});
  Keys("blk\r");
  Keys({Ctrl('K'), 'H', Ctrl('Q'), 'C', Ctrl('K'), 'R'});
  Keys("blk\r");
  SaveAndLeave();
  Edit("doc.txt NOBACKUP");
  EXPECT_EQ(ReadFile("blk.TXT"), "one\n");
  EXPECT_EQ(ReadFile("doc.txt"), "one\none\ntwo\n");
}

TEST_F(EditorTest, LongPathsWorkAndTooLongOnesAreRefused) {
  std::string deep = Path(std::string(70, 'd'));
  fs::create_directory(deep);
  std::string name = deep + "/" + std::string(40, 'n') + ".txt"; // over 79 characters
  std::ofstream(name) << "deep\n";
  Keys({'+', Ctrl('K'), 'D'});
  Edit(name + " NOBACKUP");
  std::ifstream in(name);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "+deep");
  EXPECT_EQ(Listing(deep), std::vector<std::string>{std::string(40, 'n') + ".txt"});

  // a name past 255 characters is refused, never cut
  std::string tooLong = deep + "/" + std::string(200, 'x') + ".txt";
  Keys({' '});
  Edit(tooLong);
  EXPECT_EQ(Listing(deep).size(), 1u);
}

TEST_F(EditorTest, TheFileEditorsArgumentIsANameOnly) {
  WriteFile("show me.txt", "shown\n");
  Keys({'+', Ctrl('K'), 'D'});
  bool waiting = false;
  try {
    editor::EditFile("show me.txt");
  } catch (const platform::ScriptExhausted&) {
    waiting = true;
  }
  EXPECT_FALSE(waiting);
  EXPECT_EQ(ReadFile("show me.txt"), "+shown\n");

  // a wildcard in a directory whose name has blanks
  fs::create_directory(Path("my logs"));
  std::ofstream(Path("my logs/a.txt")) << "a\n";
  editor::detail::R.colors = editor::detail::FileColors;
  Keys("\r");
  EXPECT_EQ(editor::PickFile(Path("my logs") + "/*.txt NOEXTENSION"), Path("my logs") + "/a.txt");
}

TEST_F(EditorTest, AFailedSaveSaysWhy) {
  fs::create_directory(Path("locked"));
  fs::permissions(Path("locked"), fs::perms(0555));
  fs::permissions(dir, fs::perms(0777));
  int r = RefusedAsUser([] {
    Keys({'x', Ctrl('K'), 'D'});
    EditUntilIdle("locked/new.txt");
  });
  if (r < 0) GTEST_SKIP() << "no unprivileged user to run as";
  EXPECT_EQ(r, 0);
  EXPECT_TRUE(Listing(Path("locked")).empty());
  fs::permissions(Path("locked"), fs::perms(0755));
}

} // namespace
} // namespace edtest

namespace edtest {
namespace {

TEST_F(EditorTest, AFileThatIsNotUtf8IsEditedInTheChosenCharset) {
  const char e = char(0x82); // é in code page 437, as the keyboard gives it
  // code page 437 by default: 0xE9 is shown as Θ, a typed é is 0x82
  ::unsetenv("TAVO_EDIT_CHARSET");
  WriteFile("l.txt", "caf\xE9\n");
  Keys({e, Ctrl('K'), 'D'});
  Edit("l.txt NOBACKUP");
  EXPECT_EQ(ReadFile("l.txt"), "\x82"
                               "caf\xE9\n");
  // latin1 and cp1252: shown as é, a typed é is written as 0xE9
  for (const char* cs : {"latin1", "cp1252"}) {
    SCOPED_TRACE(cs);
    ::setenv("TAVO_EDIT_CHARSET", cs, 1);
    WriteFile("l.txt", "caf\xE9\n");
    EditUntilIdle("l.txt NOBACKUP");
    EXPECT_EQ(Row(3).substr(1, 5), "caf\x82 ");
    platform::ClearKeyBuffer();
    Keys({e, Ctrl('K'), 'D'});
    Edit("l.txt NOBACKUP");
    EXPECT_EQ(ReadFile("l.txt"), "\xE9"
                                 "caf\xE9\n");
    // a character the charset lacks (a box corner) is refused with a word
    Keys({char(0xC9)});
    EditUntilIdle("l.txt NOBACKUP");
    EXPECT_TRUE(ScreenHas("cannot be written in this file's encoding (" + std::string(cs) + ")."));
    platform::ClearKeyBuffer();
    Keys({char(0xC9), ' ', Ctrl('K'), 'D'});
    Edit("l.txt NOBACKUP");
    EXPECT_EQ(ReadFile("l.txt"), "\xE9"
                                 "caf\xE9\n");
  }
  ::unsetenv("TAVO_EDIT_CHARSET");
}

// A typed character that code page 437 lacks reaches the editor as a refusal,
// not as nothing: tavo-edit says why, in the file's terms, and the key that
// closes the message is not typed. Memos ignore it, as the log's forms do.
TEST_F(EditorTest, ACharacterThatCannotBeTypedIsToldNotDropped) {
  const std::string euro = "\xe2\x82\xac";
  const struct {
    const char* what;
    const char* charset; // TAVO_EDIT_CHARSET; nullptr: unset
    std::string bytes;
    const char* told;
  } cases[] = {
      {"code page 437 file", nullptr, "caf\x82\n",
       "U+20AC cannot be written in this file's encoding (cp437)."},
      {"latin1 file", "latin1", "caf\xE9\n",
       "U+20AC cannot be written in this file's encoding (latin1)."},
      // cp1252 and UTF-8 could hold the euro sign; the editor's text cannot
      {"cp1252 file", "cp1252", "caf\xE9\n", "U+20AC cannot be typed: the editor holds only"},
      {"UTF-8 file", nullptr, "caf\xC3\xA9\n", "U+20AC cannot be typed: the editor holds only"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.charset)
      ::setenv("TAVO_EDIT_CHARSET", c.charset, 1);
    else
      ::unsetenv("TAVO_EDIT_CHARSET");
    WriteFile("t.txt", c.bytes);
    platform::ScriptTyped(euro);
    EditUntilIdle("t.txt NOBACKUP");
    EXPECT_TRUE(ScreenHas(c.told));
    platform::ClearKeyBuffer();
    // the message is closed by a key of its own; then typing goes on
    platform::ScriptTyped(euro);
    Keys({'*', 'x', Ctrl('K'), 'D'});
    Edit("t.txt NOBACKUP");
    EXPECT_EQ(ReadFile("t.txt"), "x" + c.bytes);
  }
  ::unsetenv("TAVO_EDIT_CHARSET");
  // in a paste the message waits for the pasted text, so that no pasted
  // character becomes its answer
  WriteFile("t.txt", "caf\x82\n");
  platform::ScriptTyped("\x1b[200~5" + euro + " net\x1b[201~");
  EditUntilIdle("t.txt NOBACKUP");
  EXPECT_TRUE(ScreenHas("U+20AC cannot be written"));
  EXPECT_EQ(Row(3).substr(1, 10), "5 netcaf\x82 ");
  platform::ClearKeyBuffer();
  platform::ScriptTyped("\x1b[200~5" + euro + " net\x1b[201~");
  Pause(); // the answer comes after the message is shown
  Keys({'*', Ctrl('K'), 'D'});
  Edit("t.txt NOBACKUP");
  EXPECT_EQ(ReadFile("t.txt"), "5 netcaf\x82\n");
  // typed into a dialog (the find text), it is not the text's
  Keys({Ctrl('Q'), 'F', 'a'});
  platform::ScriptTyped(euro);
  Keys({'\r', '\r'});
  EditUntilIdle("t.txt NOBACKUP");
  EXPECT_FALSE(ScreenHas("U+20AC"));
  platform::ClearKeyBuffer();
  platform::ScriptTyped(euro);
  Keys({'x', Ctrl('K'), 'D'});
  EXPECT_EQ(EditMemo({"m"}), "xm\n");
}

} // namespace
} // namespace edtest

// Files: loading, saving with .BAK copies, the name dialog, load file,
// default directory and extension, autosave, and bad input.
#include "editor_fixture.h"
#include "platform/heap.h"

namespace edtest {
namespace {

TEST_F(EditorTest, SaveKeepsABackupUnlessNoBackup) {
  WriteFile("TEST.TXT", "old\r\n");
  Keys("new ");
  Ext(kF2);
  Keys({Ctrl('K'), 'Q'});
  Edit("TEST.TXT");
  EXPECT_EQ(ReadFile("TEST.TXT"), "new old\r\n");
  EXPECT_EQ(ReadFile("TEST.TXT.BAK"), "old\r\n");
  // a second save replaces the old backup
  Keys({'2', Ctrl('K'), 'D'});
  Edit("TEST.TXT");
  EXPECT_EQ(ReadFile("TEST.TXT.BAK"), "new old\r\n");
  EXPECT_EQ(ReadFile("TEST.TXT"), "2new old\r\n");

  WriteFile("N.TXT", "x\r\n");
  Keys({'y', Ctrl('K'), 'D'});
  Edit("N.TXT NOBACKUP");
  EXPECT_EQ(ReadFile("N.TXT"), "yx\r\n");
  EXPECT_FALSE(Exists("N.TXT.BAK"));
}

TEST_F(EditorTest, UntouchedLinesKeepTheirBytesEditedLinesTakeTheFilesEnd) {
  // the edited first line loses its trailing blanks and takes the first
  // line end of the file; every other line, and the final-newline state,
  // stays as it was read
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"one   \r\ntwo\n\r\nlast", ">one\r\ntwo\n\r\nlast"},
      {"one   \ntwo\r\n\nlast", ">one\ntwo\r\n\nlast"},
      {"#!/bin/sh\necho hi\n", ">#!/bin/sh\necho hi\n"},
      {"single", ">single"},
      {"# Title\nline one  \nline two\n", "># Title\nline one  \nline two\n"},
      {"mac\rfile\r", ">mac\rfile\r"},
      {"x\n", ">x\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    WriteFile("a.txt", c.in);
    Keys({'>', Ctrl('K'), 'D'});
    Edit("a.txt NOBACKUP");
    EXPECT_EQ(ReadFile("a.txt"), c.out);
  }
}

TEST_F(EditorTest, NameGetsTheDefaultExtension) {
  WriteFile("notes.TXT", "n\r\n");
  Keys({'+', Ctrl('K'), 'D'});
  Edit("notes");
  EXPECT_EQ(ReadFile("notes.TXT"), "+n\r\n");
}

TEST_F(EditorTest, NewFileIsCreatedOnlyWhenSaved) {
  Keys({'a', Ctrl('K'), 'Q', 'y'});
  Edit("fresh.txt");
  EXPECT_FALSE(Exists("fresh.txt"));
  Keys({'b', Ctrl('K'), 'D'});
  Edit("fresh.txt");
  EXPECT_EQ(ReadFile("fresh.txt"), "b\n"); // a new file gets LF line ends
  EXPECT_FALSE(Exists("fresh.BAK"));
}

TEST_F(EditorTest, NonameAsksForANameAndRefusesReservedOnes) {
  Keys({'z'});
  Ext(kF2);
  Keys("NONAME.TXT\r");
  Keys(" "); // the "is a reserved name." box
  Keys("named.txt\r");
  Keys({Ctrl('K'), 'D'});
  Edit("");
  EXPECT_EQ(ReadFile("named.txt"), "z\n");
  EXPECT_FALSE(Exists("NONAME.TXT"));
}

TEST_F(EditorTest, SaveOverAnExistingFileAsks) {
  WriteFile("taken.txt", "keep\r\n");
  Keys({'q'});
  Ext(kF2);
  Keys("taken.txt\r");
  Keys("n"); // do not overwrite: asked for a name again
  Keys("other.txt\r");
  Keys({Ctrl('K'), 'Q'});
  Edit("");
  EXPECT_EQ(ReadFile("taken.txt"), "keep\r\n");
  EXPECT_EQ(ReadFile("other.txt"), "q\n");
}

TEST_F(EditorTest, NoCreateRefusesTheNameDialog) {
  Keys({'q'});
  Ext(kF2);
  Keys(" "); // "File creation not permitted."
  Keys({Ctrl('K'), 'Q', 'y'});
  Edit("NOCREATE");
  EXPECT_FALSE(Exists("NONAME.TXT"));
}

TEST_F(EditorTest, NoCreateNeverWritesANewFile) {
  // a new name from the options: saving is refused and the editor stays open
  Keys({'x', Ctrl('K'), 'D', ' ', Ctrl('K'), 'Q', 'y'});
  Edit("NOCREATE new.txt");
  EXPECT_FALSE(Exists("new.txt"));
  // an existing file is saved as usual
  WriteFile("old.txt", "o\r\n");
  Keys({'x', Ctrl('K'), 'D'});
  Edit("NOCREATE old.txt");
  EXPECT_EQ(ReadFile("old.txt"), "xo\r\n");
}

TEST_F(EditorTest, QuitAsksOnlyWhenChanged) {
  WriteFile("q.txt", "q\r\n");
  Keys({Ctrl('K'), 'Q'});
  Edit("q.txt");
  EXPECT_EQ(editor::EditorStatus, 1);
  // with a change, N keeps the editor open; Y leaves without saving
  Keys({'x', Ctrl('K'), 'Q', 'n', Ctrl('K'), 'Q', 'y'});
  Edit("q.txt");
  EXPECT_EQ(ReadFile("q.txt"), "q\r\n");
  Keys({'x'});
  Ext(kAltQ);
  Keys("y");
  Edit("q.txt");
  Keys({'x', 27, 'y'}); // Esc quits too
  Edit("q.txt");
  EXPECT_EQ(ReadFile("q.txt"), "q\r\n");
}

TEST_F(EditorTest, LeaveKeysSave) {
  for (int way = 0; way < 3; ++way) {
    SCOPED_TRACE(way);
    WriteFile("l.txt", "l\r\n");
    Keys("x");
    if (way == 0) Keys({Ctrl('W')});
    if (way == 1) Ext(kAltX);
    if (way == 2) Ext(kCtrlEnd);
    Edit("l.txt");
    EXPECT_EQ(ReadFile("l.txt"), "xl\r\n");
  }
}

TEST_F(EditorTest, LoadFileAsksToSaveChangesFirst) {
  WriteFile("one.txt", "1\r\n");
  WriteFile("two.txt", "2\r\n");
  Keys("a");
  Ext(kF3);
  Keys("two.txt\r");
  Keys("y"); // save one.txt first
  Keys("b");
  Keys({Ctrl('K'), 'D'});
  Edit("one.txt");
  EXPECT_EQ(ReadFile("one.txt"), "a1\r\n");
  EXPECT_EQ(ReadFile("two.txt"), "b2\r\n");
}

TEST_F(EditorTest, LoadFileReportsAFailedSaveByName) {
  WriteFile("one.txt", "1\r\n");
  WriteFile("two.txt", "2\r\n");
  platform::FailNextTextWrite = EIO; // the save of one.txt fails
  Keys("a");
  Ext(kF3);
  Keys("two.txt\r");
  Keys("y");
  EditUntilIdle("one.txt NOBACKUP");
  EXPECT_TRUE(ScreenHas("Error writing one.txt"));
  EXPECT_EQ(Text(), "a1\n"); // the changed text is not replaced
  EXPECT_EQ(ReadFile("one.txt"), "1\r\n");
  EXPECT_EQ(ReadFile("two.txt"), "2\r\n");
}

TEST_F(EditorTest, LoadFileOfAMissingNameOffersANewFile) {
  WriteFile("one.txt", "1\r\n");
  Ext(kF3);
  Keys("brand\r"); // default extension added
  Keys("y");
  Keys({'n', 'e', 'w', Ctrl('K'), 'D'});
  Edit("one.txt");
  EXPECT_EQ(ReadFile("brand.TXT"), "new\n");
  EXPECT_EQ(ReadFile("one.txt"), "1\r\n");
}

TEST_F(EditorTest, DefaultDirectoryAndExtension) {
  fs::create_directory(Path("sub"));
  std::ofstream(Path("sub/x.md")) << "md\r\n";
  Ext(kShiftF2);
  Keys(Path("sub") + "\r");
  Ext(kShiftF3);
  Keys("md\r");
  Ext(kF3);
  Keys("x\r");
  Keys({'!', Ctrl('K'), 'D'});
  Edit("");
  EXPECT_EQ(ReadFile("sub/x.md"), "!md\r\n");
  EXPECT_EQ(editor::detail::DefaultExt, "md");
}

TEST_F(EditorTest, BadDirectoryAndExtensionAreRefused) {
  Ext(kShiftF2);
  Keys("no/such/dir\r");
  Keys(" ");
  Ext(kShiftF3);
  Keys("a.b\r");
  Keys(" ");
  Keys({Ctrl('K'), 'Q'});
  std::string before = editor::detail::DefaultDir;
  Edit("");
  EXPECT_EQ(editor::detail::DefaultDir, before);
  EXPECT_EQ(editor::detail::DefaultExt, "TXT");
}

TEST_F(EditorTest, BinaryFileLoadsAndSavesWithoutCrash) {
  std::string bytes;
  for (int i = 0; i < 4096; ++i) bytes.push_back(char((i * 37) & 0xFF));
  WriteFile("bin.dat", bytes);
  Keys("n");              // long lines: not to be edited split
  Keys({Ctrl('Q'), 'C'}); // over the whole text and back
  Ext(kPgUp);
  Ext(kEnd);
  Keys({Ctrl('K'), 'D'});
  Edit("bin.dat");
  EXPECT_FALSE(Exists("bin.BAK"));       // unchanged: not written
  Keys({'y', 'x', Ctrl('K'), 'D', 'y'}); // edited split, saved over it when asked
  Edit("bin.dat");
  EXPECT_TRUE(Exists("bin.dat.BAK"));
  EXPECT_EQ(ReadFile("bin.dat.BAK"), bytes);
  EXPECT_EQ(ReadFile("bin.dat"), "x" + bytes);
}

TEST_F(EditorTest, LongLinesOpenReadOnlyUnlessEditedSplit) {
  std::string line(600, 'L');
  WriteFile("long.txt", line + "\r\nend\r\n");
  // the load says so; N (or any key but Y) keeps the file read-only
  EditUntilIdle("long.txt");
  EXPECT_TRUE(ScreenHas("has lines longer than 254 characters"));
  platform::ClearKeyBuffer();
  Keys({'n', 'x', ' ', Ctrl('K'), 'D'}); // the key says why once
  Edit("long.txt");
  EXPECT_EQ(ReadFile("long.txt"), line + "\r\nend\r\n");
  EXPECT_FALSE(Exists("long.txt.BAK"));
  // Y edits it in pieces: 254 + 254 + 92 characters, then "end"; the save
  // asks, and the untouched pieces go back as the one line they were
  Keys({'y', Ctrl('Q'), 'C', 'x', '\b', 'y', Ctrl('K'), 'D'});
  EditUntilIdle("long.txt");
  EXPECT_TRUE(ScreenHas("Lines were split"));
  EXPECT_TRUE(ScreenHas("save over long.txt? <y/N>"));
  EXPECT_EQ(ReadFile("long.txt"), line + "\r\nend\r\n");
  platform::ClearKeyBuffer();
  Keys({'y', Ctrl('Q'), 'C', 'x', '\b', 'y', Ctrl('K'), 'D', 'y'});
  Edit("long.txt");
  EXPECT_EQ(ReadFile("long.txt"), line + "\r\nyend\r\n");
}

TEST_F(EditorTest, FileLargerThanTheCapacity) {
  std::string text;
  for (int i = 1; i <= 1500; ++i) text += "line " + std::to_string(i) + "\r\n";
  WriteFile("big.txt", text);
  Keys(" "); // "Maximum of 1024 lines allowed" box
  Keys({Ctrl('Q'), 'C', '#'});
  Keys({Ctrl('K'), 'D'});
  // the save must not cut the file: it asks for a name and refuses the
  // file the text came from, even when overwriting is confirmed
  Keys("big.txt\r");
  Keys("y"); // closes the refusal
  Keys("part.txt\r");
  Edit("big.txt");
  EXPECT_EQ(ReadFile("big.txt"), text);
  std::string part = ReadFile("part.txt");
  EXPECT_NE(part.find("line 1024\r\n"), std::string::npos);
  EXPECT_EQ(part.find("line 1025"), std::string::npos);
}

TEST_F(EditorTest, TruncatedLoadShowsTheLimit) {
  std::string text;
  for (int i = 1; i <= 1100; ++i) text += "l\r\n";
  WriteFile("big.txt", text);
  EditUntilIdle("big.txt");
  EXPECT_TRUE(ScreenHas("Maximum of 1024 lines allowed"));
  EXPECT_TRUE(ScreenHas("Entire file not loaded."));
}

TEST_F(EditorTest, AutoSaveWritesEvery500Keystrokes) {
  WriteFile("auto.txt", "\r\n");
  Keys("k");
  for (int i = 0; i < 249; ++i) Keys("a\b");
  Keys("z"); // the 500th change: saved
  Keys("w"); // not saved
  Keys({Ctrl('K'), 'Q', 'y'});
  Edit("auto.txt AUTOSAVE");
  EXPECT_EQ(ReadFile("auto.txt"), "kz\r\n");
  EXPECT_EQ(ReadFile("auto.txt.BAK"), "\r\n");
}

TEST_F(EditorTest, InvalidNonameDirectoryEndsTheRun) {
  editor::detail::DefaultDir = Path("missing") + "/";
  EditUntilIdle("");
  EXPECT_TRUE(ScreenHas("NONAME.TXT is an Invalid filename."));
  // one key closes the box and the run ends
  platform::ClearKeyBuffer();
  Keys(" ");
  Edit("");
  EXPECT_EQ(editor::EditorStatus, 1);
}

} // namespace
} // namespace edtest

namespace edtest {
namespace {

TEST_F(EditorTest, ReadingStopsWhenTheHeapRunsOut) {
  std::string text;
  for (int i = 0; i < 50; ++i) text += "line\r\n";
  WriteFile("mem.txt", text);
  editor::PrepareLines();
  platform::HeapInit(900); // not more than 1000 bytes free
  std::vector<std::string> lines;
  bool truncated = false;
  platform::ScriptKeys(" ");
  EXPECT_TRUE(editor::detail::ReadFileLines(Path("mem.txt"), 1024, lines, truncated));
  EXPECT_TRUE(truncated);
  EXPECT_TRUE(lines.empty());
  EXPECT_TRUE(editor::LinesOutOfMemory);
  platform::HeapInit(8192 * 1024);
}

} // namespace
} // namespace edtest

namespace edtest {
namespace {

TEST_F(EditorTest, HugeFileWithoutLineBreaks) {
  WriteFile("huge.bin", std::string(5 << 20, 'h'));
  Keys(" "); // "Entire file not loaded."
  Keys("n"); // and a line too long: read-only
  Keys({Ctrl('K'), 'Q'});
  Edit("huge.bin");
  EXPECT_EQ(ReadFile("huge.bin").size(), size_t(5 << 20)); // untouched
  EXPECT_FALSE(Exists("huge.BAK"));
}

} // namespace
} // namespace edtest

namespace edtest {
namespace {

TEST_F(EditorTest, LongOfferedNameIsNotCutByTheDialog) {
  // a name longer than the dialog's field, outside the default directory
  std::string deep = Path(std::string(30, 'd'));
  fs::create_directory(deep);
  std::string name = deep + "/" + std::string(30, 'n') + ".txt";
  std::ofstream(name) << "deep\r\n";
  editor::PrepareLines();
  editor::detail::R.colors = editor::detail::FileColors;
  Keys("\r");
  EXPECT_EQ(editor::detail::EditorAsk("Load File:", name), name);
  Keys("short\r"); // typing replaces the offer
  EXPECT_EQ(editor::detail::EditorAsk("Load File:", name), "short");
}

} // namespace
} // namespace edtest

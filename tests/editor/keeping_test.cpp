// tavo-edit never loses a user's work or a file's properties: changes made
// by another program, recovery after a signal, backups that are complete
// before the old one goes, files that could not be read, untouched bytes,
// backup names, split lines, saving without a backup, the kernel's say on
// writing, ACLs and extended attributes, work files of a killed save.
#include "editor_fixture.h"
#include "platform/process.h"
#include "platform/textfiles.h"
#include "support/unprivileged.h"

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace edtest {
namespace {

constexpr uint8_t kF10 = 68; // a key without a command: the tests' hook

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

// Output of a shell command (getfacl, getfattr: the independent readers).
std::string Shell(const std::string& cmd) {
  std::string out;
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return out;
  char buf[512];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  ::pclose(p);
  return out;
}

class KeepingTest : public EditorTest {
protected:
  void TearDown() override {
    editor::FunctionKeyProc = nullptr;
    platform::FailNextTextRead = platform::FailNextTextWrite = 0;
    EditorTest::TearDown();
  }
  // F10 runs `action` in the middle of the editing run.
  static void OnF10(std::function<void()> action) {
    editor::FunctionKeyProc = [action](int scan) {
      if (scan == kF10) action();
    };
  }
  bool EditNamed(const std::string& name) {
    bool opened = true, waiting = false;
    try {
      opened = editor::EditFile(name);
    } catch (const platform::ScriptExhausted&) {
      waiting = true;
    }
    EXPECT_FALSE(waiting) << "the editor was still waiting for keys";
    return opened;
  }
};

TEST_F(KeepingTest, AChangeByAnotherProgramIsNotOverwrittenUnasked) {
  WriteFile("f.txt", "one\n");
  OnF10([this] { std::ofstream(Path("f.txt"), std::ios::app) << "added\n"; });
  Ext(kF10);
  Keys({'x', Ctrl('K'), 'D'});
  EditUntilIdle("f.txt");
  EXPECT_TRUE(ScreenHas("f.txt was changed on disk since it was read. Overwrite? <y/N>"));
  platform::ClearKeyBuffer();
  // N keeps the text open and the file as the other program left it
  Ext(kF10);
  Keys({'x', Ctrl('K'), 'D', 'n', Ctrl('K'), 'Q', 'y'});
  Edit("f.txt");
  EXPECT_EQ(ReadFile("f.txt"), "one\nadded\nadded\n");
  // Y overwrites; an unchanged file is saved without a question
  WriteFile("f.txt", "one\n");
  Ext(kF10);
  Keys({'x', Ctrl('K'), 'D', 'y'});
  Edit("f.txt");
  EXPECT_EQ(ReadFile("f.txt"), "xone\n");
  // the editor's own saves are not another program's
  Keys("a");
  Ext(kF2);
  Keys({'b', Ctrl('K'), 'D'});
  Edit("f.txt");
  EXPECT_EQ(ReadFile("f.txt"), "abxone\n");
}

TEST_F(KeepingTest, ASignalLeavesUnsavedWorkInARecoveryFileThatTheNextRunTellsOf) {
  WriteFile("f.txt", "one\n");
  WriteFile("f.txt.save", "someone else's\n"); // taken: the next name is used
  Keys(" ");                                   // the note about the existing recovery file
  OnF10([] { platform::Halt(129); });          // ends the run as a hang-up does
  Keys("new ");
  Ext(kF10);
  bool halted = false;
  try {
    editor::EditFile("f.txt");
  } catch (const platform::HaltException&) {
    halted = true;
  }
  EXPECT_TRUE(halted);
  EXPECT_EQ(ReadFile("f.txt"), "one\n");
  EXPECT_EQ(ReadFile("f.txt.save"), "someone else's\n");
  EXPECT_EQ(ReadFile("f.txt.save.1"), "new one\n");
  EXPECT_EQ(StatOf(Path("f.txt.save.1")).st_mode & 07777, 0600u);
  editor::FunctionKeyProc = nullptr;
  platform::ClearKeyBuffer();
  // the next run tells of both; an unchanged text leaves none behind
  try {
    editor::EditFile("f.txt");
  } catch (const platform::ScriptExhausted&) {
  }
  EXPECT_TRUE(ScreenHas("Unsaved work of an earlier run of this file is in:"));
  EXPECT_TRUE(ScreenHas(Path("f.txt.save.1")));
  platform::ClearKeyBuffer();
  Keys({' ', Ctrl('K'), 'Q'});
  EXPECT_TRUE(EditNamed("f.txt"));
  EXPECT_EQ(Listing(dir), (std::vector<std::string>{"f.txt", "f.txt.save", "f.txt.save.1"}));
}

TEST_F(KeepingTest, ARecoveryFileGoesToTheStateDirectoryWhenTheFilesCannotTakeIt) {
  fs::create_directory(Path("ro"));
  WriteFile("ro/f.txt", "x\n");
  fs::create_directory(Path("state"));
  fs::permissions(Path("ro"), fs::perms(0555));
  fs::permissions(dir, fs::perms(0777));
  fs::permissions(Path("state"), fs::perms(0777));
  std::string target = Path("ro/f.txt");
  int r = testsupport::RunUnprivileged([&] {
    ::setenv("XDG_STATE_HOME", Path("state").c_str(), 1);
    std::string made = platform::WriteRecoveryFile(target, "work\n");
    std::string want = Path("state") + "/tavo/" + target + ".save";
    for (size_t i = want.size() - target.size() - 5; i < want.size() - 5; ++i)
      if (want[i] == '/') want[i] = '%';
    if (made != want) return 1;
    if (testsupport::RunUnprivileged([] { return 0; }) < 0) return 2;
    auto found = platform::RecoveryFilesFor(target);
    return found.size() == 1 && found[0] == want ? 0 : 3;
  });
  fs::permissions(Path("ro"), fs::perms(0755));
  if (r < 0) GTEST_SKIP() << "no unprivileged user to run as";
  EXPECT_EQ(r, 0);
  EXPECT_FALSE(Exists("ro/f.txt.save"));
}

TEST_F(KeepingTest, TheOldBackupStaysUntilTheNewOneIsComplete) {
  WriteFile("notes.txt", "new text\n");
  WriteFile("notes.txt.BAK", "old backup\n");
  // the disk fills while the backup is written: it asks, N writes nothing
  platform::FailNextTextWrite = ENOSPC;
  Keys({'x', Ctrl('K'), 'D'});
  EditUntilIdle("notes.txt");
  EXPECT_TRUE(ScreenHas("No backup can be made (notes.txt.BAK: Disk write error)."));
  EXPECT_TRUE(ScreenHas("Save without one? <y/N>"));
  platform::ClearKeyBuffer();
  platform::FailNextTextWrite = ENOSPC;
  Keys({'x', Ctrl('K'), 'D', 'n', Ctrl('K'), 'Q', 'y'});
  Edit("notes.txt");
  EXPECT_EQ(ReadFile("notes.txt.BAK"), "old backup\n");
  EXPECT_EQ(ReadFile("notes.txt"), "new text\n");
  EXPECT_EQ(Listing(dir), (std::vector<std::string>{"notes.txt", "notes.txt.BAK"}));
  // Y saves without a backup; the old one is left as it was
  platform::FailNextTextWrite = ENOSPC;
  Keys({'x', Ctrl('K'), 'D', 'y'});
  Edit("notes.txt");
  EXPECT_EQ(ReadFile("notes.txt"), "xnew text\n");
  EXPECT_EQ(ReadFile("notes.txt.BAK"), "old backup\n");
  EXPECT_EQ(Listing(dir), (std::vector<std::string>{"notes.txt", "notes.txt.BAK"}));
}

TEST_F(KeepingTest, AFileThatCouldNotBeReadIsNeverWrittenOver) {
  std::string text;
  while (text.size() < 54000) text += "a line of the file that must survive\n";
  WriteFile("f.txt", text);
  platform::FailNextTextRead = EIO;
  Keys({27});                  // "Disk read error reading file"
  Keys({'X', Ctrl('K'), 'D'}); // the run has ended: these stay unread
  bool opened = true;
  try {
    opened = editor::EditFile("f.txt");
  } catch (const platform::ScriptExhausted&) {
  }
  EXPECT_FALSE(opened);
  EXPECT_EQ(platform::ScriptedKeysLeft(), 3u);
  platform::ClearKeyBuffer();
  EXPECT_EQ(ReadFile("f.txt"), text);
  EXPECT_EQ(Listing(dir), std::vector<std::string>{"f.txt"});
}

// Keys of a bracketed paste, straight into the key buffer.
void Paste(const std::string& text) {
  for (unsigned char c : text) {
    platform::KeyEvent ev = platform::KeyEventFromChar(c);
    ev.ch = c;
    ev.pasted = true;
    platform::PutKeyEvent(ev);
  }
}

TEST_F(KeepingTest, APasteEndingInALineEndAddsNoBlankLine) {
  Paste("one\ntwo\n");
  Keys({Ctrl('K'), 'D'});
  Edit("new.txt");
  EXPECT_EQ(ReadFile("new.txt"), "one\ntwo\n");
  // typed after, the last line is the user's
  Paste("3\n");
  Keys({'\r', Ctrl('K'), 'D'});
  Edit("more.txt");
  EXPECT_EQ(ReadFile("more.txt"), "3\n\n\n");
}

TEST_F(KeepingTest, EveryFileHasABackupOfItsOwn) {
  WriteFile("tool.py", "print(1)\n");
  WriteFile("tool.sh", "echo 1\n");
  WriteFile("notes.txt", "mine\n");
  WriteFile("notes.BAK", "the user's own\n");
  WriteFile("README", "r\n");
  for (const char* name : {"tool.py", "tool.sh", "notes.txt", "README"}) {
    Keys({'#', Ctrl('K'), 'D'});
    Edit(name);
  }
  EXPECT_EQ(ReadFile("tool.py.BAK"), "print(1)\n");
  EXPECT_EQ(ReadFile("tool.sh.BAK"), "echo 1\n");
  EXPECT_EQ(ReadFile("notes.txt.BAK"), "mine\n");
  EXPECT_EQ(ReadFile("notes.BAK"), "the user's own\n");
  EXPECT_EQ(ReadFile("README.BAK"), "r\n");
  EXPECT_FALSE(Exists("tool.BAK"));
}

TEST_F(KeepingTest, ASplitLineGoesBackWithEveryCharacter) {
  // blanks at the piece edges (254 and 508) are characters like any other
  std::string line;
  for (int i = 0; i < 10000; ++i) line.push_back(char('a' + i % 26));
  for (int at : {253, 254, 507, 508}) line[size_t(at)] = ' ';
  WriteFile("f.txt", "head\n" + line + "\ntail\n");
  Keys({'y', 'H', Ctrl('K'), 'D', 'y'});
  Edit("f.txt");
  EXPECT_EQ(ReadFile("f.txt"), "Hhead\n" + line + "\ntail\n");
  // N to the save question keeps the file
  Keys({'y', 'H', Ctrl('K'), 'D', 'n', Ctrl('K'), 'Q', 'y'});
  Edit("f.txt");
  EXPECT_EQ(ReadFile("f.txt"), "Hhead\n" + line + "\ntail\n");
}

TEST_F(KeepingTest, ADirectoryThatCannotBeWrittenStillLetsTheFileBeSaved) {
  fs::create_directory(Path("inside"));
  WriteFile("inside/f.txt", "old\n");
  fs::permissions(Path("inside/f.txt"), fs::perms(0666));
  fs::permissions(Path("inside"), fs::perms(0555));
  fs::permissions(dir, fs::perms(0777));
  int r = testsupport::RunUnprivileged([&] {
    Keys({'x', Ctrl('K'), 'D'});
    EditUntilIdle("inside/f.txt");
    if (!ScreenHas("No backup can be made (") || !ScreenHas("Save without one? <y/N>")) return 1;
    platform::ClearKeyBuffer();
    Keys({'x', Ctrl('K'), 'D', 'y'});
    bool waiting = false;
    try {
      editor::EditText("inside/f.txt");
    } catch (const platform::ScriptExhausted&) {
      waiting = true;
    }
    return waiting ? 2 : 0;
  });
  fs::permissions(Path("inside"), fs::perms(0755));
  if (r < 0) GTEST_SKIP() << "no unprivileged user to run as";
  EXPECT_EQ(r, 0);
  EXPECT_EQ(ReadFile("inside/f.txt"), "xold\n");
  EXPECT_EQ(Listing(Path("inside")), std::vector<std::string>{"f.txt"});
}

TEST_F(KeepingTest, TheKernelDecidesWhoMayWrite) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root: a file of another user that root may write";
  // another user's 0755 file in that user's directory: root may write it
  fs::create_directory(Path("theirs"));
  WriteFile("theirs/hosts", "127.0.0.1 localhost\n");
  ASSERT_EQ(::chown(Path("theirs/hosts").c_str(), 4321, 4321), 0);
  ASSERT_EQ(::chown(Path("theirs").c_str(), 4321, 4321), 0);
  fs::permissions(Path("theirs/hosts"), fs::perms(0755));
  Keys({'#', Ctrl('K'), 'D'});
  Edit("theirs/hosts");
  EXPECT_EQ(ReadFile("theirs/hosts"), "#127.0.0.1 localhost\n");
  EXPECT_EQ(StatOf(Path("theirs/hosts")).st_uid, 4321u);
  EXPECT_EQ(StatOf(Path("theirs/hosts")).st_mode & 07777, 0755u);
}

TEST_F(KeepingTest, AclsExtendedAttributesAndTheGroupAreKept) {
  WriteFile("f", "text\n");
  fs::permissions(Path("f"), fs::perms(0640));
  std::string f = Path("f");
  if (Shell("setfacl -m u:nobody:rw '" + f + "' 2>&1 && echo ok").find("ok") == std::string::npos)
    GTEST_SKIP() << "this file system takes no ACLs";
  if (::setxattr(f.c_str(), "user.note", "x", 1, 0) != 0)
    GTEST_SKIP() << "this file system takes no user attributes";
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(f.c_str(), uid_t(-1), 4322), 0);
  }
  std::string acl = Shell("getfacl -c '" + f + "' 2>/dev/null");
  ASSERT_NE(acl.find("user:nobody:rw-"), std::string::npos);
  ASSERT_NE(acl.find("group::r--"), std::string::npos);
  Keys({'!', Ctrl('K'), 'D'});
  Edit("f");
  EXPECT_EQ(ReadFile("f"), "!text\n");
  EXPECT_EQ(Shell("getfacl -c '" + f + "' 2>/dev/null"), acl);
  EXPECT_EQ(Shell("getfattr --only-values -n user.note '" + f + "' 2>/dev/null"), "x");
  // the backup has the file's group, not the editor user's
  EXPECT_EQ(StatOf(Path("f.BAK")).st_gid, StatOf(f).st_gid);
  EXPECT_EQ(ReadFile("f.BAK"), "text\n");
}

TEST_F(KeepingTest, WorkFilesOfAKilledSaveAreRemovedAtTheNextOpen) {
  WriteFile("f.txt", "text\n");
  // a process id that is gone: a child that has ended
  pid_t gone = ::fork();
  if (gone == 0) ::_exit(0);
  ASSERT_GT(gone, 0);
  ASSERT_EQ(::waitpid(gone, nullptr, 0), gone);
  std::string stale = ".f.txt." + std::to_string(gone) + "-0";
  std::string live = ".f.txt." + std::to_string(::getppid()) + "-0"; // still running
  for (const std::string& n :
       {stale, live, std::string(".f.txt.BAK.") + std::to_string(gone) + "-1"}) {
    WriteFile(n, std::string(4096, 'w'));
    fs::permissions(Path(n), fs::perms(0600));
  }
  EditUntilIdle("f.txt");
  EXPECT_TRUE(ScreenHas("Removed the work files of a save that was cut off:"));
  EXPECT_TRUE(ScreenHas(".f.txt.BAK." + std::to_string(gone) + "-1"));
  EXPECT_TRUE(ScreenHas(stale));
  EXPECT_EQ(Listing(dir), (std::vector<std::string>{live, "f.txt"}));
}

TEST_F(KeepingTest, TheParagraphMarkIsShownNotWritten) {
  Keys({Ctrl('O'), 'W'});
  Keys("first paragraph\rsecond");
  Keys({Ctrl('K'), 'D'});
  Edit("p.txt");
  EXPECT_EQ(ReadFile("p.txt"), "first paragraph\nsecond\n");
  EXPECT_EQ(ReadFile("p.txt").find("\xC2\xAB"), std::string::npos);
  editor::WordWrap = false;
}

} // namespace
} // namespace edtest

namespace edtest {
namespace {

TEST_F(KeepingTest, AFileThatCannotBeSavedAsItIsSaysSoInTheStatusLine) {
  // not loaded whole
  std::string text;
  for (int i = 0; i < 1100; ++i) text += "l\n";
  WriteFile("big.txt", text);
  Keys(" ");
  EditUntilIdle("big.txt");
  EXPECT_TRUE(ScreenHas("Read only"));
  platform::ClearKeyBuffer();
  // one the user may not write
  WriteFile("ro.txt", "keep\n");
  fs::permissions(Path("ro.txt"), fs::perms(0444));
  fs::permissions(dir, fs::perms(0777));
  int r = testsupport::RunUnprivileged([&] {
    EditUntilIdle("ro.txt");
    return ScreenHasText("Wrap OFF       Read only") ? 0 : 1;
  });
  if (r >= 0) {
    EXPECT_EQ(r, 0);
  }
  // an ordinary file does not
  WriteFile("rw.txt", "x\n");
  EditUntilIdle("rw.txt");
  EXPECT_FALSE(ScreenHas("Read only"));
}

} // namespace
} // namespace edtest

namespace edtest {
namespace {

TEST_F(KeepingTest, DeletingAllTextStartsANewFileOfItsOwn) {
  // the old file ended without a line end; the new text is a new file's
  WriteFile("old.txt", "no end");
  Ext(kShiftF10);
  Keys({'y', 'x', Ctrl('K'), 'D'});
  Keys("new.txt\r");
  Edit("old.txt");
  EXPECT_EQ(ReadFile("new.txt"), "x\n");
  EXPECT_EQ(ReadFile("old.txt"), "no end");
}

} // namespace
} // namespace edtest

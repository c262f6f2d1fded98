#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "platform/files.h"
#include "support/unprivileged.h"
#include "temp_dir.h"

using namespace platform;

// The writing flag decides some codes: EIO is 100 on a read and 101 on a write, and so is
// ECONNRESET. The message prints errno alone, so for those two the expected code tells which row
// failed.
TEST(DosCodes, ErrnoTable) {
  struct {
    int err;
    bool writing;
    uint16_t code;
  } cases[] = {
      {0, false, 0},          {ENOENT, false, 2},  {ENOTDIR, false, 3}, {EMFILE, false, 4},
      {ENFILE, false, 4},     {EACCES, false, 5},  {EPERM, true, 5},    {EROFS, true, 5},
      {EBADF, false, 6},      {ENOSPC, true, 101}, {EIO, false, 100},   {EIO, true, 101},
      {EXDEV, true, 17},      {ENOMEM, false, 8},  {EDQUOT, true, 101}, {ECONNRESET, false, 100},
      {ECONNRESET, true, 101}};
  for (const auto& c : cases)
    EXPECT_EQ(DosCodeFromErrno(c.err, c.writing), c.code) << "errno " << c.err;
}

TEST(Files, FailuresGiveDosCodes) {
  TempDir t;
  t.Write("plain", "abc");
  File f;
  EXPECT_EQ(FileOpen(t / "missing.dbf", f), 2);
  // A missing last name gives 2, but a missing directory on the way to it gives 3.
  EXPECT_EQ(FileOpen(t / "nodir/x.dbf", f), 3);
  EXPECT_EQ(FileOpen(t / "plain/x.dbf", f), 3); // a file used as a directory
  EXPECT_EQ(FileOpen(t.path, f, true), 5);      // a directory is not a file
  EXPECT_FALSE(FileIsOpen(f));
  char buf[8];
  EXPECT_EQ(FileRead(f, buf, 1), 6); // not open
  EXPECT_EQ(FileClose(f), 6);
  EXPECT_EQ(FileDelete(t / "missing"), 2);
  EXPECT_EQ(FileDelete(t.path), 5);
}

TEST(Files, ShortReadIs100AndReportsTheCount) {
  TempDir t;
  t.Write("data", "12345");
  File f;
  ASSERT_EQ(FileOpen(t / "data", f), 0);
  char buf[16] = {};
  // A count that no read here can give, so a call that left it unset would show.
  size_t moved = 99;
  EXPECT_EQ(FileRead(f, buf, 3, &moved), 0);
  EXPECT_EQ(moved, 3u);
  // Two of the five bytes are left, so a request for 10 delivers those two at the start of buf and
  // still returns 100.
  EXPECT_EQ(FileRead(f, buf, 10, &moved), 100);
  EXPECT_EQ(moved, 2u);
  EXPECT_EQ(std::string(buf, 2), "45");
  EXPECT_EQ(FileReadAt(f, 4, buf, 2, &moved), 100);
  EXPECT_EQ(moved, 1u);
  EXPECT_EQ(FileClose(f), 0);
}

TEST(Files, AccessDeniedIs5AndLosesNothing) {
  TempDir t;
  t.Write("ro.dbf", "keep me");
  ASSERT_EQ(SetFileAttr(t / "ro.dbf", faReadOnly), 0);
  uint8_t attr = 0;
  ASSERT_EQ(GetFileAttr(t / "ro.dbf", attr), 0);
  EXPECT_EQ(attr & faReadOnly, faReadOnly);
  File f;
  // the read-only attribute holds even for a superuser
  EXPECT_EQ(FileOpen(t / "ro.dbf", f), 5);
  // Creating empties an existing file, so the refusal has to come before anything is cut; the next
  // line checks the text.
  EXPECT_EQ(FileCreate(t / "ro.dbf", f), 5);
  EXPECT_EQ(t.Read("ro.dbf"), "keep me");
  EXPECT_EQ(FileOpen(t / "ro.dbf", f, true), 0);
  FileClose(f);
  ASSERT_EQ(SetFileAttr(t / "ro.dbf", 0), 0);
  EXPECT_EQ(FileOpen(t / "ro.dbf", f), 0);
  FileClose(f);
  // A directory that may not be entered, tried as an ordinary user (as root
  // in a child that drops to nobody); beside it one that may, so that the
  // 5 is the lock's and not the temporary directory's.
  std::filesystem::create_directory(t / "locked");
  std::filesystem::create_directory(t / "open");
  t.Write("locked/x", "x");
  t.Write("open/x", "x");
  // The ordinary user needs search permission on the temporary directory itself to reach either
  // subdirectory.
  chmod(t.path.c_str(), 0755);
  chmod((t / "open").c_str(), 0755);
  chmod((t / "open/x").c_str(), 0644);
  // This has to follow the write of locked/x, which an ordinary user could not make once the mode
  // is 0.
  chmod((t / "locked").c_str(), 0);
  int code = testsupport::RunUnprivileged([&] {
    File g;
    int open = FileOpen(t / "open/x", g, true);
    // Adding 100 keeps a failure of the control apart from the expected result: a 5 here comes
    // back as 105.
    if (open != 0) return 100 + open;
    FileClose(g);
    return int(FileOpen(t / "locked/x", g, true));
  });
  EXPECT_EQ(code, 5);
}

TEST(Files, WriteSeekSizeTruncate) {
  TempDir t;
  File f;
  ASSERT_EQ(FileCreate(t / "w.bin", f), 0);
  ASSERT_EQ(FileWrite(f, "hello world", 11), 0);
  uint64_t size = 0, pos = 0;
  EXPECT_EQ(FileSize(f, size), 0);
  EXPECT_EQ(size, 11u);
  EXPECT_EQ(FileSeek(f, 5), 0);
  EXPECT_EQ(FileTell(f, pos), 0);
  EXPECT_EQ(pos, 5u);
  // The file is cut at the current position, so the 11 bytes become "hello"; writing "J" at 0 then
  // replaces a byte and the size stays 5.
  EXPECT_EQ(FileTruncate(f), 0);
  EXPECT_EQ(FileWriteAt(f, 0, "J", 1), 0);
  EXPECT_EQ(FileSize(f, size), 0);
  EXPECT_EQ(size, 5u);
  EXPECT_EQ(FileClose(f), 0);
  EXPECT_EQ(t.Read("w.bin"), "Jello");
}

TEST(Paths, CaseInsensitiveOpenBothWays) {
  TempDir t;
  t.Write("TAVO.DBF", "upper");
  t.Write("tavo.ind", "lower");
  std::filesystem::create_directory(t / "Data");
  t.Write("Data/Log.Dbt", "mixed");
  File f;
  ASSERT_EQ(FileOpen(t / "tavo.dbf", f), 0);
  // f.path holds the name as it is on disk, not as it was asked for.
  EXPECT_EQ(f.path, t / "TAVO.DBF");
  FileClose(f);
  ASSERT_EQ(FileOpen(t / "TAVO.IND", f), 0);
  EXPECT_EQ(f.path, t / "tavo.ind");
  FileClose(f);
  ASSERT_EQ(FileOpen(t / "DATA/LOG.DBT", f), 0);
  EXPECT_EQ(f.path, t / "Data/Log.Dbt");
  FileClose(f);
  // a created file takes the case it was given, in the directory as it exists
  ASSERT_EQ(FileCreate(t / "DATA/New.Txt", f), 0);
  EXPECT_EQ(f.path, t / "Data/New.Txt");
  FileClose(f);
  EXPECT_TRUE(std::filesystem::exists(t / "Data/New.Txt"));
  // an exact match wins over one that differs in case
  t.Write("tavo.dbf", "exact");
  ASSERT_EQ(FileOpen(t / "tavo.dbf", f), 0);
  EXPECT_EQ(f.path, t / "tavo.dbf");
  FileClose(f);
  // The part that exists takes its real case, and the rest stays as given from the first missing
  // name on.
  EXPECT_EQ(ResolvePath(t / "DATA/missing/X.Y"), t / "Data/missing/X.Y");
}

// The set-up needs a file system that tells Log from log.
TEST(Paths, NamesEqualIgnoringCaseAreNeverGuessedBetween) {
  TempDir t;
  std::filesystem::create_directory(t / "Log");
  std::filesystem::create_directory(t / "log");
  t.Write("Log/TAVO.DBF", "Log's");
  t.Write("log/TAVO.DBF", "log's");
  t.Write("log/tavo.ind", "lower");
  t.Write("log/TAVO.IND", "upper");
  File f;
  // An exact match is taken even beside others equal ignoring case.
  ASSERT_EQ(FileOpen(t / "log/TAVO.DBF", f), 0);
  EXPECT_EQ(f.path, t / "log/TAVO.DBF");
  FileClose(f);
  ASSERT_EQ(FileOpen(t / "Log/tavo.dbf", f), 0); // the only one in Log
  EXPECT_EQ(f.path, t / "Log/TAVO.DBF");
  FileClose(f);
  // Without one, two candidates are no file at all, for every service.
  bool ambiguous = false;
  EXPECT_EQ(ResolvePath(t / "LOG/TAVO.DBF", &ambiguous), t / "LOG/TAVO.DBF");
  EXPECT_TRUE(ambiguous);
  // The flag is also written when the path is clear, so the true left by the call before must go.
  ResolvePath(t / "log/TAVO.DBF", &ambiguous);
  EXPECT_FALSE(ambiguous);
  uint8_t attr = 0;
  SearchRec sr;
  // The first path is ambiguous in its directory, the second in its file name.
  for (const std::string p : {"LOG/TAVO.DBF", "log/Tavo.Ind"}) {
    SCOPED_TRACE(p);
    EXPECT_EQ(FileOpen(t / p, f, true), 2);
    EXPECT_EQ(FileCreate(t / p, f), 2);
    EXPECT_EQ(GetFileAttr(t / p, attr), 2);
    EXPECT_EQ(SetFileAttr(t / p, faReadOnly), 2);
    EXPECT_EQ(FileDelete(t / p), 2);
    EXPECT_EQ(FileRename(t / p, t / "moved"), 2);
  }
  // Here the source is exact and the target ambiguous, which gives 5, the code for a target that
  // exists, instead of 2.
  EXPECT_EQ(FileRename(t / "Log/TAVO.DBF", t / "log/Tavo.Ind"), 5);
  EXPECT_EQ(FindFirst(t / "LOG/*.*", faAnyFile, sr), 2);
  // nothing was created, removed, renamed or changed
  EXPECT_EQ(t.Read("Log/TAVO.DBF"), "Log's");
  EXPECT_EQ(t.Read("log/TAVO.DBF"), "log's");
  EXPECT_EQ(t.Read("log/tavo.ind"), "lower");
  EXPECT_EQ(t.Read("log/TAVO.IND"), "upper");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(t.path), {}), 2);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(t / "log"), {}), 3);
  ASSERT_EQ(GetFileAttr(t / "log/TAVO.IND", attr), 0);
  EXPECT_FALSE(attr & faReadOnly);
}

TEST(Files, PrivateCreateIs0600AndFollowsNoLink) {
  TempDir t;
  t.Write("SWAP1.SWP", "old");
  // Starting from 0644 shows that 0600 holds for a file that was already there, not just for a new
  // one.
  chmod((t / "SWAP1.SWP").c_str(), 0644);
  File f;
  ASSERT_EQ(FileCreatePrivate(t / "swap1.swp", f), 0);
  struct stat st;
  ASSERT_EQ(fstat(f.fd, &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_size, 0);
  FileClose(f);
  ASSERT_EQ(FileCreatePrivate(t / "new.$$$", f), 0);
  ASSERT_EQ(fstat(f.fd, &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  FileClose(f);
  t.Write("victim", "precious");
  ASSERT_EQ(symlink((t / "victim").c_str(), (t / "link.$$$").c_str()), 0);
  EXPECT_EQ(FileCreatePrivate(t / "link.$$$", f), 5);
  EXPECT_EQ(t.Read("victim"), "precious");
}

TEST(Files, RenameKeepsAnExistingTarget) {
  TempDir t;
  t.Write("a.$$$", "new");
  t.Write("A.DBT", "old");
  // The target matches A.DBT ignoring case and is refused, where a plain POSIX rename to an
  // existing name would replace the file.
  EXPECT_EQ(FileRename(t / "a.$$$", t / "a.dbt"), 5);
  EXPECT_EQ(t.Read("A.DBT"), "old");
  EXPECT_EQ(FileDelete(t / "a.dbt"), 0);
  EXPECT_EQ(FileRename(t / "A.$$$", t / "a.dbt"), 0);
  EXPECT_EQ(t.Read("a.dbt"), "new");
  // a change of case only
  EXPECT_EQ(FileRename(t / "a.dbt", t / "A.DBT"), 0);
  EXPECT_EQ(t.Read("A.DBT"), "new");
  EXPECT_EQ(FileRename(t / "gone", t / "x"), 2);
}

// Free space is what df reports for the file system of the directory that
// will hold the file (other writers may move it a little between the two).
TEST(Files, FreeSpaceOfAFileNotYetThere) {
  TempDir t;
  uint64_t bytes = 0;
  EXPECT_EQ(FreeSpace(t / "NOTYET.DBF", bytes), 0);
  FILE* df = popen(("df -B1 --output=avail '" + t.path + "' | tail -n 1").c_str(), "r");
  ASSERT_NE(df, nullptr);
  unsigned long long reported = 0;
  ASSERT_EQ(fscanf(df, "%llu", &reported), 1);
  pclose(df);
  // Both counts are unsigned, so they become doubles first; otherwise a negative difference would
  // wrap to a huge number.
  const double diff = double(bytes) - double(reported);
  EXPECT_LT(diff < 0 ? -diff : diff, 64.0 * 1024 * 1024) << bytes << " against df's " << reported;
}

TEST(Paths, ExpandFoldsDotsAndTilde) {
  const char* saved = getenv("HOME");
  // The text is copied because setenv may invalidate the pointer that getenv returned.
  std::string home = saved ? saved : "";
  setenv("HOME", "/home/ham", 1);
  EXPECT_EQ(ExpandPath("/a/./b/../c//d"), "/a/c/d");
  EXPECT_EQ(ExpandPath("/.."), "/");
  EXPECT_EQ(ExpandPath("~/x"), "/home/ham/x");
  EXPECT_EQ(ExpandPath("~"), "/home/ham");
  TempDir t;
  const auto before = std::filesystem::current_path();
  std::filesystem::current_path(t.path);
  // The working directory is reported with symbolic links resolved, so the expected path needs
  // canonical in case the temporary directory is reached through one.
  EXPECT_EQ(ExpandPath("rel/./f"), std::filesystem::canonical(t.path).string() + "/rel/f");
  std::filesystem::current_path(before);
  if (saved)
    setenv("HOME", home.c_str(), 1);
  else
    unsetenv("HOME");
}

TEST(Paths, AQuietDirectoryListedBeforeStillShowsEveryChange) {
  // A name missing as given is looked up in a listing of its directory,
  // kept while the directory stays as it was (once it has been quiet for
  // two seconds); each change in it is seen at once all the same.
  TempDir t;
  struct Case {
    const char* change;
    std::function<void(const std::string& dir)> make;
    const char* expect; // the name found for SIDE.RP$
    bool ambiguous;
  };
  const Case cases[] = {
      {"a file made", [](const std::string& d) { TempDir::Touch(d + "/side.rp$"); }, "side.rp$",
       false},
      {"a second one equal ignoring case",
       [](const std::string& d) { TempDir::Touch(d + "/Side.Rp$"); }, "SIDE.RP$", true},
      {"the one there renamed away",
       [](const std::string& d) { std::filesystem::rename(d + "/side.rp$", d + "/other"); },
       "SIDE.RP$", false},
      {"a file made, the times set back",
       [](const std::string& d) {
         struct stat before;
         ASSERT_EQ(::stat(d.c_str(), &before), 0);
         TempDir::Touch(d + "/side.rp$");
         const struct timespec times[2] = {before.st_atim, before.st_mtim};
         ASSERT_EQ(::utimensat(AT_FDCWD, d.c_str(), times, 0), 0);
       },
       "side.rp$", false},
  };
  std::vector<std::string> dirs;
  for (size_t i = 0; i < std::size(cases); ++i) {
    dirs.push_back(t / ("Dir" + std::to_string(i)));
    std::filesystem::create_directory(dirs.back());
  }
  const auto there = [](size_t i) { return i == 1 || i == 2; }; // side.rp$ there before
  for (size_t i = 0; i < std::size(cases); ++i)
    if (there(i)) TempDir::Touch(dirs[i] + "/side.rp$");
  std::this_thread::sleep_for(std::chrono::milliseconds(2100)); // quiet
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].change);
    const std::string upper = dirs[i] + "/SIDE.RP$";
    bool ambiguous = false;
    EXPECT_EQ(ResolvePath(upper), there(i) ? dirs[i] + "/side.rp$" : upper); // listed, kept
    const auto searched = [&] { // the names a directory search finds, in its order
      std::string names;
      SearchRec sr;
      for (uint16_t rc = FindFirst(dirs[i] + "/*", faArchive, sr); rc == 0; rc = FindNext(sr))
        names += sr.name + " ";
      return names;
    };
    searched();
    cases[i].make(dirs[i]);
    EXPECT_EQ(ResolvePath(upper, &ambiguous), dirs[i] + "/" + cases[i].expect);
    EXPECT_EQ(ambiguous, cases[i].ambiguous);
    std::vector<std::string> there;
    for (const auto& e : std::filesystem::directory_iterator(dirs[i]))
      there.push_back(e.path().filename().string());
    std::sort(there.begin(), there.end());
    std::string expect;
    for (const std::string& n : there) expect += n + " ";
    EXPECT_EQ(searched(), expect);
  }
}

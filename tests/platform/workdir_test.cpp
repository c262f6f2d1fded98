// The run's private directory: its name carries the pid, the user's
// directories of runs that are gone are removed, and an unusable place gives
// way to the next one.
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/workdir.h"
#include "temp_dir.h"

using namespace platform;

namespace {
bool Exists(const std::string& p) {
  struct stat st {};
  return ::lstat(p.c_str(), &st) == 0;
}
int DeadPid() {
  pid_t pid = fork();
  if (pid == 0) _exit(0);
  waitpid(pid, nullptr, 0);
  return pid;
}
} // namespace

TEST(PrivateDir, NamedByPidAndLeftoversOfDeadRunsRemoved) {
  TempDir t;
  setenv("XDG_RUNTIME_DIR", t.path.c_str(), 1);
  // a run killed with -9: its directory and swap file stay behind
  const std::string dead = t / ("tavo-" + std::to_string(DeadPid()) + "-abcdef");
  ASSERT_EQ(mkdir(dead.c_str(), 0700), 0);
  TempDir::Touch(dead + "/SWAP1.SWP");
  // a run still going (this process's parent), and a name of another kind
  const std::string live = t / ("tavo-" + std::to_string(getppid()) + "-ghijkl");
  ASSERT_EQ(mkdir(live.c_str(), 0700), 0);
  const std::string other = t / "tavo-notapid";
  ASSERT_EQ(mkdir(other.c_str(), 0700), 0);

  std::string dir;
  ASSERT_EQ(MakePrivateDir(dir), 0);
  EXPECT_EQ(dir.rfind(t / ("tavo-" + std::to_string(getpid()) + "-"), 0), 0u) << dir;
  struct stat st {};
  ASSERT_EQ(stat(dir.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_FALSE(Exists(dead));
  EXPECT_TRUE(Exists(live));
  EXPECT_TRUE(Exists(other));
  EXPECT_EQ(RemoveDir(dir), 0);
  unsetenv("XDG_RUNTIME_DIR");
}

TEST(PrivateDir, AnUnusablePlaceGivesWayToTheNext) {
  // nobody, root included, makes a directory in /proc
  TempDir tmp;
  setenv("XDG_RUNTIME_DIR", "/proc", 1);
  setenv("TMPDIR", tmp.path.c_str(), 1);
  std::string dir;
  ASSERT_EQ(MakePrivateDir(dir), 0);
  EXPECT_EQ(dir.rfind(tmp.path + "/tavo-", 0), 0u) << dir;
  EXPECT_EQ(PrivateDirFailure.rfind("/proc: ", 0), 0u) << PrivateDirFailure;
  RemoveDir(dir);
  unsetenv("TMPDIR");
  unsetenv("XDG_RUNTIME_DIR");
}

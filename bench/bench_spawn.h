// A program run in a child and measured: its exit status, wall time and
// peak resident size (from wait4, the child's own).
#pragma once
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace benchspawn {

struct Run {
  int status = -1; // 128 + the signal for a child that a signal ended
  double seconds = 0;
  long peakKiB = 0;
};

// Runs argv (looked up on PATH when it names no folder) with stdout to
// `out`, and stderr to `out`.err when errToFile, else to this program's.
inline Run Spawn(const std::vector<std::string>& argv, const std::filesystem::path& out,
                 bool errToFile = false) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const auto t0 = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd >= 0) dup2(fd, 1);
    if (errToFile) {
      int fe = open((out.string() + ".err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (fe >= 0) dup2(fe, 2);
    }
    execvp(args[0], args.data());
    _exit(127);
  }
  Run r;
  int status = 0;
  rusage ru{};
  if (pid > 0 && wait4(pid, &status, 0, &ru) == pid) {
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.peakKiB = ru.ru_maxrss;
  }
  return r;
}

} // namespace benchspawn

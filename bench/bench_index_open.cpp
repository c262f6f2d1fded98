// Opening the log: `tavo NOTSR` started in a pseudo-terminal, from the start
// to the drawn main menu, on an empty log and on one of 1,000,000 contacts
// (both indexes built), side by side in one run, alternating, medians of 5;
// with the program's resident size at the menu (VmRSS) and its peak
// (VmHWM). Opening an index reads only the nodes it needs, so the two rows
// should differ little.
//
//   bench_index_open [--quick] [TAVO]    --quick: 100,000 contacts
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include "bench_index_common.h"
#include "bench_options.h"

using namespace benchindex;
namespace fs = std::filesystem;

namespace {

void Fail(const std::string& what) { benchopt::Fail(what); }

// A log in `dir`: TAVO.DBF with a memo field, an empty TAVO.DBT, and both
// indexes built.
void WriteLog(const fs::path& dir, size_t n) {
  fs::create_directories(dir);
  WriteTable((dir / "TAVO.DBF").string(), Numbers(n, 10, 42), true);
  std::string memo(513, '\0');
  memo[0] = 1;
  memo[512] = 26;
  std::ofstream(dir / "TAVO.DBT", std::ios::binary | std::ios::trunc) << memo;
  table::Use((dir / "TAVO.DBF").string(), &Rec, sizeof Rec);
  Check("Use");
  ndx::MakeIndex(NumberKey, (dir / "tavo.ind").string());
  ndx::MakeIndex(CallKey, (dir / "tavc.ind").string());
  Check("MakeIndex");
  table::CloseDatabases();
}

long StatusKiB(pid_t pid, const char* field) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::strlen(field));
  return -1;
}

struct Opened {
  double ms = 0;
  long rssKiB = 0, peakKiB = 0;
};

// Starts `tavo NOTSR` over `dir` and waits for the menu's last item.
Opened OpenOnce(const std::string& tavo, const fs::path& dir, const fs::path& work) {
  const std::vector<std::string> env = {"TAVO_DIR=" + dir.string(),
                                        "XDG_RUNTIME_DIR=" + work.string(), "TERM=xterm-256color",
                                        "LC_ALL=C.UTF-8"};
  struct winsize ws {};
  ws.ws_col = 80;
  ws.ws_row = 25;
  int fd = -1;
  auto t0 = std::chrono::steady_clock::now();
  pid_t pid = ::forkpty(&fd, nullptr, nullptr, &ws);
  if (pid == 0) {
    for (const std::string& e : env) ::putenv(const_cast<char*>(e.c_str()));
    ::execl(tavo.c_str(), tavo.c_str(), "NOTSR", static_cast<char*>(nullptr));
    _exit(127);
  }
  if (pid < 0) Fail("forkpty failed");
  std::string seen;
  Opened o;
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 20000) <= 0) Fail("tavo showed no menu:\n" + seen);
    char buf[4096];
    ssize_t got = ::read(fd, buf, sizeof buf);
    if (got <= 0) Fail("tavo ended before its menu:\n" + seen);
    seen.append(buf, size_t(got));
    if (seen.find("Exit") != std::string::npos) break;
  }
  o.ms = Seconds(t0) * 1000;
  // The menu is the log's: the program opened it without an error box.
  if (seen.find("Error") != std::string::npos) Fail("tavo reported an error:\n" + seen);
  o.rssKiB = StatusKiB(pid, "VmRSS:");
  o.peakKiB = StatusKiB(pid, "VmHWM:");
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  ::close(fd);
  return o;
}

template <class T, class F> double MedianOf(std::vector<T> v, F f) {
  std::vector<double> x;
  for (const T& e : v) x.push_back(double(f(e)));
  std::sort(x.begin(), x.end());
  return x[x.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args = benchopt::Parse(argc, argv, "[--quick] [TAVO]", 1);
  std::string tavo = args.empty() ? std::string() : args[0];
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  if (tavo.empty()) tavo = self.substr(0, self.rfind('/')) + "/../src/app/tavo";
  if (!fs::exists(tavo)) Fail("no tavo program at " + tavo);
  const size_t n = benchopt::Size<size_t>(1000000, 100000);

  fs::path work = TempDir();
  Start(size_t(8192) << 10);
  WriteLog(work / "empty", 0);
  WriteLog(work / "large", n);

  // The open must use the indexes as they are: a rebuild would be timed
  // instead of the open.
  auto stamp = [&](const char* name) {
    return fs::last_write_time(work / "large" / name).time_since_epoch().count();
  };
  const auto numberBefore = stamp("tavo.ind"), callBefore = stamp("tavc.ind");

  std::vector<Opened> empty, large;
  for (int run = 0; run < 5; ++run) {
    empty.push_back(OpenOnce(tavo, work / "empty", work));
    large.push_back(OpenOnce(tavo, work / "large", work));
  }
  std::printf("tavo NOTSR to the drawn menu, medians of 5, alternating\n");
  std::printf("%-10s %10s %12s %12s\n", "contacts", "ms", "VmRSS MB", "VmHWM MB");
  auto row = [](size_t count, const std::vector<Opened>& v) {
    std::printf("%-10zu %10.2f %12.1f %12.1f\n", count, MedianOf(v, [](auto& o) { return o.ms; }),
                MedianOf(v, [](auto& o) { return o.rssKiB; }) / 1024.0,
                MedianOf(v, [](auto& o) { return o.peakKiB; }) / 1024.0);
  };
  row(0, empty);
  row(n, large);
  benchopt::Check(stamp("tavo.ind") == numberBefore && stamp("tavc.ind") == callBefore,
                  "the large log's indexes were opened, not rebuilt");
  bool measured = true;
  for (const Opened& o : large) measured = measured && o.rssKiB > 0 && o.peakKiB >= o.rssKiB;
  benchopt::Check(measured, "every open's resident size was read at its menu");
  fs::remove_all(work);
}

// Peak memory and time of the index build and of `tavo-log check` and
// `tavo-log reindex` on a log of 1,000,000 records (10 % of them with a
// number an earlier record has). Each case runs three times, each run in a
// fresh child process (the build in this program started again, the log
// tool as itself); the figures are the medians of the wall time and of the
// child's peak resident size (its ru_maxrss from wait4). A child's figure
// also covers what it inherits, the parent's resident size at the fork: the
// parent writes the table first and frees it, and stays below every case.
//
// Checked once, outside the timing: check finds nothing on the sound log and
// after each build (the built tavo.ind holds every record under its key),
// it does find a record whose node was taken away, and reindex repairs that
// and reports nothing.
//
//   bench_index_memory [--quick]    --quick: 100,000 records only
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include "bench_index_common.h"
#include "bench_options.h"
#include "bench_spawn.h"
#include "log/keys.h"

using namespace benchindex;
namespace fs = std::filesystem;

namespace {

// A log: TAVO.DBF with a memo field and an empty TAVO.DBT.
void WriteLog(const fs::path& dir, size_t n) {
  WriteTable((dir / "TAVO.DBF").string(), Numbers(n, 10, 42), true);
  std::string memo(513, '\0');
  memo[0] = 1;
  memo[512] = 26;
  std::ofstream(dir / "TAVO.DBT", std::ios::binary | std::ios::trunc) << memo;
}

// Child: builds tavo.ind with a heap of `heapKiB`.
int BuildChild(const fs::path& dir, size_t heapKiB) {
  Start(heapKiB << 10);
  table::Use((dir / "TAVO.DBF").string(), &Rec, sizeof Rec);
  Check("Use");
  ndx::MakeIndex(logbook::NumberKey, (dir / "tavo.ind").string());
  Check("MakeIndex");
  table::CloseDatabases();
  return 0;
}

using benchspawn::Run;
using benchspawn::Spawn;

std::string Self() { return fs::read_symlink("/proc/self/exe").string(); }

void Fail(const std::string& what) {
  std::fprintf(stderr, "%s\n", what.c_str());
  std::exit(1);
}

// `tavo-log check` on the log: its status, and whether it printed nothing.
int CheckStatus(const fs::path& dir, bool& quiet) {
  fs::path out = dir / "check.out";
  Run r = Spawn({TAVO_LOG, "--dir", dir.string(), "check"}, out);
  quiet = fs::file_size(out) == 0;
  return r.status;
}

void ExpectSound(const fs::path& dir, const char* after) {
  bool quiet = false;
  if (CheckStatus(dir, quiet) != 0 || !quiet)
    Fail(std::string("tavo-log check found problems after ") + after);
}

void Measure(const char* name, size_t n, const std::vector<std::string>& argv,
             const fs::path& dir) {
  std::vector<double> secs;
  std::vector<long> peaks;
  for (int i = 0; i < 3; ++i) {
    Run r = Spawn(argv, dir / "case.out");
    if (r.status != 0) Fail(std::string(name) + ": status " + std::to_string(r.status));
    secs.push_back(r.seconds);
    peaks.push_back(r.peakKiB);
  }
  std::sort(secs.begin(), secs.end());
  std::sort(peaks.begin(), peaks.end());
  std::printf("%-10zu %-28s %10.3f %12.1f\n", n, name, secs[1], double(peaks[1]) / 1024.0);
  std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--build-child")
    return BuildChild(argv[2], size_t(std::stoul(argv[3])));
  benchopt::Parse(argc, argv, "[--quick]");
  const size_t n = benchopt::Size<size_t>(1000000, 100000);
  fs::path dir = TempDir();
  WriteLog(dir, n);
  const std::string self = Self(), d = dir.string();

  std::printf("%-10s %-28s %10s %12s\n", "records", "case (child process)", "median s",
              "peak RSS MB");
  Measure("tavo-log reindex", n, {TAVO_LOG, "--dir", d, "reindex"}, dir);
  ExpectSound(dir, "reindex");
  Measure("tavo-log check", n, {TAVO_LOG, "--dir", d, "check"}, dir);
  for (size_t heap : {size_t(8192), size_t(256)}) {
    std::string name = "build tavo.ind, heap " + std::to_string(heap) + " KiB";
    Measure(name.c_str(), n, {self, "--build-child", d, std::to_string(heap)}, dir);
    ExpectSound(dir, name.c_str());
  }

  // A check that passes everything would pass the above: node 1's record is
  // moved to one that another node holds.
  {
    std::fstream f(dir / "tavo.ind", std::ios::binary | std::ios::in | std::ios::out);
    f.seekp(27 + 0);
    const char rec[4] = {2, 0, 0, 0};
    f.write(rec, 4);
  }
  bool quiet = true;
  if (CheckStatus(dir, quiet) != 1 || quiet) Fail("tavo-log check missed a damaged tavo.ind");
  // Reindex's own check, which holds no keys, passes what it rebuilt.
  if (Spawn({TAVO_LOG, "--dir", d, "reindex"}, dir / "case.out").status != 0 ||
      fs::file_size(dir / "case.out") != 0)
    Fail("tavo-log reindex did not repair the damaged tavo.ind quietly");
  ExpectSound(dir, "reindex of the damaged tavo.ind");
  std::printf("check: tavo-log check passes the built indexes and finds a damaged one, "
              "reindex repairs it ok\n");
  fs::remove_all(dir);
}

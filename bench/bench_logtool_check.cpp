// `tavo-log check` run as the program on a log of 1,000,000 records, sound
// and damaged: wall time and peak resident size of each child (ru_maxrss
// from wait4). The cases:
//   - the sound log (both indexes built by reindex): nothing found;
//   - every fifth record zeroed (200,000 records of NUL bytes);
//   - the indexes of the log kept over the table after a third of its
//     records were packed away, as a kill in Pack's index phase leaves it;
//   - the table grown into a 4 GiB sparse file (its tail records all
//     zeros, the header's count stale);
//   - a sound log whose tavo.ind is one chain of left links, a tree as deep
//     as the log is long.
// Checked outside the figures: the sound log gives status 0 and no output;
// each damaged one gives status 1, the problems it must name, at most 100
// lines of a kind with a count of the rest, and a peak of at most 32 MB.
//
//   bench_logtool_check [--quick]    --quick: 100,000 records, a 256 MiB table
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include "bench_index_common.h"
#include "bench_options.h"
#include "bench_spawn.h"
#include "index/index_file.h"

using namespace benchindex;
namespace fs = std::filesystem;

namespace {

using benchspawn::Run;
using benchspawn::Spawn;

std::vector<std::string> Lines(const fs::path& p) {
  std::ifstream f(p);
  std::vector<std::string> out;
  for (std::string line; std::getline(f, line);) out.push_back(line);
  return out;
}

constexpr size_t RecordLength = 76;
size_t HeaderLength(const fs::path& dbf) {
  std::ifstream f(dbf, std::ios::binary);
  unsigned char h[12] = {};
  f.read(reinterpret_cast<char*>(h), sizeof h);
  return size_t(h[8] | h[9] << 8);
}

// The check of one case: its figures, then its status, the lines it must
// print and the bounds of output and memory.
struct Case {
  const char* name;
  int status;
  std::vector<std::string> needed; // parts of lines that must be printed
};

void Measure(size_t n, const fs::path& dir, const Case& c) {
  const fs::path out = dir / "check.out";
  std::vector<double> secs;
  std::vector<long> peaks;
  Run last;
  for (int i = 0; i < 3; ++i) {
    last = Spawn({TAVO_LOG, "--dir", dir.string(), "check"}, out);
    secs.push_back(last.seconds);
    peaks.push_back(last.peakKiB);
  }
  std::sort(secs.begin(), secs.end());
  std::sort(peaks.begin(), peaks.end());
  const std::vector<std::string> lines = Lines(out);
  // A child's peak covers the parent's resident size at the fork.
  long parentKiB = 0;
  std::ifstream status("/proc/self/status");
  for (std::string l; std::getline(status, l);)
    if (l.rfind("VmRSS:", 0) == 0) parentKiB = std::stol(l.substr(6));
  std::printf("%-10zu %-34s %10.3f %12.1f %8zu %10.1f\n", n, c.name, secs[1],
              double(peaks[1]) / 1024.0, lines.size(), double(parentKiB) / 1024.0);
  std::fflush(stdout);
  const std::string what = std::string("check of ") + c.name;
  benchopt::Check(last.status == c.status, what + " ends with " + std::to_string(c.status) + " (" +
                                               std::to_string(last.status) + ")");
  if (c.status == 0) benchopt::Check(lines.empty(), what + " prints nothing");
  for (const std::string& part : c.needed) {
    bool found = false;
    for (const std::string& l : lines) found = found || l.find(part) != std::string::npos;
    benchopt::Check(found, what + " names \"" + part + "\"");
  }
  // At most 100 lines of a kind plus one count line per kind; a few dozen
  // kinds at most.
  benchopt::Check(lines.size() <= 5000, what + " prints at most 5,000 lines");
  benchopt::Check(peaks.back() <= 32 * 1024, what + " peaks at 32 MB at most");
}

} // namespace

int main(int argc, char** argv) {
  benchopt::Parse(argc, argv, "[--quick]");
  const size_t n = benchopt::Size<size_t>(1000000, 100000);
  const uint64_t sparseBytes = benchopt::Size<uint64_t>(uint64_t(4) << 30, uint64_t(256) << 20);
  fs::path dir = TempDir();
  const fs::path dbf = dir / "TAVO.DBF";
  WriteTable(dbf.string(), Numbers(n, 10, 42), true);
  {
    std::string memo(513, '\0');
    memo[0] = 1;
    memo[512] = 26;
    std::ofstream(dir / "TAVO.DBT", std::ios::binary | std::ios::trunc) << memo;
  }
  if (Spawn({TAVO_LOG, "--dir", dir.string(), "reindex"}, dir / "reindex.out").status != 0)
    benchopt::Fail("tavo-log reindex of the sound log");
  // The damage is made file to file, a record at a time: a child's peak
  // also covers the parent's resident size at the fork, which stays small.
  const fs::path sound = dir / "sound.dbf";
  fs::copy_file(dbf, sound);
  const size_t head = HeaderLength(dbf);

  std::printf("%-10s %-34s %10s %12s %8s %10s\n", "records", "tavo-log check of", "median s",
              "peak RSS MB", "lines", "parent MB");
  Measure(n, dir, {"the sound log", 0, {}});

  {
    std::fstream f(dbf, std::ios::binary | std::ios::in | std::ios::out);
    const std::string zeros(RecordLength, '\0');
    for (size_t r = 0; r < n; r += 5) {
      f.seekp(std::streamoff(head + r * RecordLength));
      f.write(zeros.data(), std::streamsize(zeros.size()));
    }
  }
  Measure(n, dir,
          {"every fifth record zeroed",
           1,
           {"which is not a date", "holds a key that record", "more problems like:"}});

  // Pack moved the kept records together and cut the table; the indexes are
  // still those of the whole log.
  {
    std::ifstream in(sound, std::ios::binary);
    std::ofstream out(dbf, std::ios::binary | std::ios::trunc);
    std::string buf(head, '\0');
    in.read(buf.data(), std::streamsize(head));
    const uint32_t kept = uint32_t(n - n / 3);
    for (int i = 0; i < 4; ++i) buf[size_t(4 + i)] = char(kept >> (8 * i));
    out.write(buf.data(), std::streamsize(head));
    buf.resize(RecordLength);
    for (size_t r = 0; r < n; ++r) {
      in.read(buf.data(), std::streamsize(RecordLength));
      if (r % 3 != 2) out.write(buf.data(), std::streamsize(RecordLength));
    }
    out.put(char(26));
  }
  Measure(n, dir,
          {"a third packed away, old indexes",
           1,
           {"outside the table", "holds a key that record", "more problems like:"}});

  fs::copy_file(sound, dbf, fs::copy_options::overwrite_existing);
  fs::resize_file(dbf, sparseBytes);
  const std::string grown =
      "the table grown to " + std::to_string(sparseBytes >> 20) + " MiB sparse";
  Measure(n, dir,
          {grown.c_str(),
           1,
           {"differs from the " + std::to_string((sparseBytes - head) / RecordLength) +
                " records in the file",
            "which is not a date", "have no node"}});

  // A sound log whose tavo.ind is one chain of left links (appends in
  // falling number order): a tree as deep as the log is long.
  const fs::path chain = dir / "chain";
  fs::create_directory(chain);
  // Record r (from 1) holds the number 1,000,000 - r, six digits.
  auto chainKey = [](size_t r) {
    std::string d = std::to_string(1000000 - r);
    return std::string(6 - d.size(), '0') + d;
  };
  {
    std::ifstream in(sound, std::ios::binary);
    std::ofstream out(chain / "TAVO.DBF", std::ios::binary | std::ios::trunc);
    std::string buf(head, '\0');
    in.read(buf.data(), std::streamsize(head));
    out.write(buf.data(), std::streamsize(head));
    buf.resize(RecordLength);
    for (size_t r = 1; r <= n; ++r) {
      in.read(buf.data(), std::streamsize(RecordLength));
      buf.replace(34, 6, chainKey(r)); // NUMBER at 34
      out.write(buf.data(), std::streamsize(RecordLength));
    }
    out.put(char(26));
  }
  fs::copy_file(dir / "TAVO.DBT", chain / "TAVO.DBT");
  if (Spawn({TAVO_LOG, "--dir", chain.string(), "reindex"}, dir / "reindex.out").status != 0)
    benchopt::Fail("tavo-log reindex of the chained log");
  {
    std::ofstream ind(chain / "tavo.ind", std::ios::binary | std::ios::trunc);
    uint8_t node[27] = {};
    ndx::SetWord(node + ndx::HVersion, ndx::IndexVersion);
    ndx::SetLong(node + ndx::HFirst, int32_t(n));
    ndx::SetLong(node + ndx::HLast, 1);
    node[ndx::HKeyLen] = 6;
    ndx::SetLong(node + ndx::HCount, int32_t(n));
    ind.write(reinterpret_cast<const char*>(node), sizeof node);
    for (int32_t r = 1; r <= int32_t(n); ++r) {
      std::memset(node, 0, sizeof node);
      ndx::SetLong(node + ndx::NRec, r);
      ndx::SetLong(node + ndx::NSelf, r);
      ndx::SetLong(node + ndx::NLeft, r < int32_t(n) ? r + 1 : 0);
      ndx::SetLong(node + ndx::NParent, r - 1);
      node[ndx::NKeyLen] = 6;
      std::memcpy(node + ndx::NKey, chainKey(size_t(r)).data(), 6);
      ind.write(reinterpret_cast<const char*>(node), sizeof node);
    }
  }
  Measure(n, chain, {"tavo.ind one chain of left links", 0, {}});
  fs::remove_all(dir);
}

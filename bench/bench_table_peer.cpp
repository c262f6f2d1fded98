// The table engine side by side with a peer dBASE library (shapelib's DBF
// functions) on the same workload, in one run, alternating, medians of 3:
// appending the log's records and closing, and a walk that reads every field
// of every record. For the record, and ours only: building both indexes,
// FIND, and appends with both indexes open.
//
//   bench_table_peer [--quick]    --quick: 20,000 records only
//
// Ratio = peer time / our time (above 1: we are faster).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <random>
#include <shapefil.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "bench_options.h"
#include "errors/errors.h"
#include "index/index.h"
#include "log/layout.h"
#include "platform/backend.h"
#include "platform/heap.h"
#include "table/create.h"
#include "table/table.h"

namespace fs = std::filesystem;

namespace {

// Times the same made-up log records through this table engine and through shapelib, then times
// the engine's indexes alone. For each size, main builds the contacts once, alternates the append
// and walk functions of both sides, compares sample records of the two files, and goes on to
// listing, index building, FIND and indexed appends. This one buffer is handed to every
// table::Use: appends fill it, walks read the loaded record from it, and the index key functions
// take their keys from it.
logbook::LogBuffer Rec;

// One record's values in neutral form. The date is YYYYMMDD, which the peer stores as it is and
// DateText converts for our engine.
struct Contact {
  std::string date, time, call, freq, mode, number, name, qth;
  bool subd;
};

// Depends on i alone, so both engines get the same data and later code can continue the sequence.
// The product wraps at 32 bits on purpose of scattering neighbouring values: i = 1 gives
// 2654435761 and the callsign W1IAQ.
Contact ContactFor(uint32_t i) {
  static const char* prefixes[] = {"K", "W", "DL", "G", "VE", "JA", "ON", "PA"};
  uint32_t v = i * 2654435761u;
  char d[9];
  // Eight digits and the terminator fill d exactly. For i = 20 the text is 20130921.
  std::snprintf(d, sizeof d, "20%02u%02u%02u", 10 + i % 17, 1 + i % 12, 1 + i % 28);
  std::string call = prefixes[v % 8] + std::to_string(v % 10) + char('A' + (v / 10) % 26) +
                     char('A' + (v / 260) % 26) + char('A' + (v / 6760) % 26);
  // The record number has six digits, 100000 to 999999. That is 900,000 possible values, so a
  // million-record table must hold duplicates.
  return {d,
          "12:34",
          call,
          "28.400",
          i % 3 ? "SSB" : "CW",
          std::to_string(100000 + (i * 7919u) % 900000),
          "OPERATOR",
          "SOMEWHERE",
          i % 5 == 0};
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Takes its own copy, so the caller's order survives the sort. The list must not be empty; with an
// even count the upper of the two middle values is returned.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Start turns HaltOnError off, so engine errors are looked for here, through ErrorCode, and end
// the run with status 1.
void Check(const char* what) {
  if (errors::ErrorCode != 0) {
    std::fprintf(stderr, "%s: error %u: %s\n", what, unsigned(errors::ErrorCode),
                 errors::ErrorMessage.c_str());
    std::exit(1);
  }
}

void Fail(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  std::exit(1);
}

// Pads with blanks or cuts to exactly n characters, then raises ASCII letters only: "dl1" with n =
// 6 becomes "DL1" and three blanks.
std::string Up(std::string s, size_t n) {
  s.resize(n, ' ');
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return s;
}
// Reads whatever record Rec holds at the moment. Keys to search for must go through Up with the
// same width, or they would not equal these.
std::string NumberKey() { return Up(Rec.number.str(), 6); }
std::string CallKey() { return Up(Rec.call.str(), 11); }

// The engine's date text of a stored date, as Rec.date.set takes it.
std::string DateText(const std::string& yyyymmdd) {
  // 20130921 becomes 09/21/13; the century is dropped.
  return yyyymmdd.substr(4, 2) + "/" + yyyymmdd.substr(6, 2) + "/" + yyyymmdd.substr(2, 2);
}

// --- ours -----------------------------------------------------------------

double OursAppend(const std::string& path, const std::vector<Contact>& cs) {
  // Leftovers of the previous run go before the clock starts. Creating and closing the table are
  // timed, as they are in PeerAppend.
  fs::remove(path);
  fs::remove(table::PathWithoutExtension(path) + ".DBT");
  auto t0 = std::chrono::steady_clock::now();
  table::CreateDbf(path, logbook::LogFields(), false);
  table::Use(path, &Rec, sizeof Rec);
  Check("Use");
  for (const Contact& c : cs) {
    // The info field is never set here, so clearing is what keeps it blank and stops values
    // carrying over from the previous record.
    table::ClearRecord();
    Rec.date.set(DateText(c.date));
    Rec.time.set(c.time);
    Rec.call.set(c.call);
    Rec.freq.set(c.freq);
    Rec.mode.set(c.mode);
    Rec.number.set(c.number);
    Rec.subd.set(c.subd);
    Rec.name.set(c.name);
    Rec.qth.set(c.qth);
    table::Append();
  }
  table::CloseDatabases();
  double s = Seconds(t0);
  Check("Append");
  return s;
}

// Every field of every record: the record buffer holds them all once the
// record is loaded; the walk touches each one.
double OursWalk(const std::string& path, size_t n, uint64_t& sum) {
  auto t0 = std::chrono::steady_clock::now();
  table::Use(path, &Rec, sizeof Rec);
  Check("Use");
  size_t seen = 0;
  sum = 0;
  for (table::GoTop(); !table::dEOF(); table::Skip(1)) {
    // Gives every field read a result that leaves the function. The total is not comparable with
    // PeerWalk's, which adds text lengths and first characters of all fields.
    sum += Rec.date.len + Rec.time.len + Rec.call.len + Rec.freq.len + Rec.mode.len +
           Rec.number.len + uint64_t(Rec.info.get()) + Rec.subd.value + Rec.name.len + Rec.qth.len;
    sum += uint8_t(Rec.date.text[0]) + uint8_t(Rec.call.text[0]) + uint8_t(Rec.qth.text[0]);
    ++seen;
  }
  table::CloseDatabases();
  double s = Seconds(t0);
  Check("walk");
  if (seen != n) Fail("our walk missed records");
  return s;
}

// --- the peer -------------------------------------------------------------

double PeerAppend(const std::string& path, const std::vector<Contact>& cs) {
  fs::remove(path);
  auto t0 = std::chrono::steady_clock::now();
  DBFHandle h = DBFCreate(path.c_str());
  if (!h) Fail("peer: create failed");
  // Taking the fields from LogFields gives both files the same layout. The column numbers 0 to 9
  // below rely on that list's order.
  for (const auto& f : logbook::LogFields())
    if (DBFAddNativeFieldType(h, f.name.c_str(), f.type, f.length, f.decimals) < 0)
      Fail("peer: field refused");
  int i = 0;
  for (const Contact& c : cs) {
    DBFWriteAttributeDirectly(h, i, 0, const_cast<char*>(c.date.c_str())); // YYYYMMDD as stored
    DBFWriteStringAttribute(h, i, 1, c.time.c_str());
    DBFWriteStringAttribute(h, i, 2, c.call.c_str());
    DBFWriteStringAttribute(h, i, 3, c.freq.c_str());
    DBFWriteStringAttribute(h, i, 4, c.mode.c_str());
    DBFWriteStringAttribute(h, i, 5, c.number.c_str());
    // Column 6 is the info field, which OursAppend leaves cleared.
    DBFWriteStringAttribute(h, i, 6, "");
    DBFWriteStringAttribute(h, i, 7, c.subd ? "T" : "F");
    DBFWriteStringAttribute(h, i, 8, c.name.c_str());
    DBFWriteStringAttribute(h, i, 9, c.qth.c_str());
    ++i;
  }
  DBFClose(h);
  return Seconds(t0);
}

double PeerWalk(const std::string& path, size_t n, uint64_t& sum) {
  auto t0 = std::chrono::steady_clock::now();
  DBFHandle h = DBFOpen(path.c_str(), "rb");
  if (!h) Fail("peer: open failed");
  const int records = DBFGetRecordCount(h), fields = DBFGetFieldCount(h);
  sum = 0;
  for (int r = 0; r < records; ++r)
    for (int f = 0; f < fields; ++f) {
      // The returned text sits in the library's own buffer, which a later read may reuse, so it is
      // consumed at once.
      const char* s = DBFReadStringAttribute(h, r, f);
      sum += std::strlen(s) + uint8_t(s[0]);
    }
  DBFClose(h);
  double s = Seconds(t0);
  if (size_t(records) != n) Fail("peer: the walk missed records");
  return s;
}

void Start() {
  platform::StartHeadless();
  platform::HeapInit(size_t(8192) << 10);
  errors::HaltOnError = false;
  table::ClearSlots();
  table::InitTable();
  table::CurrentArea = 1;
  ndx::InitIndex();
}

// The table sizes of the run.
std::vector<size_t> Sizes(int argc, char** argv) {
  // Parse has to run before Quick is read.
  benchopt::Parse(argc, argv, "[--quick]");
  if (benchopt::Quick) return {20000};
  return {100000, 1000000};
}

// A FIND's result as the user sees it: found, on a record holding the key.
bool FoundOn(const std::string& key) {
  // Compares the key of the loaded record, not its position, because several records can share a
  // number in the largest table.
  return ndx::Found && !table::dEOF() && table::RecNo() >= 1 && NumberKey() == key;
}

// `tavo-log list` beside dbview (Debian's dBASE III viewer: -b one line per
// record, -t blanks trimmed) on the table at `dbf`, both to /dev/null,
// alternating, medians of 3; with each one's peak resident size. Checked
// once: both print one line for each record. Without dbview the case says so.
void ListBesidePeer(const fs::path& dbf, size_t n) {
  // The tool is located from this program's own path, since main has already changed the current
  // folder.
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  const std::string tool = self.substr(0, self.rfind('/')) + "/../src/logtool/tavo-log";
  const std::string dbview = "/usr/bin/dbview";
  if (::access(dbview.c_str(), X_OK) != 0 || ::access("/usr/bin/time", X_OK) != 0) {
    std::printf("%-9zu %-30s (dbview or GNU time is not installed: no peer)\n", n, "tavo-log list");
    return;
  }
  const std::string dir = dbf.parent_path().string();
  struct Run {
    double s;
    long kib;
  };
  // Each one runs under GNU time, whose own child it is: its peak resident
  // size is then its own, not this program's at the fork.
  const std::string rss = dir + "/list.rss";
  auto run = [&rss](std::vector<std::string> argv, const char* out) {
    // GNU time writes the peak size in KiB to the rss file and passes on the command's exit
    // status, so the status check below covers the tool itself.
    argv.insert(argv.begin(), {"/usr/bin/time", "-f", "%M", "-o", rss});
    // These pointers lead into argv's strings, so argv must stay unchanged from here to execv,
    // which also needs the closing null.
    std::vector<char*> a;
    for (std::string& x : argv) a.push_back(x.data());
    a.push_back(nullptr);
    auto t0 = std::chrono::steady_clock::now();
    pid_t pid = ::fork();
    if (pid == 0) {
      int fd = ::open(out, O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (fd >= 0) ::dup2(fd, 1);
      ::execv(a[0], a.data());
      // Reached only when execv fails. _exit avoids flushing the output buffers copied from the
      // parent, and the parent treats 127 as a failed run.
      _exit(127);
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
      Fail("a list run failed");
    double s = Seconds(t0);
    long kib = -1;
    std::ifstream(rss) >> kib;
    return Run{s, kib};
  };
  auto lines = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    size_t count = 0;
    char buf[65536];
    // The last, short block makes read fail but still leaves a count. A 70,000-byte file gives
    // 65,536, then 4,464 through the gcount test, then 0, which ends the loop.
    while (in.read(buf, sizeof buf) || in.gcount() > 0)
      count += size_t(std::count(buf, buf + in.gcount(), '\n'));
    return count;
  };
  const std::string ours = dir + "/list.ours", peer = dir + "/list.peer";
  run({tool, "--dir", dir, "list"}, ours.c_str());
  run({dbview, "-b", "-t", dbf.string()}, peer.c_str());
  if (lines(ours) != n) Fail("tavo-log list did not print a line per record");
  // The peer may print extra lines, so only a shortfall counts as failure; our own list must match
  // exactly.
  if (lines(peer) < n) Fail("dbview did not print a line per record");
  fs::remove(ours);
  fs::remove(peer);
  std::vector<double> os, ps, om, pm;
  for (int i = 0; i < 3; ++i) {
    // Timed runs write to /dev/null, which keeps the cost of writing a file out of the figures.
    Run o = run({tool, "--dir", dir, "list"}, "/dev/null");
    Run p = run({dbview, "-b", "-t", dbf.string()}, "/dev/null");
    os.push_back(o.s), om.push_back(double(o.kib) / 1024);
    ps.push_back(p.s), pm.push_back(double(p.kib) / 1024);
  }
  std::printf("%-9zu %-30s %10.3f %10.3f %7.2f  (peak RSS %.1f MB, dbview %.1f MB)\n", n,
              "tavo-log list beside dbview", Median(os), Median(ps), Median(ps) / Median(os),
              Median(om), Median(pm));
}
} // namespace

int main(int argc, char** argv) {
  const std::vector<size_t> sizes = Sizes(argc, argv);
  std::random_device rd;
  fs::path dir = fs::temp_directory_path() / ("tavo-bench-peer-" + std::to_string(rd()));
  fs::create_directories(dir);
  fs::current_path(dir);
  Start();
  std::printf("Side by side with shapelib's DBF functions; medians of 3, alternating.\n");
  std::printf("%-9s %-30s %10s %10s %7s\n", "records", "measure", "Tavo (s)", "peer (s)", "ratio");
  for (size_t n : sizes) {
    std::vector<Contact> cs;
    cs.reserve(n);
    // Built before any timer starts, so neither side's append time includes making the data.
    for (size_t i = 0; i < n; ++i) cs.push_back(ContactFor(uint32_t(i)));
    const std::string ours = (dir / "TAVO.DBF").string(), peer = (dir / "peer.dbf").string();

    std::vector<double> oa, pa, ow, pw;
    uint64_t osum = 0, psum = 0;
    // Alternating within each round spreads any drift in machine load over both sides. Each walk
    // reads the file its own append has just written.
    for (int run = 0; run < 3; ++run) {
      oa.push_back(OursAppend(ours, cs));
      pa.push_back(PeerAppend(peer, cs));
      ow.push_back(OursWalk(ours, n, osum));
      pw.push_back(PeerWalk(peer, n, psum));
    }
    // The work done: the two files hold the same records byte for byte past
    // their headers (the engines write the same layout).
    {
      std::FILE* a = std::fopen(ours.c_str(), "rb");
      std::FILE* b = std::fopen(peer.c_str(), "rb");
      if (!a || !b) Fail("a table file is missing");
      std::vector<char> ba(76), bb(76);
      // Checks ten evenly spaced records: with n = 20,000, records 0, 2000 and so on to 18000. A
      // size below 10 would make the step zero and never end.
      for (size_t r = 0; r < n; r += n / 10) {
        // The header is 32 bytes, 32 for each of the ten fields and one end byte, 353 in all.
        // Record 2000 therefore starts at 353 + 152000 = 152353.
        std::fseek(a, long(32 + 32 * 10 + 1 + r * 76), SEEK_SET);
        std::fseek(b, long(32 + 32 * 10 + 1 + r * 76), SEEK_SET);
        if (std::fread(ba.data(), 1, 76, a) != 76 || std::fread(bb.data(), 1, 76, b) != 76 ||
            ba != bb) {
          std::fprintf(stderr, "record %zu:\n[%.76s]\n[%.76s]\n", r, ba.data(), bb.data());
          Fail("the two files differ: not the same workload");
        }
      }
      std::fclose(a);
      std::fclose(b);
    }
    auto row = [&](const char* what, const std::vector<double>& o, const std::vector<double>& p) {
      std::printf("%-9zu %-30s %10.3f %10.3f %7.2f\n", n, what, Median(o), Median(p),
                  Median(p) / Median(o));
    };
    row("append and close", oa, pa);
    row("walk reading every field", ow, pw);
    ListBesidePeer(ours, n);

    // Ours only: the log's two indexes, FIND, and indexed appends.
    table::Use(ours, &Rec, sizeof Rec);
    Check("Use");
    std::vector<double> bn, bc;
    for (int run = 0; run < 3; ++run) {
      auto t0 = std::chrono::steady_clock::now();
      // The table opened above stays open for all the builds, so the key functions find each
      // record in Rec.
      ndx::MakeIndex(NumberKey, (dir / "tavo.ind").string());
      bn.push_back(Seconds(t0));
      t0 = std::chrono::steady_clock::now();
      ndx::MakeIndex(CallKey, (dir / "tavc.ind").string());
      bc.push_back(Seconds(t0));
      Check("MakeIndex");
    }
    std::printf("%-9zu %-30s %10.3f\n", n, "build the number index", Median(bn));
    std::printf("%-9zu %-30s %10.3f\n", n, "build the callsign index", Median(bc));
    // Each index is opened with the key function it was built with. Order 1, the number index, is
    // the one FIND uses below.
    ndx::Set_Index_To((dir / "tavo.ind").string() + " NOCACHE", 1, NumberKey);
    ndx::Set_Index_To((dir / "tavc.ind").string() + " NOCACHE", 2, CallKey);
    ndx::SET_ORDER_TO(1);
    Check("Set_Index_To");
    // A fixed seed picks the same sequence of keys on every run.
    std::mt19937 rng(5);
    std::vector<double> us;
    for (int i = 0; i < 10000; ++i) {
      // Drawn from stored numbers and made outside the timer, so every FIND has a match and only
      // the lookup is measured.
      const std::string key = Up(cs[rng() % n].number, 6);
      auto t0 = std::chrono::steady_clock::now();
      ndx::FIND(key);
      us.push_back(Seconds(t0) * 1e6);
      if (!FoundOn(key)) Fail("FIND did not land on a record holding a stored key");
    }
    std::printf("%-9zu %-30s %10.2f us\n", n, "FIND, median of 10,000", Median(us));
    std::printf("check: every FIND landed on a record holding its key ok\n");
    const size_t extra = 10000;
    auto t0 = std::chrono::steady_clock::now();
    for (size_t i = 0; i < extra; ++i) {
      // Continues the sequence where the table's own contacts stopped. Unlike in OursAppend,
      // making the contact falls inside the timer.
      const Contact c = ContactFor(uint32_t(n + i));
      table::ClearRecord();
      Rec.date.set(DateText(c.date));
      Rec.call.set(c.call);
      Rec.number.set(c.number);
      table::Append();
    }
    double s = Seconds(t0);
    Check("Append");
    if (size_t(table::RecCount()) != n + extra) Fail("indexed appends lost records");
    // Walks the table under each index in turn; with n = 20,000 both walks must count 30,000
    // records, old and new.
    for (int order : {1, 2}) {
      ndx::SET_ORDER_TO(order);
      size_t seen = 0;
      for (table::GoTop(); !table::dEOF(); table::Skip(1)) ++seen;
      if (seen != n + extra) Fail("an index does not hold every appended record");
    }
    std::printf("check: the table and both indexes hold every record ok\n");
    std::printf("%-9zu %-30s %10.3f (%.0f appends/s)\n", n, "10,000 appends, both indexes", s,
                double(extra) / s);
    // The table is closed before its index files are removed, and the next size starts with none
    // open.
    table::CloseDatabases();
    fs::remove(dir / "tavo.ind");
    fs::remove(dir / "tavc.ind");
  }
  // Steps out of the temporary folder before deleting it, as it is still the current one.
  fs::current_path(dir.parent_path());
  fs::remove_all(dir);
}

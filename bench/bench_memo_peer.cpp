// The memo store on the log: 10,000 contacts appended with a memo each (the
// memo written, then the record that refers to it), and every memo read back;
// the reads side by side with an independent reader (dbfread, in Python)
// reading the same memos from the same files. Medians of 3, alternating.
//
//   bench_memo_peer [--quick]    --quick: one run each
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench_options.h"
#include "editor/editor.h"
#include "errors/errors.h"
#include "log/layout.h"
#include "memo/memo.h"
#include "platform/backend.h"
#include "platform/heap.h"
#include "screen/colors.h"
#include "table/create.h"
#include "table/table.h"

namespace fs = std::filesystem;

namespace {

// Each of these contacts is one note, one record and one memo, and ReadLog fails if its scan ends
// on another number of records.
constexpr int Contacts = 10000;
// The one record buffer both passes hand to table::Use: WriteLog fills its fields before each
// Append, and ReadLog takes the memo reference from it after each move.
logbook::LogBuffer Rec;

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Takes a copy, so sorting leaves the caller's order alone. The list must not be empty; three
// values give the second smallest, a single one itself.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void Fail(const std::string& what) {
  std::fprintf(stderr, "%s (error %u: %s)\n", what.c_str(), unsigned(errors::ErrorCode),
               errors::ErrorMessage.c_str());
  std::exit(1);
}

// Three lines of notes; every fifth memo is longer than a block.
std::vector<std::string> Note(int i) {
  std::vector<std::string> lines = {"Worked on 28.455 MHz SSB, report 59, contact " +
                                        std::to_string(i),
                                    "Operator Kim, QTH Lyon, good signal with some QSB"};
  // Contact 0 gets lines of 254 n's and 254 m's, four lines in all; contact 1 gets 40 n's and has
  // three. Over 10,000 contacts that makes 30,000 + 2,000 = 32,000 lines.
  lines.push_back(std::string(i % 5 == 0 ? 254 : 40, 'n'));
  if (i % 5 == 0) lines.push_back(std::string(254, 'm'));
  return lines;
}

double WriteLog(const std::string& dir, const std::vector<std::vector<std::string>>& notes) {
  // An earlier run may have left the table open, so it is closed before its files are deleted and
  // made anew. On the first run there is nothing to delete, which fs::remove accepts.
  table::CloseDatabases();
  for (const char* f : {"TAVO.DBF", "TAVO.DBT"}) fs::remove(dir + "/" + f);
  table::CreateDbf(dir + "/TAVO.DBF", logbook::LogFields(), true);
  memo::CreateMemoFile(dir + "/TAVO");
  auto t0 = std::chrono::steady_clock::now();
  table::Use(dir + "/TAVO.DBF", &Rec, sizeof Rec);
  for (int i = 0; i < Contacts; ++i) {
    // The editor's line table is the memo's source, so it is refilled for each contact, inside the
    // timed part. StoreLine numbers lines from 1, hence l + 1.
    editor::ClearLines();
    for (size_t l = 0; l < notes[size_t(i)].size(); ++l)
      editor::StoreLine(int(l + 1), notes[size_t(i)][l]);
    table::ClearRecord();
    Rec.date.set("12/20/26");
    Rec.time.set("12:34");
    Rec.call.set("DL" + std::to_string(i));
    Rec.number.set(std::to_string(i + 1));
    Rec.info.set(memo::WriteMemo());
    table::Append();
  }
  // Closing comes before the clock is read, so its cost counts as writing.
  table::CloseDatabases();
  double s = Seconds(t0);
  if (errors::ErrorCode != 0) Fail("writing the log");
  return s;
}

// The index i counts records and also picks the expected note, so the scan has to meet the records
// in the order they were appended.
double ReadLog(const std::string& dir, const std::vector<std::vector<std::string>>& notes) {
  auto t0 = std::chrono::steady_clock::now();
  table::Use(dir + "/TAVO.DBF", &Rec, sizeof Rec);
  long lines = 0;
  int i = 0;
  bool same = true;
  for (table::GoTop(); !table::dEOF(); table::Skip(1), ++i) {
    memo::ReadMemo(Rec.info.get());
    lines += editor::LineCount;
    // Compares only the first line of 11 memos (0, 997, ... 9970) to keep the check cheap within
    // the timed loop; the line total covers the others.
    if (i % 997 == 0) same = same && editor::EditorLines[0] == notes[size_t(i)][0];
  }
  table::CloseDatabases();
  double s = Seconds(t0);
  long want = 0;
  for (auto& n : notes) want += long(n.size());
  if (errors::ErrorCode != 0 || i != Contacts || lines != want || !same) Fail("reading the memos");
  return s;
}

// dbfread reads every record with its memo; the script times itself and
// prints the seconds and the count of memo lines it saw.
double PeerRead(const std::string& dir, long& lines) {
  const std::string script = dir + "/peer.py", out = dir + "/peer.out";
  // The temporary stream closes at the end of this statement, so the script is complete before
  // Python starts. Its clock starts after the imports, leaving interpreter start-up out.
  std::ofstream(script) << "import sys, time, dbfread\n"
                           "t0 = time.perf_counter()\n"
                           "n = 0\n"
                           "for rec in dbfread.DBF(sys.argv[1], encoding='cp437'):\n"
                           "    n += len(rec['INFO'].splitlines())\n"
                           "print(time.perf_counter() - t0, n)\n";
  std::string cmd = "/usr/bin/python3 '" + script + "' '" + dir + "/TAVO.DBF' >'" + out + "'";
  if (std::system(cmd.c_str()) != 0) Fail("dbfread did not run");
  double s = 0;
  // If the output cannot be parsed, lines ends up 0 and the comparison in main fails the run.
  std::ifstream(out) >> s >> lines;
  return s;
}

} // namespace

int main(int argc, char** argv) {
  benchopt::Parse(argc, argv, "[--quick]");
  const bool quick = benchopt::Quick;
  platform::StartHeadless();
  platform::HeapInit(size_t(8192) << 10);
  errors::HaltOnError = false;
  screen::InitScreen();
  table::InitTable();
  editor::InitEditor();
  memo::InitMemo();
  if (!editor::PrepareLines()) Fail("no line table");
  std::random_device rd;
  const fs::path dir = fs::temp_directory_path() / ("tavo-bench-memo-" + std::to_string(rd()));
  fs::create_directories(dir);
  // Built once, ahead of all runs, so making the strings is never timed and every pass is held to
  // the same text.
  std::vector<std::vector<std::string>> notes;
  long want = 0;
  for (int i = 0; i < Contacts; ++i) {
    notes.push_back(Note(i));
    want += long(notes.back().size());
  }
  std::vector<double> w, r, p;
  // The order within a run matters: both readers need the files WriteLog has just written and
  // closed.
  for (int run = 0; run < (quick ? 1 : 3); ++run) {
    w.push_back(WriteLog(dir.string(), notes));
    r.push_back(ReadLog(dir.string(), notes));
    long lines = 0;
    p.push_back(PeerRead(dir.string(), lines));
    if (lines != want) Fail("dbfread saw " + std::to_string(lines) + " memo lines");
  }
  std::printf("check: every memo read back by us and by dbfread ok\n");
  std::printf("%d contacts with memos; medians of %zu\n", Contacts, w.size());
  std::printf("%-36s %9.3f s\n", "write (memo, then its record)", Median(w));
  // The ratio is dbfread's time over ours, so above 1 means we are faster: 0.6 s against 0.2 s
  // prints 3.00.
  std::printf("%-36s %9.3f s   dbfread %.3f s   ratio %.2f\n", "read every record and its memo",
              Median(r), Median(p), Median(p) / Median(r));
  fs::remove_all(dir);
}

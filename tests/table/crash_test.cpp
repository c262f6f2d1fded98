// Kill -9 at random moments of appends, replaces, deletes and packs on an
// indexed log, hundreds of times. After each kill the log is opened as the
// program opens it (an index marked as being changed, or whose count is not
// the table's, is rebuilt from the table) and must then hold exactly the
// operations that had returned, plus at most the one in flight; both
// indexes must be sound and walk every record, never a short walk.
#include "table_fixture.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>

#include "helpers/crash_ops.h"
#include "index/index.h"
#include "index/index_check.h"

using namespace tabletest;

namespace {

class CrashTest : public TableTest {
protected:
  LogBuffer rec;
  void SetUp() override {
    TableTest::SetUp();
    ndx::InitIndex();
  }
  // Closes the table first, while the rec it was opened with still exists.
  void TearDown() override {
    table::CloseDatabases();
    TableTest::TearDown();
  }
  std::string Upper(std::string s) {
    for (char& c : s)
      if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return s;
  }
  // The key is built from rec when the maker is called, not when it is created, so the table must
  // already stand on the wanted record. The maker holds this and must not outlive the fixture.
  ndx::KeyMaker NumberKey() {
    return [this] { return Upper(rec.number.str()); };
  }
  ndx::KeyMaker CallKey() {
    return [this] { return Upper(rec.call.str()); };
  }

  // Element r - 1 is record r, and deleted records are kept with their flag, since they still take
  // up a record number. Moves the table to its last record.
  crash::Model ReadModel() {
    crash::Model m;
    for (int32_t r = 1; r <= table::RecCount(); ++r) {
      table::GotoRecord(r);
      m.push_back({rec.deleted.get(), rec.call.str(), rec.number.str()});
    }
    return m;
  }

  // Walks the controlling order: every record once, keys never going back.
  void WalkIsWhole(const ndx::KeyMaker& key, const std::string& label) {
    std::set<int32_t> seen;
    std::string previous;
    int32_t steps = 0;
    // The limit on steps ends the walk even if a damaged index runs in a circle. With 3 records a
    // fourth visit is still made, and it fails the check for repeats.
    for (table::GoTop(); errors::ErrorCode == 0 && !table::dEOF() && steps <= table::RecCount();
         table::Skip(1), ++steps) {
      std::string k = key();
      // Equal keys are allowed, and the empty start value sorts before any key.
      EXPECT_LE(previous, k) << label << " at record " << table::RecNo();
      previous = k;
      EXPECT_TRUE(seen.insert(table::RecNo()).second) << label << " visits twice";
    }
    EXPECT_EQ(errors::ErrorCode, 0) << label << ": " << errors::ErrorMessage;
    EXPECT_EQ(int32_t(seen.size()), table::RecCount()) << label << " walk is short";
  }
};

TEST_F(CrashTest, EveryKillLeavesASoundLogWithEveryReturnedOperation) {
  const int runs = 300;
  const std::string d = dir.string();
  const std::string dbf = Path("TAVO.DBF");
  const std::string reader = std::string(TAVO_SOURCE_DIR) + "/tests/table/dbf_crosscheck.py";
  std::mt19937 master(20261220);
  crash::Model before; // the log as the previous check left it
  int killed = 0, exitedEarly = 0, inFlightSeen = 0, inFlightNotSeen = 0, rebuilt = 0,
      readerChecks = 0;
  std::map<std::string, int> killedIn;
  // Runs aim in turn at start-up, an append, a replace, a delete and a
  // pack: the first operation of that kind after a random number of others.
  // Every other run the child dies just before a random one of the calls
  // that change its files (as many as that kind has made at most so far);
  // the others die at a random moment within the mean time of the kind.
  // Times and calls are learnt from the children's reports (first guesses
  // until then): the kill moments follow this build's speed.
  double startUs = 20000, kindUs[crash::KindCount] = {100, 100, 100, 5000};
  double startSum = 0, kindSum[crash::KindCount] = {};
  long startN = 0, kindN[crash::KindCount] = {}, kindCalls[crash::KindCount] = {4, 4, 4, 8};
  for (int run = 0; run < runs && !HasFailure(); ++run) {
    const uint32_t seed = master();
    const long offset = long(master() % 200);
    const double moment = double(master() % 10000) / 10000.0 * 0.9;
    const int target = run % (crash::KindCount + 1) - 1; // -1: start-up
    long killOp = 0, killUs = long(moment * startUs), killCall = 0;
    if (target >= 0) {
      std::mt19937 g(seed);
      crash::Model m = before;
      for (long i = 1; i <= 5000 && killOp == 0; ++i) {
        crash::Op op = crash::NextOp(g, m);
        if (i > offset && op.kind == target) {
          killOp = i;
          killUs = long(moment * kindUs[op.kind]);
          if (run / (crash::KindCount + 1) % 2 == 0)
            killCall = 1 + long(master() % uint32_t(kindCalls[op.kind]));
        }
        crash::Apply(m, op);
      }
      if (killOp == 0) killOp = offset + 1;
    }
    // Every run has files of its own, created empty before the child starts.
    const std::string tag = std::to_string(run);
    const std::filesystem::path progress = dir / ("progress-" + tag),
                                childErr = dir / ("child-" + tag + ".err"),
                                statusFile = dir / ("status-" + tag),
                                marker = dir / ("start-" + tag);
    WriteFile(marker, "");
    WriteFile(progress, "");
    WriteFile(childErr, "");
    auto q = [](const std::filesystem::path& p) { return "'" + p.string() + "'"; };
    // The child kills itself; the time-out only bounds a child that hangs.
    const std::string script = "timeout -s KILL 600 '" + std::string(TABLE_CRASH_CHILD) + "' '" +
                               d + "' " + std::to_string(seed) + " " + std::to_string(killOp) +
                               " " + std::to_string(killUs) + " " + std::to_string(killCall) +
                               " >> " + q(progress) + " 2>> " + q(childErr) + "; echo $? > " +
                               q(statusFile) + "\n";
    WriteFile(dir / "run.sh", script);
    // A child killed before its shell opened the progress file must not be
    // read as having done what the previous child did.
    std::filesystem::remove(dir / "progress");
    ASSERT_EQ(std::system(("sh '" + d + "/run.sh' 2>/dev/null").c_str()), 0);
    ASSERT_GE(std::filesystem::last_write_time(progress), std::filesystem::last_write_time(marker))
        << "run " << run << ": the progress file is older than the run";
    int status = std::atoi(ReadFile(statusFile).c_str());
    if (status == 137) {
      ++killed;
    } else {
      ++exitedEarly;
      ADD_FAILURE() << "run " << run << ": the child ended with " << status << ": "
                    << ReadFile(progress) << ReadFile(childErr);
      break;
    }
    // The operations that returned, and the one in flight.
    std::istringstream lines(ReadFile(progress));
    std::string line;
    long done = 0;
    bool ready = false;
    while (std::getline(lines, line)) {
      if (lines.eof() || line.empty()) continue;
      std::istringstream fields(line);
      if (line.rfind("ready ", 0) == 0) {
        std::string word;
        long us = 0;
        fields >> word >> us;
        ready = true;
        startSum += double(us);
        startUs = startSum / double(++startN);
      } else {
        int kind = 0;
        long us = 0, calls = 0;
        fields >> done >> kind >> us >> calls;
        ASSERT_TRUE(kind >= 0 && kind < crash::KindCount) << line;
        kindCalls[kind] = std::max(kindCalls[kind], calls);
        kindSum[kind] += double(us);
        kindUs[kind] = std::max(1.0, kindSum[kind] / double(++kindN[kind]));
      }
    }
    std::mt19937 g(seed);
    crash::Model expected = before;
    crash::Op op;
    for (long i = 0; i <= done; ++i) {
      if (before.empty() && i == 0 && !std::filesystem::exists(dbf)) break;
      op = crash::NextOp(g, expected);
      if (i < done) crash::Apply(expected, op);
    }
    crash::Model withInFlight = expected;
    if (ready) crash::Apply(withInFlight, op);
    bool started = std::filesystem::exists(dbf);
    killedIn[ready ? crash::KindName(op.kind) : "start-up"]++;
    for (const auto& p : {progress, childErr, statusFile, marker}) std::filesystem::remove(p);
    if (!started) continue;

    // Independent readers trust the header: they see one of the two states.
    if (run % 25 == 0) {
      ++readerChecks;
      std::string seen = d + "/seen.txt";
      ASSERT_EQ(std::system(("/usr/bin/python3 '" + reader + "' read '" + dbf + "' '" + seen +
                             "' 2>'" + d + "/py.err'")
                                .c_str()),
                0)
          << ReadFile(dir / "py.err");
      std::istringstream in(ReadFile(seen));
      while (std::getline(in, line))
        if (line.rfind("count ", 0) == 0) {
          size_t n = size_t(std::atol(line.c_str() + 6));
          EXPECT_TRUE(n == expected.size() || n == withInFlight.size())
              << "run " << run << ": a reader sees " << n << " records";
        }
    }

    // Open as the program does.
    table::Use(dbf, &rec, sizeof rec);
    ASSERT_EQ(errors::ErrorCode, 0) << errors::ErrorMessage;
    struct {
      const char* file;
      ndx::KeyMaker key;
    } orders[] = {{"tavo.ind", NumberKey()}, {"tavc.ind", CallKey()}};
    for (int o = 0; o < 2; ++o) {
      std::string path = Path(orders[o].file);
      if (!std::filesystem::exists(path) || ndx::IndexNeedsRebuild(path, table::RecCount())) {
        ++rebuilt;
        ndx::Index_On(orders[o].key, path);
        ASSERT_EQ(errors::ErrorCode, 0) << errors::ErrorMessage;
      }
      ndx::Set_Index_To(path + " NOCACHE", o + 1, orders[o].key);
      ASSERT_EQ(errors::ErrorCode, 0) << "run " << run << ": " << errors::ErrorMessage;
    }
    crash::Model found = ReadModel();
    if (found == withInFlight && !(found == expected)) {
      ++inFlightSeen;
    } else {
      ++inFlightNotSeen;
      size_t at = 0;
      while (at < found.size() && at < expected.size() && found[at] == expected[at]) ++at;
      EXPECT_TRUE(found == expected)
          << "run " << run << ", killed in " << crash::KindName(op.kind) << " after " << done
          << " operations: " << found.size() << " records, expected " << expected.size() << " or "
          << withInFlight.size() << "; first difference at record " << at + 1;
    }
    for (int o = 0; o < 2; ++o) {
      std::vector<std::string> keys;
      for (int32_t r = 1; r <= table::RecCount(); ++r) {
        table::GotoRecord(r);
        keys.push_back(orders[o].key());
      }
      auto problems = ndx::CheckIndexFile(Path(orders[o].file), o == 0 ? 6 : 11, keys);
      EXPECT_TRUE(problems.empty()) << "run " << run << ": " << problems[0];
      ndx::SET_ORDER_TO(o + 1);
      WalkIsWhole(orders[o].key, std::string(orders[o].file) + " run " + std::to_string(run));
    }
    before = found;
    table::CloseDatabases();
  }
  std::printf("crash test: %d runs, %d killed, %d ended early; in flight seen %d, not seen %d; "
              "indexes rebuilt at open %d; independent reader checks %d\n",
              killed + exitedEarly, killed, exitedEarly, inFlightSeen, inFlightNotSeen, rebuilt,
              readerChecks);
  std::printf("crash test: mean times: start-up %.0f us, append %.0f us, replace %.0f us, "
              "delete %.0f us, pack %.0f us; file-changing calls at most: append %ld, replace %ld, "
              "delete %ld, pack %ld\n",
              startUs, kindUs[crash::Append], kindUs[crash::Replace], kindUs[crash::Delete],
              kindUs[crash::Pack], kindCalls[crash::Append], kindCalls[crash::Replace],
              kindCalls[crash::Delete], kindCalls[crash::Pack]);
  std::printf("crash test: killed in:");
  for (auto& [kind, n] : killedIn) std::printf(" %s %d;", kind.c_str(), n);
  std::printf(" log at the end: %zu records\n", before.size());
  EXPECT_EQ(killed, runs);
  // Kills must land in every kind of operation, or the test proves little.
  for (int k = 0; k < crash::KindCount; ++k)
    EXPECT_GE(killedIn[crash::KindName(k)], 20) << "too few kills in " << crash::KindName(k);
}

} // namespace

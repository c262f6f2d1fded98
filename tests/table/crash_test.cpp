// Kill -9 at random moments of appends, replaces, deletes and packs on an
// indexed log, hundreds of times. After each kill the log is opened as the
// program opens it (an index marked as being changed, or whose count is not
// the table's, is rebuilt from the table) and must then hold exactly the
// operations that had returned, plus at most the one in flight; both
// indexes must be sound and walk every record, never a short walk.
#include "table_fixture.h"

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
  void TearDown() override {
    table::CloseDatabases();
    TableTest::TearDown();
  }
  std::string Upper(std::string s) {
    for (char& c : s)
      if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return s;
  }
  ndx::KeyMaker NumberKey() {
    return [this] { return Upper(rec.number.str()); };
  }
  ndx::KeyMaker CallKey() {
    return [this] { return Upper(rec.call.str()); };
  }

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
    for (table::GoTop(); errors::ErrorCode == 0 && !table::dEOF() && steps <= table::RecCount();
         table::Skip(1), ++steps) {
      std::string k = key();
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
  for (int run = 0; run < runs && !HasFailure(); ++run) {
    uint32_t seed = master();
    int delayMs = int(master() % 30) + 1;
    // The progress file is emptied first: a kill that lands before the
    // child's shell has opened it must not leave the last run's lines.
    std::string script = ": > '" + d + "/progress'\n'" + std::string(TABLE_CRASH_CHILD) + "' '" +
                         d + "' " + std::to_string(seed) + " > '" + d + "/progress' 2> '" + d +
                         "/child.err' & pid=$!\nsleep 0.0" + (delayMs < 10 ? "0" : "") +
                         std::to_string(delayMs) +
                         "\nkill -9 $pid 2>/dev/null; wait $pid; echo $? > '" + d + "/status'\n";
    WriteFile(dir / "run.sh", script);
    ASSERT_EQ(std::system(("sh '" + d + "/run.sh' 2>/dev/null").c_str()), 0);
    int status = std::atoi(ReadFile(dir / "status").c_str());
    if (status == 137) {
      ++killed;
    } else {
      ++exitedEarly;
      ADD_FAILURE() << "run " << run << ": the child ended with " << status << ": "
                    << ReadFile(dir / "progress") << ReadFile(dir / "child.err");
      break;
    }
    // The operations that returned, and the one in flight.
    std::istringstream lines(ReadFile(dir / "progress"));
    std::string line;
    long done = 0;
    while (std::getline(lines, line))
      if (!lines.eof() && !line.empty()) done = std::atol(line.c_str());
    std::mt19937 g(seed);
    crash::Model expected = before;
    crash::Op op;
    for (long i = 0; i <= done; ++i) {
      if (before.empty() && i == 0 && !std::filesystem::exists(dbf)) break;
      op = crash::NextOp(g, expected);
      if (i < done) crash::Apply(expected, op);
    }
    crash::Model withInFlight = expected;
    crash::Apply(withInFlight, op);
    bool started = std::filesystem::exists(dbf);
    killedIn[!started || done == 0 ? "start-up or first op" : crash::KindName(op.kind)]++;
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
  std::printf("crash test: killed in:");
  for (auto& [kind, n] : killedIn) std::printf(" %s %d;", kind.c_str(), n);
  std::printf(" log at the end: %zu records\n", before.size());
  EXPECT_EQ(killed, runs);
}

} // namespace

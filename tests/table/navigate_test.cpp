// Navigation and update, in physical order and through an index engine
// stand-in that orders records by callsign.
#include "table_fixture.h"

#include <algorithm>
#include <functional>

#include "table/replace_log.h"

using namespace tabletest;

namespace {

class NavigateTest : public TableTest {
protected:
  LogBuffer rec;
  std::string name; // the engine's name of the table, for messages
  std::string path; // the file
  void SetUp() override {
    TableTest::SetUp();
    name = OpenLog(rec);
    path = Path("TAVO.DBF");
  }
  // The number field gets the 1-based position in the list, which is also the record number when
  // the table starts out empty.
  void Fill(const std::vector<std::string>& calls) {
    for (size_t i = 0; i < calls.size(); ++i) AppendLog(rec, calls[i], std::to_string(i + 1));
  }
  std::string Call() const { return errors::TrimRight(rec.call.str()); }
};

// Orders the records by callsign, as the index engine would.
struct FakeIndex {
  // Holds record numbers in key order, and pos is a place in this list, not a record number.
  // Callsigns M, C, X, A give {4, 2, 1, 3}.
  std::vector<int32_t> order;
  size_t pos = 0;
  // Raised when a step would leave the list; pos then stays on the end key, and the table learns
  // of the end only through IndexAtLast and IndexAtFirst.
  bool atLast = false, atFirst = false;
  // Logs the services called, for checking their order. FindLastRec, NextKey and PrevKey leave no
  // entry, so an empty log says nothing about them.
  std::vector<std::string> calls;

  // Reads the callsigns from the table with Peek, so edits still in the record buffer don't count.
  // Sorting pairs puts equal callsigns in record order. The position and the end flags are left as
  // they were.
  void Build() {
    order.clear();
    int32_t n = table::RecCount();
    std::vector<std::pair<std::string, int32_t>> keys;
    for (int32_t r = 1; r <= n; ++r) {
      std::string call;
      table::Peek(r, 3, call);
      keys.push_back({call, r});
    }
    std::sort(keys.begin(), keys.end());
    for (auto& k : keys) order.push_back(k.second);
  }
  // Apart from HasControllingIndex the services capture this, so the object has to stay alive and
  // in place while the table may call them. Build comes first, on a table with records:
  // FindFirstRec and FindLastRec index into the list without checking for an empty one.
  void Install() {
    table::Index.present = true;
    table::Index.HasControllingIndex = [] { return true; };
    table::Index.FindFirstRec = [this] {
      calls.push_back("first");
      pos = 0, atLast = atFirst = false;
      return order[0];
    };
    table::Index.FindLastRec = [this] {
      pos = order.size() - 1, atLast = atFirst = false;
      return order[pos];
    };
    table::Index.NextKey = [this] {
      if (pos + 1 < order.size()) return order[++pos];
      atLast = true;
      return order[pos];
    };
    table::Index.PrevKey = [this] {
      if (pos > 0) return order[--pos];
      atFirst = true;
      return order[pos];
    };
    // A record that is not in the list raises atLast and leaves pos alone. With {4, 2, 1, 3},
    // syncing to record 1 puts pos at 2, so the next key is record 3.
    table::Index.SyncToRecord = [this] {
      calls.push_back("sync");
      auto it = std::find(order.begin(), order.end(), table::RecNo());
      atLast = it == order.end();
      if (!atLast) pos = size_t(it - order.begin());
    };
    table::Index.IndexAtLast = [this] { return atLast; };
    table::Index.IndexAtFirst = [this] { return atFirst; };
    table::Index.SetIndexAtFirst = [this] { atFirst = true; };
    table::Index.StoreKeys = [this] { calls.push_back("store"); };
    // Building the list anew here picks up the new key because Append has already written the
    // record when it calls this service.
    table::Index.AppendKeys = [this] {
      calls.push_back("append");
      Build();
    };
    table::Index.ReplaceKeys = [this] {
      calls.push_back("replace");
      Build();
    };
    table::Index.REINDEX = [this] {
      calls.push_back("reindex");
      Build();
    };
  }
};

} // namespace

TEST_F(NavigateTest, EmptyTable) {
  table::GoTop();
  table::GoBottom();
  EXPECT_EQ(errors::ErrorCode, 0);
  EXPECT_EQ(table::RecNo(), 0);
  for (int32_t n : {1, 0, -1}) {
    // Cleared on each pass so that the 212 checked below must come from this Skip and not from the
    // one before.
    errors::ErrorCode = 0;
    table::Skip(n);
    EXPECT_EQ(errors::ErrorCode, 212);
    EXPECT_EQ(errors::ErrorMessage, "Database \"" + name + "\" is empty. [SKIP]");
    EXPECT_TRUE(table::dBOF());
    EXPECT_TRUE(table::dEOF());
  }
  table::Go(1);
  EXPECT_EQ(errors::ErrorCode, 212);
  EXPECT_EQ(errors::ErrorMessage, "Invalid record number = 1 Database \"" + name + "\" [GO]");
  table::Replace();
  EXPECT_EQ(errors::ErrorCode, 212);
  EXPECT_EQ(errors::ErrorMessage, "Database \"" + name + "\" is empty. [REPLACE]");
  // The 212 from Replace still stands here, so the check shows that DeleteRec sets ErrorCode back
  // to 0 and takes an empty table without complaint.
  table::DeleteRec();
  EXPECT_EQ(errors::ErrorCode, 0);
  AppendLog(rec, "K1AB", "1");
  EXPECT_EQ(table::RecNo(), 1);
  EXPECT_EQ(table::RecCount(), 1);
  EXPECT_FALSE(table::dEOF());
  EXPECT_FALSE(table::dBOF());
}

TEST_F(NavigateTest, SkipPastBothEnds) {
  Fill({"A", "B", "C"});
  table::GoTop();
  // Skipping 5 from record 1 of 3 does not go to 6: the position stops at RecCount + 1, here 4,
  // with a blank buffer. From there a further Skip(1) or Skip(0) is an error, while Skip(-1)
  // returns to record 3.
  table::Skip(5);
  EXPECT_EQ(table::RecNo(), 4);
  EXPECT_TRUE(table::dEOF());
  EXPECT_FALSE(table::dBOF());
  EXPECT_EQ(rec.call.str(), std::string(11, ' '));
  for (int32_t n : {1, 0}) {
    errors::ErrorCode = 0;
    table::Skip(n);
    EXPECT_EQ(errors::ErrorCode, 212);
    EXPECT_EQ(errors::ErrorMessage, "Database \"" + name + "\" is past EOF. [SKIP]");
  }
  table::Replace();
  EXPECT_EQ(errors::ErrorMessage, "Database \"" + name + "\" is at EOF. [REPLACE]");
  table::Skip(-1);
  EXPECT_EQ(errors::ErrorCode, 0);
  EXPECT_EQ(table::RecNo(), 3);
  EXPECT_EQ(Call(), "C");
  EXPECT_FALSE(table::dEOF());
  table::GoTop();
  // The start has no position of its own before record 1: the table stays on that record, with its
  // data in the buffer, and only dBOF tells that the skip went too far. The later Skip(2)
  // therefore counts from 1 and reaches 3.
  table::Skip(-2);
  EXPECT_EQ(table::RecNo(), 1);
  EXPECT_TRUE(table::dBOF());
  EXPECT_EQ(Call(), "A");
  table::Skip(-1);
  EXPECT_EQ(table::RecNo(), 1);
  EXPECT_TRUE(table::dBOF());
  table::Skip(2);
  EXPECT_EQ(table::RecNo(), 3);
  EXPECT_FALSE(table::dBOF());
  table::GoBottom();
  EXPECT_EQ(Call(), "C");
}

TEST_F(NavigateTest, SkipZeroRereadsAndGoOutOfRangeKeepsTheBuffer) {
  Fill({"A", "B", "C"});
  table::Go(2);
  rec.call.set("CHANGED");
  table::Skip(0);
  EXPECT_EQ(Call(), "B");
  // Any number outside 1 to 3 leads to the end position 4. Unlike a Skip past the end, a failed Go
  // does not blank the buffer, so the unsaved edit is still there.
  for (int32_t n : {0, 4, -1}) {
    table::Go(2);
    rec.call.set("EDITED");
    table::Go(n);
    EXPECT_EQ(errors::ErrorCode, 212);
    EXPECT_EQ(errors::ErrorMessage,
              "Invalid record number = " + std::to_string(n) + " Database \"" + name + "\" [GO]");
    EXPECT_EQ(table::RecNo(), 4);
    EXPECT_TRUE(table::dEOF());
    EXPECT_EQ(Call(), "EDITED");
  }
}

TEST_F(NavigateTest, AppendAndReplaceWriteOneRecordAndReload) {
  Fill({"A", "B"});
  table::Go(1);
  rec.call.set("a-changed");
  rec.date.set("07/05/91");
  table::Replace();
  EXPECT_EQ(table::Current()->state, table::Appended); // 3 is not lowered
  // Read straight from the file: byte 0 is the deletion flag, the date starts at byte 1 as
  // YYYYMMDD and the callsign at byte 14, padded to 11 characters.
  std::string raw = RawRecord(path, 1, 353, 76);
  EXPECT_EQ(raw.substr(1, 8), "19910705");
  EXPECT_EQ(raw.substr(14, 11), "a-changed  ");
  EXPECT_EQ(RawRecord(path, 2, 353, 76).substr(14, 11), "B          ");
  table::CloseDatabases();
  // Opening the table again starts the state afresh at Unchanged; without that the earlier appends
  // would hide the lower state that a Replace sets.
  table::Use(path, &rec, sizeof rec);
  EXPECT_EQ(table::Current()->state, table::Unchanged);
  table::Go(2);
  table::Replace();
  EXPECT_EQ(table::Current()->state, table::Rewritten);
}

TEST_F(NavigateTest, DeleteAndRecallWriteOnlyTheFlag) {
  Fill({"A", "B", "C"});
  table::Go(2);
  // This edit is never saved. DeleteRec must put only the flag into the file, so the stored
  // callsign stays B.
  rec.call.set("NOT STORED");
  table::DeleteRec();
  EXPECT_TRUE(table::Deleted());
  std::string raw = RawRecord(path, 2, 353, 76);
  EXPECT_EQ(raw[0], '*');
  EXPECT_EQ(raw.substr(14, 11), "B          ");
  // Reads the record again, so the flag now comes from the file and not from what DeleteRec left
  // in the buffer.
  table::Skip(0);
  EXPECT_TRUE(table::Deleted());
  table::RecallRec();
  EXPECT_FALSE(table::Deleted());
  EXPECT_EQ(RawRecord(path, 2, 353, 76)[0], ' ');
  rec.deleted.set(true); // the buffer's flag as it stands
  EXPECT_TRUE(table::Deleted());
  table::GoBottom();
  table::Skip(1);
  table::DeleteRec(); // past the end: nothing
  EXPECT_EQ(errors::ErrorCode, 0);
  EXPECT_EQ(RawRecord(path, 3, 353, 76)[0], ' ');
}

TEST_F(NavigateTest, GotoRecordPositionsWithoutIndexCalls) {
  Fill({"A", "B", "C"});
  FakeIndex idx;
  idx.Build();
  idx.Install();
  idx.calls.clear();
  table::GotoRecord(2);
  EXPECT_EQ(Call(), "B");
  // Past the end, GotoRecord blanks the buffer, where Go would raise an error and keep it.
  table::GotoRecord(9);
  EXPECT_EQ(table::RecNo(), 4);
  EXPECT_TRUE(table::Current()->eof);
  EXPECT_EQ(rec.call.str(), std::string(11, ' '));
  // A marker text: GotoRecord(0) sets the code 212 but must leave the message alone.
  errors::ErrorMessage = "kept";
  table::GotoRecord(0);
  EXPECT_EQ(errors::ErrorCode, 212);
  EXPECT_EQ(errors::ErrorMessage, "kept");
  EXPECT_TRUE(idx.calls.empty());
  EXPECT_TRUE(table::RecordVisible());
}

TEST_F(NavigateTest, IndexOrderIsFollowedAndKeptInformed) {
  Fill({"M", "C", "X", "A"});
  FakeIndex idx;
  idx.Build();
  idx.Install();
  std::vector<std::string> seen;
  for (table::GoTop(); !table::dEOF(); table::Skip(1)) seen.push_back(Call());
  EXPECT_EQ(seen, (std::vector<std::string>{"A", "C", "M", "X"}));
  EXPECT_EQ(table::RecNo(), 5);
  seen.clear();
  for (table::GoBottom(); !table::dBOF(); table::Skip(-1)) seen.push_back(Call());
  EXPECT_EQ(seen, (std::vector<std::string>{"X", "M", "C", "A"}));
  EXPECT_EQ(Call(), "A"); // backward past the start: on the first key

  idx.calls.clear();
  // Go first brings the index to the record, then has its keys remembered. Replace and Append
  // below update the index first and remember the keys afterwards, so that what is remembered
  // belongs to the record as written.
  table::Go(1);
  EXPECT_EQ(idx.calls, (std::vector<std::string>{"sync", "store"}));
  idx.calls.clear();
  rec.call.set("Z");
  table::Replace();
  EXPECT_EQ(idx.calls, (std::vector<std::string>{"replace", "store"}));
  idx.calls.clear();
  AppendLog(rec, "B", "5");
  EXPECT_EQ(idx.calls, (std::vector<std::string>{"append", "store"}));
  idx.calls.clear();
  // Deleting changes the flag and no key, so the index is not told, and the walk below still meets
  // the deleted B.
  table::DeleteRec();
  EXPECT_TRUE(idx.calls.empty());
  seen.clear();
  for (table::GoTop(); !table::dEOF(); table::Skip(1)) seen.push_back(Call());
  EXPECT_EQ(seen, (std::vector<std::string>{"A", "B", "C", "X", "Z"}));
}

TEST_F(NavigateTest, AbsentIndexEngineIsNeverCalled) {
  Fill({"B", "A"});
  FakeIndex idx;
  idx.Build();
  idx.Install();
  table::Index.present = false; // services registered but engine absent
  table::GoTop();
  EXPECT_EQ(Call(), "B");
  EXPECT_TRUE(idx.calls.empty());
  // The second way to have no index order: the engine is there but controls nothing. By key the
  // walk would run A, B; finding A after one Skip shows that file order is used.
  table::Index.present = true;
  table::Index.HasControllingIndex = [] { return false; };
  table::GoTop();
  table::Skip(1);
  EXPECT_EQ(Call(), "A");
  EXPECT_TRUE(idx.calls.empty());
}

// With HaltOnError off a failing index call ends the operation: its error is
// what the caller finds in ErrorCode, and neither the position nor the
// remembered keys move after it.
TEST_F(NavigateTest, FailedIndexCallAbandonsTheOperation) {
  Fill({"M", "C", "X"});
  struct Case {
    const char* what;
    int32_t at;
    std::function<void()> fail; // installs the failing service
    std::function<void()> run;
  };
  const std::string message = "index failure";
  // Takes the service slot by reference and puts in a function that raises 254, so the same helper
  // can break whichever record-returning service a case names.
  auto failRec = [&](std::function<int32_t()>& slot) {
    slot = [&] {
      errors::RaiseError(254, message);
      return table::RecNo(); // what an abandoned index call gives back
    };
  };
  auto failVoid = [&](std::function<void()>& slot) {
    slot = [&] { errors::RaiseError(254, message); };
  };
  FakeIndex idx;
  // at: the record the work area stands on afterwards (Go has read its
  // record and Append has written its own before the failing call).
  const std::vector<Case> cases = {
      {"GoTop", 2, [&] { failRec(table::Index.FindFirstRec); }, [] { table::GoTop(); }},
      {"GoBottom", 2, [&] { failRec(table::Index.FindLastRec); }, [] { table::GoBottom(); }},
      {"Skip(1)", 2, [&] { failRec(table::Index.NextKey); }, [] { table::Skip(1); }},
      {"Skip(-1)", 2, [&] { failRec(table::Index.PrevKey); }, [] { table::Skip(-1); }},
      {"Go", 3, [&] { failVoid(table::Index.SyncToRecord); }, [] { table::Go(3); }},
      {"Append", 4, [&] { failVoid(table::Index.AppendKeys); }, [&] { AppendLog(rec, "Q", "9"); }},
      {"Replace", 2, [&] { failVoid(table::Index.ReplaceKeys); }, [] { table::Replace(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Starting over from the file undoes the service broken by the last case and takes in its
    // changes: after the Append case the table has four records, and the list must hold the fourth
    // too.
    idx = FakeIndex{};
    idx.Build();
    idx.Install();
    table::Go(2); // C, in the middle of the index order
    ASSERT_EQ(errors::ErrorCode, 0);
    // Broken only after Go(2) has run, since Go itself needs SyncToRecord, which one of the cases
    // makes fail.
    c.fail();
    idx.calls.clear();
    c.run();
    EXPECT_EQ(errors::ErrorCode, 254);
    EXPECT_EQ(errors::ErrorMessage, message);
    EXPECT_EQ(std::count(idx.calls.begin(), idx.calls.end(), "store"), 0);
    EXPECT_EQ(table::RecNo(), c.at);
    EXPECT_FALSE(table::Current()->eof);
    EXPECT_FALSE(table::Current()->bof);
  }
}

// A walk in file order reads records in blocks; what it reads must always be
// what the file holds, whatever this work area wrote since, in either
// direction, and after a pack moved records.
TEST_F(NavigateTest, WalksSeeEveryWriteOfTheWorkArea) {
  const int n = 1000; // several read-ahead blocks
  for (int i = 1; i <= n; ++i) AppendLog(rec, "C" + std::to_string(i), std::to_string(i));
  // Both directions return the records in file order, because the backward walk inserts at the
  // front, so one expected list serves for both. A trailing asterisk stands for a deleted record.
  auto walk = [&](bool forward) {
    std::vector<std::string> seen;
    if (forward)
      for (table::GoTop(); !table::dEOF(); table::Skip(1))
        seen.push_back(Call() + (table::Deleted() ? "*" : ""));
    else
      for (table::GoBottom(); !table::dBOF(); table::Skip(-1))
        seen.insert(seen.begin(), Call() + (table::Deleted() ? "*" : ""));
    return seen;
  };
  std::vector<std::string> want;
  for (int i = 1; i <= n; ++i) want.push_back("C" + std::to_string(i));
  EXPECT_EQ(walk(true), want);
  // Writes into records that a walk has just read ahead, and into others;
  // each one read back from the block that holds it.
  table::GoTop();
  table::Skip(1); // the walk reads a block from record 2 on
  for (int r : {3, 500, 999}) {
    table::Go(r);
    rec.call.set("R" + std::to_string(r));
    table::Replace();
    want[size_t(r - 1)] = "R" + std::to_string(r);
  }
  for (int r : {4, 700}) {
    table::Go(r);
    table::DeleteRec();
    want[size_t(r - 1)] += "*";
  }
  // Poke writes a field without going through the record buffer, so blocks already read must show
  // this kind of write as well.
  table::Poke(10, 3, "POKED");
  want[9] = "POKED";
  // Record 3 is reached by a Skip from 2 and not by Go, so that it is read the way a walk reads
  // it.
  table::Go(2);
  table::Skip(1);
  EXPECT_EQ(Call(), "R3");
  table::Skip(1);
  EXPECT_TRUE(table::Deleted());
  table::Go(9);
  table::Skip(1);
  EXPECT_EQ(Call(), "POKED");
  EXPECT_EQ(walk(false), want);
  EXPECT_EQ(walk(true), want);
  // What a reader of the file sees.
  for (int r = 1; r <= n; r += 97) {
    // Looks at every 97th record, from 1 to 971. Peek returns the bare callsign, so the asterisk
    // is cut from the expected text.
    std::string call;
    table::Peek(r, 3, call);
    EXPECT_EQ(errors::TrimRight(call),
              errors::TrimRight(want[size_t(r - 1)].substr(0, want[size_t(r - 1)].find('*'))));
  }
  table::Pack();
  ASSERT_EQ(errors::ErrorCode, 0);
  // Two records were deleted, so 998 remain, and those behind record 4 have moved. Blocks read
  // before the pack would show them in their old places.
  std::vector<std::string> packed;
  for (auto& w : want)
    if (w.back() != '*') packed.push_back(w);
  EXPECT_EQ(walk(true), packed);
  EXPECT_EQ(walk(false), packed);
  AppendLog(rec, "AFTER", "1");
  packed.push_back("AFTER");
  EXPECT_EQ(walk(true), packed);
}

namespace {

// Record 50 of the log lies at 353 + 49 * 76 = 4077..4152: across the first
// page boundary of the file.
constexpr int kStraddling = 50;

std::vector<std::string> Calls(int n) {
  std::vector<std::string> calls;
  for (int i = 1; i <= n; ++i) calls.push_back("C" + std::to_string(i));
  return calls;
}

} // namespace

TEST_F(NavigateTest, ARewriteAcrossAPageIsFinishedByTheNextOpenWhenItWasCutOff) {
  Fill(Calls(60));
  const std::string sideFile = Path("TAVO.RP$");
  // A rewrite that completes leaves no side file, and the record is whole.
  table::Go(kStraddling);
  rec.call.set("WHOLE");
  table::Replace();
  EXPECT_FALSE(std::filesystem::exists(sideFile));
  EXPECT_EQ(RawRecord(path, kStraddling, 353, 76).substr(14, 11), "WHOLE      ");

  // Cut off between the pages: the side file written, the record half old
  // and half new on disk. The next open for writing finishes it.
  std::string newRecord = RawRecord(path, kStraddling, 353, 76);
  newRecord.replace(14, 11, "FINISHED   ");
  table::CloseDatabases();
  ASSERT_EQ(table::WriteReplaceLog(path, 353 + 49 * 76,
                                   reinterpret_cast<const uint8_t*>(newRecord.data()), 76),
            0);
  {
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(353 + 49 * 76);
    f.write(newRecord.data(), 4096 - (353 + 49 * 76)); // the first page's part only
  }
  table::Use(path, &rec, sizeof rec);
  ASSERT_EQ(errors::ErrorCode, 0) << errors::ErrorMessage;
  EXPECT_FALSE(std::filesystem::exists(sideFile));
  EXPECT_EQ(RawRecord(path, kStraddling, 353, 76), newRecord);

  // A side file cut off itself (the table not yet touched) is dropped and
  // the table left as it is.
  const std::string before = RawRecord(path, kStraddling, 353, 76);
  std::string notApplied = before;
  notApplied.replace(14, 11, "NOT APPLIED");
  table::CloseDatabases();
  ASSERT_EQ(table::WriteReplaceLog(path, 353 + 49 * 76,
                                   reinterpret_cast<const uint8_t*>(notApplied.data()), 76),
            0);
  std::filesystem::resize_file(sideFile, std::filesystem::file_size(sideFile) - 3);
  table::Use(path, &rec, sizeof rec);
  ASSERT_EQ(errors::ErrorCode, 0) << errors::ErrorMessage;
  EXPECT_FALSE(std::filesystem::exists(sideFile));
  EXPECT_EQ(RawRecord(path, kStraddling, 353, 76), before);
}

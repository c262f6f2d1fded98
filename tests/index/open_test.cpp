// Opening index files and choosing orders: refusals with their codes and
// messages, the node cache boundary and the resume point.
#include "index/index_internal.h"
#include "index_fixture.h"
#include "platform/process.h"

namespace indextest {
namespace {

// The tests share one small table whose order by record number, by name and by tag differ, so a
// record number tells which index is in control. Refusals are checked through the global error
// code and message, and the slots are then read to see that a refused open left nothing in them.
class OpenTest : public IndexTest {
protected:
  // Record numbers follow the calls: CHARLIE is 1, ALPHA 2, BRAVO 3. Both the name order and the
  // tag order therefore run 2, 3, 1. The indexes are built but not opened, so a record added
  // afterwards makes them stale.
  void ThreeRecords() {
    OpenTable();
    Add("CHARLIE", "C");
    Add("ALPHA", "A");
    Add("BRAVO", "B");
    Build("N.IND", NameKey);
    Build("T.IND", TagKey);
  }
  // Overwrites bytes in place and keeps the file's length as long as offset plus the new bytes
  // stays within the file. An offset past the end makes replace throw std::out_of_range.
  static void PatchFile(const std::string& path, size_t offset, const std::string& bytes) {
    std::string f = ReadFile(path);
    f.replace(offset, bytes.size(), bytes);
    WriteFile(path, f);
  }
};

TEST_F(OpenTest, StaleRecordCountIsRefusedAndTheSlotStaysEmpty) {
  ThreeRecords();
  Add("DELTA"); // appended while the index is not open
  // N.IND was built over three records and the table now has four, which is the mismatch the open
  // must detect.
  ndx::Set_Index_To(Path("N.IND"), 1, NameKey);
  EXPECT_EQ(errors::ErrorCode, 222);
  EXPECT_EQ(errors::ErrorMessage, "Index file corrupted. \r\nRecord count mismatch between " +
                                      Path("N.IND") + " and " + table::CurrentDbfName());
  // An empty name and order 0 together show that the refused index neither occupies the slot nor
  // takes control.
  EXPECT_EQ(ndx::IndexFileName(1), "");
  EXPECT_EQ(ndx::CurrentOrder(), 0);
  // Rebuilding repairs it.
  Build("N.IND", NameKey);
  Open("N.IND", 1, NameKey);
  EXPECT_EQ(ndx::CurrentOrder(), 1);
}

// Option words are read only after the file name: a directory whose name
// holds one is part of the path, and the index built or opened is the one
// in that directory.
TEST_F(OpenTest, OptionWordsInsideThePathAreNotOptions) {
  for (const char* word : {"descending", "NoCache", "SOUNDEX"}) {
    SCOPED_TRACE(word);
    const std::string sub = Path(std::string("my ") + word + " log");
    // This is the path that remains if the option word and one blank beside it are cut out of the
    // directory name. An index file is planted there, so a build that went to the wrong directory
    // would change its text.
    const std::string other = Path("my log");
    std::filesystem::create_directory(sub);
    std::filesystem::create_directory(other);
    OpenTable();
    Add("BRAVO", "B");
    Add("ALPHA", "A");
    WriteFile(other + "/N.IND", "another log's index");
    ndx::MakeIndex(NameKey, sub + "/N.IND");
    ASSERT_EQ(errors::ErrorCode, 0) << errors::ErrorMessage;
    EXPECT_EQ(ReadFile(other + "/N.IND"), "another log's index");
    ndx::Set_Index_To(sub + "/N.IND NOCACHE", 1, NameKey);
    ASSERT_EQ(errors::ErrorCode, 0) << errors::ErrorMessage;
    // The trailing NOCACHE is removed from the stored name while the word inside the directory
    // name stays.
    EXPECT_EQ(ndx::IndexFileName(1), sub + "/N.IND");
    table::GoTop();
    EXPECT_EQ(table::RecNo(), 2); // ascending: no option was taken from the path
    ndx::CloseIndexes(1);
    table::CloseDatabases();
    // The expected record numbers hold only if BRAVO is record 1 and ALPHA record 2, so the table
    // of this round must be gone before the next word adds its own records.
    std::filesystem::remove(Path("T.DBF"));
  }
  // After the name, the words still count, in any case, as whole words.
  OpenTable();
  Add("BRAVO", "B");
  Add("ALPHA", "A");
  Build("N.IND", NameKey, " descending");
  Open("N.IND", 1, NameKey, " Descending");
  table::GoTop();
  // BRAVO is record 1 and comes first when descending; an ascending index would give 2, as in the
  // loop above.
  EXPECT_EQ(table::RecNo(), 1);
}

TEST_F(OpenTest, VersionIsCheckedBeforeTheRecordCount) {
  ThreeRecords();
  Add("DELTA");
  // Only the first two bytes change, and the record count is already stale because of DELTA. Both
  // faults are present at once, so code 223 instead of 222 shows which check runs first.
  PatchFile(Path("N.IND"), 0, "\x32\x54");
  ndx::Set_Index_To(Path("N.IND"), 1, NameKey);
  EXPECT_EQ(errors::ErrorCode, 223);
  EXPECT_EQ(errors::ErrorMessage, "Index file version mismatch: " + Path("N.IND"));
}

TEST_F(OpenTest, RefusalsOfSetIndexTo) {
  struct Case {
    std::string name;
    int order;
    bool keyMaker;
    uint16_t code;
    std::string message;
  };
  ThreeRecords();
  std::string n = Path("N.IND");
  // Orders 0 and 17 lie just outside the accepted range. The third case passes an empty key maker,
  // and its expected message quotes the name without the NOCACHE option.
  std::vector<Case> cases = {
      {n, 0, true, 220, "Index Order parameter out of range [Set_Index_To(<>," + n + ",0)]"},
      {n, 17, true, 220, "Index Order parameter out of range [Set_Index_To(<>," + n + ",17)]"},
      {n + " NOCACHE", 1, false, 220,
       "Attempt to open index with NIL KeyMaker. [SET_INDEX_TO(<>," + n + ",1)]"},
      {Path("MISSING.IND"), 1, true, 2, "Unable to open index: " + Path("MISSING.IND")},
  };
  for (const Case& c : cases) {
    ndx::Set_Index_To(c.name, c.order, c.keyMaker ? ndx::KeyMaker(NameKey) : ndx::KeyMaker());
    EXPECT_EQ(errors::ErrorCode, c.code) << c.name;
    EXPECT_EQ(errors::ErrorMessage, c.message);
  }
  // A key maker of the wrong length.
  ndx::Set_Index_To(n, 1, TagKey);
  // TagKey returns 3 characters where N.IND holds keys of 8. The key quoted in the message is the
  // tag of ALPHA, record 2, which is the first record in name order.
  EXPECT_EQ(errors::ErrorCode, 216);
  EXPECT_EQ(errors::ErrorMessage,
            "Incorrect keylength returned by user defined key maker.\r\nExpected Length=   8\r\n"
            "Key= [A  ] " +
                n + " [Set_Index_To]");
  EXPECT_EQ(ndx::IndexFileName(1), "");
  // No table in the work area.
  table::Select(3);
  ndx::Set_Index_To(n, 1, NameKey);
  EXPECT_EQ(errors::ErrorCode, 215);
  EXPECT_EQ(errors::ErrorMessage, "Attempt to open " + n +
                                      " index file with no DBF file open. [SET_INDEX_TO(<>," + n +
                                      ",1)]");
  table::Select(1);
}

TEST_F(OpenTest, TheSameFileTwiceIsRefused) {
  ThreeRecords();
  Open("N.IND", 1, NameKey);
  ndx::Set_Index_To(Path("n.ind"), 2, NameKey); // names compare ignoring case
  EXPECT_EQ(errors::ErrorCode, 220);
  // The name has to be saved before the next Select, because CurrentDbfName answers for the
  // selected work area and the message below names both tables.
  std::string dbf = table::CurrentDbfName();
  table::Select(2);
  OpenTable("U.DBF");
  // Three records match the count in N.IND, so the refusal that follows cannot come from a record
  // count mismatch.
  Add("X");
  Add("Y");
  Add("Z");
  ndx::Set_Index_To(Path("N.IND"), 1, NameKey);
  EXPECT_EQ(errors::ErrorCode, 220);
  EXPECT_EQ(errors::ErrorMessage, "Index file already open: " + Path("N.IND") + " for " + dbf +
                                      "\n\rAttempting to set index of same name for " +
                                      table::CurrentDbfName() + ". [Index_On]");
  table::Select(1);
}

TEST_F(OpenTest, IndexesOfSiblingDirectoriesThatDifferInCaseAreTwoFiles) {
  std::filesystem::create_directory(dir / "Log");
  std::filesystem::create_directory(dir / "log");
  for (int area : {1, 2}) {
    std::string d = area == 1 ? "Log/" : "log/";
    table::Select(uint8_t(area));
    OpenTable(d + (area == 1 ? "A.DBF" : "B.DBF"));
    Add(area == 1 ? "A" : "B");
    Build(d + "N.IND", NameKey);
    Open(d + "N.IND", 1, NameKey);
  }
  // Area 2 is still selected after the loop and its table holds only B. Area 1 holds only A, so
  // the same search must miss there; sharing one index between the areas would break one of the
  // two results.
  ndx::FIND("B");
  EXPECT_TRUE(ndx::Found);
  table::Select(1);
  ndx::FIND("B");
  EXPECT_FALSE(ndx::Found);
}

TEST_F(OpenTest, OrdersRearrangeAndRestore) {
  ThreeRecords();
  EXPECT_EQ(ndx::CurrentOrder(), 0);
  Open("N.IND", 1, NameKey);
  Open("T.IND", 2, TagKey, " NOCACHE");
  // The pointers identify the open files themselves, so the checks after each SET_ORDER_TO can
  // tell that the slots were exchanged and the files not reopened under another control block.
  // Slot 1 holds the controlling index.
  ndx::IndexFile* n = ndx::Areas[1].slots[1];
  ndx::IndexFile* t = ndx::Areas[1].slots[2];
  table::Go(3); // BRAVO, tag B
  ndx::SET_ORDER_TO(2);
  EXPECT_EQ(ndx::Areas[1].slots[1], t);
  EXPECT_EQ(ndx::Areas[1].slots[2], n);
  EXPECT_EQ(table::RecNo(), 3) << "the record does not change";
  table::Skip(1);
  EXPECT_EQ(table::RecNo(), 1) << "tag C follows tag B";
  ndx::SET_ORDER_TO(1);
  EXPECT_EQ(ndx::Areas[1].slots[1], n);
  EXPECT_EQ(ndx::Areas[1].slots[2], t);
  // The current order again changes nothing, not even the position.
  table::Skip(1);
  // Record 1 is CHARLIE, the last name, so one skip runs off the end. Selecting the controlling
  // order again must leave the table there, since any repositioning would clear the end-of-file
  // state.
  ASSERT_TRUE(table::dEOF());
  ndx::SET_ORDER_TO(1);
  EXPECT_TRUE(table::dEOF());
  EXPECT_EQ(errors::ErrorCode, 0);

  // Order 5 is within the range but has no index, hence 221; 17 is rejected as a number before
  // that, hence 220.
  ndx::SET_ORDER_TO(5);
  EXPECT_EQ(errors::ErrorCode, 221);
  EXPECT_EQ(errors::ErrorMessage,
            "Index not open.. (DBF=" + table::CurrentDbfName() + ") [SET_ORDER_TO(5)]");
  ndx::SET_ORDER_TO(17);
  EXPECT_EQ(errors::ErrorCode, 220);

  // A blank name closes that order and opens nothing.
  ndx::Set_Index_To("  ", 2, TagKey);
  EXPECT_EQ(errors::ErrorCode, 0);
  EXPECT_EQ(ndx::IndexFileName(2), "");
  EXPECT_EQ(ndx::CurrentOrder(), 1);
}

// Opening or closing an order while another one controls acts on the index
// opened under that number, and the controlling order stays.
TEST_F(OpenTest, SetIndexToUnderAnotherOrderActsOnThatOrder) {
  ThreeRecords();
  Build("M.IND", NameKey);
  Open("N.IND", 1, NameKey);
  Open("T.IND", 2, TagKey);
  table::Go(3); // BRAVO, tag B
  // From here slot 1 holds T.IND and slot 2 holds N.IND, so an order number and a slot number no
  // longer agree. Order 1 has to be looked up in slot 2.
  ndx::SET_ORDER_TO(2);

  Open("M.IND", 1, NameKey); // replaces N.IND, not T.IND
  EXPECT_EQ(ndx::CurrentOrder(), 2);
  EXPECT_EQ(ndx::IndexFileName(1), Path("T.IND"));
  EXPECT_EQ(ndx::IndexFileName(2), Path("M.IND"));
  for (int s = 3; s <= ndx::MaxOrders; ++s) EXPECT_EQ(ndx::IndexFileName(s), "");
  EXPECT_EQ(table::RecNo(), 2) << "opening order 1 goes to its first key";

  // Closing the controlling index moves the remaining one from slot 2 to slot 1, and order 1 takes
  // over.
  ndx::Set_Index_To("", 2, TagKey); // closes T.IND, the current order
  EXPECT_EQ(errors::ErrorCode, 0) << errors::ErrorMessage;
  EXPECT_EQ(ndx::CurrentOrder(), 1);
  EXPECT_EQ(ndx::IndexFileName(1), Path("M.IND"));
  EXPECT_EQ(ndx::IndexFileName(2), "");
  // N.IND was closed: it can be rebuilt and opened again.
  Build("N.IND", NameKey);
  Open("N.IND", 2, NameKey);
}

TEST_F(OpenTest, ReindexKeepsTheCacheOnlyWhereItWas) {
  ThreeRecords();
  Open("N.IND", 1, NameKey);
  Open("T.IND", 2, TagKey);
  ASSERT_NE(ndx::Areas[1].cache, nullptr);
  // The rebuild runs while the other order controls, so it must bring back both the arrangement of
  // the orders and the cache, which is checked once order 1 is in front again.
  ndx::SET_ORDER_TO(2);
  ndx::REINDEX();
  EXPECT_EQ(errors::ErrorCode, 0) << errors::ErrorMessage;
  EXPECT_EQ(ndx::CurrentOrder(), 2);
  ndx::SET_ORDER_TO(1);
  EXPECT_NE(ndx::Areas[1].cache, nullptr);
  ndx::CloseIndexes(1);
  Open("N.IND", 1, NameKey, " NOCACHE");
  ndx::REINDEX();
  EXPECT_EQ(ndx::Areas[1].cache, nullptr);
  ndx::CloseIndexes(1);
  ndx::REINDEX();
  EXPECT_EQ(errors::ErrorCode, 221);
  EXPECT_EQ(errors::ErrorMessage, "No open indexes with " + table::CurrentDbfName() + " [REINDEX]");
}

TEST_F(OpenTest, CacheServesNodesOneTo256Only) {
  OpenTable();
  for (int i = 0; i < 300; ++i) Add("K" + std::to_string(i));
  Build("N.IND", NameKey);
  Open("N.IND", 1, NameKey);
  ndx::IndexFile* ix = ndx::Areas[1].slots[1];
  uint8_t* cache = ndx::Areas[1].cache;
  ASSERT_NE(cache, nullptr);
  try {
    ndx::GetNode(1, 256);
    // Node n sits at slot n - 1, so node 256 fills the last slot, at 255 times MaxNodeSize. Node
    // 257 has no slot and is read into the index's own buffer instead.
    EXPECT_EQ(ix->current, cache + 255 * ndx::MaxNodeSize);
    EXPECT_EQ(ndx::NodeSelf(ix->current), 256);
    ndx::GetNode(1, 257);
    EXPECT_EQ(ix->current, ix->nodeBuf);
    EXPECT_EQ(ndx::NodeSelf(ix->current), 257);
    // Node 0 is the file header and not a key node, so GetNode leaves through IndexAbort, and the
    // failure line after it is reached only if the number was accepted.
    ndx::GetNode(1, 0);
    ADD_FAILURE() << "node 0 accepted";
  } catch (const ndx::IndexAbort&) {
    EXPECT_EQ(errors::ErrorCode, 254);
    EXPECT_EQ(errors::ErrorMessage,
              "Invalid Node Number (0) in DBF Area 1, Order 1 " + Path("N.IND"));
  }
}

TEST_F(OpenTest, MemoryForTheControlBlockAndTheCache) {
  platform::HeapInit(64 << 10);
  ThreeRecords();
  std::vector<void*> eaten;
  // Takes 4096-byte blocks while more than that is left above the target, then 64-byte blocks, so
  // the free space ends close to the target without falling far below it. The loop also ends if an
  // allocation fails.
  auto eatUntil = [&](size_t left) {
    while (platform::MaxAvail() > left) {
      size_t n = platform::MaxAvail() - left > 4096 ? 4096 : 64;
      void* p = platform::GetMem(n);
      if (!p) break;
      eaten.push_back(p);
    }
  };
  // Too little for the 30,976-byte cache: the index opens without one.
  eatUntil(20000);
  Open("N.IND", 1, NameKey);
  EXPECT_EQ(ndx::Areas[1].cache, nullptr);
  ndx::FIND("BRAVO");
  EXPECT_TRUE(ndx::Found);
  // Too little for a control block: 217, nothing left behind.
  eatUntil(200);
  ndx::Set_Index_To(Path("T.IND"), 2, TagKey);
  EXPECT_EQ(errors::ErrorCode, 217);
  EXPECT_EQ(errors::ErrorMessage, "Insufficient memory to open index: " + Path("T.IND"));
  EXPECT_EQ(ndx::IndexFileName(2), "");
  // The blocks are held until here because the second, tighter limit builds on the first.
  for (void* p : eaten) platform::FreeMem(p);
}

TEST_F(OpenTest, WithHaltOnErrorTheReportEndsTheProgram) {
  ThreeRecords();
  Open("N.IND", 1, NameKey);
  Open("T.IND", 2, TagKey);
  Add("DELTA", "D");
  // The header is read from disk while T.IND is still open, so the 4 comes from the update itself
  // and not from closing the file.
  std::string header = ReadFile(Path("T.IND")).substr(13, 4);
  EXPECT_EQ(ndx::GetLong(reinterpret_cast<const uint8_t*>(header.data())), 4)
      << "headers are written with every update";
  // With this flag set, an error report raises HaltException carrying the error code instead of
  // returning to the caller. The flag is global, so it is cleared again before the engine is used
  // further.
  errors::HaltOnError = true;
  try {
    ndx::SET_ORDER_TO(5);
    ADD_FAILURE() << "no halt";
  } catch (const platform::HaltException& h) {
    EXPECT_EQ(h.code, 221);
  }
  errors::HaltOnError = false;
  // The termination handlers closed the indexes and the table; the engine
  // is usable afterwards.
  EXPECT_EQ(table::CurrentDbfName(), "");
  header = ReadFile(Path("T.IND")).substr(13, 4);
  EXPECT_EQ(ndx::GetLong(reinterpret_cast<const uint8_t*>(header.data())), 4);
  table::Use(Path("T.DBF"), &Buf, sizeof Buf);
  // These opens succeed only if the counts in both headers agree with the table's four records, so
  // they also confirm that the shutdown left the files consistent.
  Open("N.IND", 1, NameKey);
  Open("T.IND", 2, TagKey);
  ndx::FIND("ALPHA");
  EXPECT_TRUE(ndx::Found);
  EXPECT_EQ(table::RecNo(), 2);
}

} // namespace
} // namespace indextest

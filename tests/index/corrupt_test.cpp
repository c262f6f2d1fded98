// Damaged index files: a link outside the file, a link back into the path
// already walked, a node with a wrong number. Every one ends in 222 naming the
// file; none crashes or loops.
#include "index_fixture.h"
#include "platform/display.h"
#include "platform/process.h"

namespace indextest {
namespace {

struct Damage {
  const char* label;
  int node;   // node to patch
  int offset; // field offset in the node
  int32_t value;
};

// The fatal report as shown on the screen (rows joined, as a long line wraps).
std::string ReportText() {
  std::string all;
  for (int r = 0; r < platform::VideoRows(); ++r) all += platform::RowText(r);
  return all;
}

class CorruptTest : public IndexTest, public ::testing::WithParamInterface<Damage> {};

// Record r's key is "K<r>", 15 records: node 1 holds K4 ... a tree of depth 4.
TEST_P(CorruptTest, DamagedLinksGive222NamingTheFile) {
  OpenTable();
  for (int i = 1; i <= 15; ++i) Add("K" + std::to_string(100 + i));
  Build("N.IND", NameKey);
  std::string f = ReadFile(Path("N.IND"));
  ndx::SetLong(reinterpret_cast<uint8_t*>(f.data()) + GetParam().node * 29 + GetParam().offset,
               GetParam().value);
  WriteFile(Path("N.IND"), f);

  // As the system runs: the first error ends the program.
  errors::HaltOnError = true;
  bool seen = false;
  std::string what;
  auto check = [&](const std::string& op) { what = op; };
  try {
    ndx::Set_Index_To(Path("N.IND"), 1, NameKey);
    check("open");
    for (int pass = 0; pass < 2 && !seen; ++pass) {
      table::GoTop();
      check("GoTop");
      for (int i = 0; i < 40 && !seen && !table::dEOF(); ++i) {
        table::Skip(1);
        check("Skip(1)");
      }
      table::GoBottom();
      check("GoBottom");
      for (int i = 0; i < 40 && !seen && !table::dBOF(); ++i) {
        table::Skip(-1);
        check("Skip(-1)");
      }
      for (int r = 1; r <= 15 && !seen; ++r) {
        ndx::FIND("K" + std::to_string(100 + r));
        check("FIND");
        table::Go(r);
        check("Go");
        Buf.name.set(Pad("K" + std::to_string(200 + r), 8));
        table::Replace();
        check("Replace");
      }
    }
  } catch (const platform::HaltException& h) {
    seen = true;
    std::string report = ReportText();
    EXPECT_EQ(h.code, 222) << "after " << what << ": " << report;
    EXPECT_NE(report.find("Index file corrupted."), std::string::npos) << report;
    EXPECT_NE(report.find(Path("N.IND")), std::string::npos) << report;
  }
  errors::HaltOnError = false;
  EXPECT_TRUE(seen) << "the damage went unnoticed";
}

INSTANTIATE_TEST_SUITE_P(Links, CorruptTest,
                         ::testing::Values(Damage{"LeftOutsideTheFile", 1, ndx::NLeft, 9999},
                                           Damage{"RightOutsideTheFile", 3, ndx::NRight, 123456},
                                           Damage{"ChildBackToTheRoot", 4, ndx::NLeft, 1},
                                           Damage{"RightChildLoop", 7, ndx::NRight, 3},
                                           Damage{"ParentLoop", 8, ndx::NParent, 8},
                                           Damage{"ParentOutsideTheFile", 15, ndx::NParent, 700},
                                           Damage{"WrongNodeNumber", 2, ndx::NSelf, 5},
                                           Damage{"HeaderKeyLength", 0, 10, 0}),
                         [](const ::testing::TestParamInfo<Damage>& p) {
                           return std::string(p.param.label);
                         });

// One node's key set to "ZZZZZZZZ" (out of order everywhere but at the last
// key): a walk either way ends in 222, never in a cycle or a short walk that
// reaches the end as if nothing were wrong.
TEST_F(IndexTest, KeyOutOfOrderEndsEveryWalkWith222) {
  OpenTable();
  for (int i = 1; i <= 15; ++i) Add("K" + std::to_string(100 + i));
  Build("N.IND", NameKey);
  const std::string clean = ReadFile(Path("N.IND"));
  int lastNode = 0;
  for (int n = 1; n <= 15; ++n)
    if (clean.substr(size_t(n * 29 + ndx::NKey), 4) == "K115") lastNode = n;
  ASSERT_GT(lastNode, 0);
  for (int n = 1; n <= 15; ++n) {
    if (n == lastNode) continue;
    for (bool forward : {true, false}) {
      SCOPED_TRACE("node " + std::to_string(n) + (forward ? " forward" : " backward"));
      std::string f = clean;
      f.replace(size_t(n * 29 + ndx::NKey), 8, "ZZZZZZZZ");
      WriteFile(Path("N.IND"), f);
      Open("N.IND", 1, NameKey);
      errors::ErrorCode = 0;
      forward ? table::GoTop() : table::GoBottom();
      int steps = 0;
      while (errors::ErrorCode == 0 && !(forward ? table::dEOF() : table::dBOF()) && steps < 100) {
        table::Skip(forward ? 1 : -1);
        ++steps;
      }
      EXPECT_EQ(errors::ErrorCode, 222) << steps << " steps: " << errors::ErrorMessage;
      EXPECT_LE(steps, 15);
      ndx::CloseIndexes(1);
    }
  }
}

TEST_F(IndexTest, TruncatedFileIsRefused) {
  OpenTable();
  for (int i = 1; i <= 5; ++i) Add("K" + std::to_string(i));
  Build("N.IND", NameKey);
  WriteFile(Path("N.IND"), ReadFile(Path("N.IND")).substr(0, 29 + 10));
  ndx::Set_Index_To(Path("N.IND"), 1, NameKey);
  EXPECT_EQ(errors::ErrorCode, 222) << errors::ErrorMessage;
  EXPECT_NE(errors::ErrorMessage.find(Path("N.IND")), std::string::npos);
  EXPECT_EQ(ndx::IndexFileName(1), "");
}

} // namespace
} // namespace indextest

namespace indextest {
namespace {

// A node whose record number is not the record its key was made from (0, a
// record past the table's end, another record): every way of reaching a
// record through the index checks it and ends in 222 naming the file,
// never showing the wrong contact or an empty one.
TEST_F(IndexTest, ARecordReachedThroughTheIndexMustHaveTheNodesKey) {
  OpenTable();
  const char* names[] = {"ALPHA", "BRAVO", "CHARLIE", "DELTA", "ECHO", "FOXTROT", "GOLF"};
  for (const char* n : names) Add(n);
  Build("N.IND", NameKey);
  const std::string sound = ReadFile(Path("N.IND"));
  // Node 1 holds the 4th key, DELTA of record 4.
  ASSERT_EQ(ndx::GetLong(reinterpret_cast<const uint8_t*>(sound.data()) + 29), 4);
  for (int32_t bad : {0, 9999, 6}) {
    SCOPED_TRACE(bad);
    std::string f = sound;
    ndx::SetLong(reinterpret_cast<uint8_t*>(f.data()) + 29, bad);
    WriteFile(Path("N.IND"), f);
    struct Way {
      const char* label;
      std::function<void()> go;
    } ways[] = {
        {"FIND", [] { ndx::FIND("DELTA"); }},
        {"Skip",
         [] {
           table::GoTop();
           for (int i = 0; i < 6 && errors::ErrorCode == 0; ++i) table::Skip(1);
         }},
        {"Skip back",
         [] {
           table::GoBottom();
           for (int i = 0; i < 6 && errors::ErrorCode == 0; ++i) table::Skip(-1);
         }},
    };
    for (const Way& w : ways) {
      SCOPED_TRACE(w.label);
      Open("N.IND", 1, NameKey);
      errors::ErrorCode = 0;
      w.go();
      EXPECT_EQ(errors::ErrorCode, 222);
      EXPECT_NE(errors::ErrorMessage.find(Path("N.IND")), std::string::npos)
          << errors::ErrorMessage;
      ndx::CloseIndexes(1);
    }
  }
  // The sound index reaches every record by its own key.
  WriteFile(Path("N.IND"), sound);
  Open("N.IND", 1, NameKey);
  for (const char* n : names) {
    ndx::FIND(n);
    ASSERT_EQ(errors::ErrorCode, 0) << errors::ErrorMessage;
    EXPECT_EQ(Buf.name.str().substr(0, std::strlen(n)), n);
  }
  int steps = 0;
  for (table::GoTop(); errors::ErrorCode == 0 && !table::dEOF(); table::Skip(1)) ++steps;
  EXPECT_EQ(errors::ErrorCode, 0) << errors::ErrorMessage;
  EXPECT_EQ(steps, 7);
}

} // namespace
} // namespace indextest

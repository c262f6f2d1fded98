// Built index files, byte for byte, on small tables worked out by hand; the
// build under a small heap through the sort work file; the build's refusals.
#include <filesystem>

#include "index_fixture.h"
#include "platform/files.h"

namespace indextest {
namespace {

std::string Long(int32_t v) {
  std::string s(4, '\0');
  ndx::SetLong(reinterpret_cast<uint8_t*>(s.data()), v);
  return s;
}

std::string Header(int k, int32_t first, int32_t last, int32_t count) {
  std::string h = "\x31\x54" + Long(first) + Long(last) + std::string(1, char(k)) +
                  std::string(2, '\0') + Long(count) + std::string(4, '\0');
  return h + std::string(size_t(k), '\0');
}

std::string Node(int32_t rec, int32_t self, int32_t right, int32_t left, int32_t parent,
                 const std::string& key) {
  return Long(rec) + Long(self) + Long(right) + Long(left) + Long(parent) +
         std::string(1, char(key.size())) + key;
}

// Reserved header bytes (11-12, 17-20 and the rest of node 0) carry nothing.
std::string MaskReserved(std::string file, int k) {
  if (file.size() >= size_t(21 + k)) {
    for (int i : {11, 12, 17, 18, 19, 20}) file[size_t(i)] = 0;
    for (int i = 21; i < 21 + k; ++i) file[size_t(i)] = 0;
  }
  return file;
}

struct HandCase {
  const char* label;
  std::vector<std::string> names; // records 1..n
  std::string expected;           // header and nodes, keys of 8 characters
};

class HandBuilt : public IndexTest, public ::testing::WithParamInterface<HandCase> {};

TEST_P(HandBuilt, FileMatchesTheLayout) {
  OpenTable();
  for (const std::string& n : GetParam().names) Add(n);
  int32_t at = table::RecNo();
  Build("H.IND", NameKey);
  EXPECT_EQ(table::RecNo(), at) << "the build keeps the table's position";
  std::string got = MaskReserved(ReadFile(Path("H.IND")), 8);
  EXPECT_EQ(got, MaskReserved(GetParam().expected, 8));
  EXPECT_FALSE(std::filesystem::exists(dir / "843~~567.$$$"));
}

const std::string B = "B       ", A = "A       ", X = "X       ";
std::string K(char c) { return std::string(1, c) + "       "; }

INSTANTIATE_TEST_SUITE_P(
    Tables, HandBuilt,
    ::testing::Values(
        // Empty table: header and the placeholder node 1.
        HandCase{"Empty", {}, Header(8, 0, 0, 0) + Node(0, 1, 0, 0, 0, std::string(8, '\0'))},
        HandCase{"One", {"B"}, Header(8, 1, 1, 1) + Node(1, 1, 0, 0, 0, B)},
        // Sorted: A (record 2), B (record 1); the middle of 1..2 is position 1.
        HandCase{"Two",
                 {"B", "A"},
                 Header(8, 2, 1, 2) + Node(2, 1, 2, 0, 0, A) + Node(1, 2, 0, 0, 1, B)},
        // Sorted A4 B6 C2 D7 E3 F5 G1: node 1 holds the 4th key, nodes 2 and 3
        // the 2nd and 6th, the left child numbered before the right one.
        HandCase{"Seven",
                 {"G", "C", "E", "A", "F", "B", "D"},
                 Header(8, 4, 1, 7) + Node(7, 1, 3, 2, 0, K('D')) + Node(6, 2, 5, 4, 1, K('B')) +
                     Node(5, 3, 7, 6, 1, K('F')) + Node(4, 4, 0, 0, 2, K('A')) +
                     Node(2, 5, 0, 0, 2, K('C')) + Node(3, 6, 0, 0, 3, K('E')) +
                     Node(1, 7, 0, 0, 3, K('G'))},
        // Equal keys: every left subtree empty, a chain in record order.
        HandCase{"AllEqual",
                 {"X", "X", "X", "X"},
                 Header(8, 1, 4, 4) + Node(1, 1, 2, 0, 0, X) + Node(2, 2, 3, 0, 1, X) +
                     Node(3, 3, 4, 0, 2, X) + Node(4, 4, 0, 0, 3, X)}),
    [](const ::testing::TestParamInfo<HandCase>& p) { return std::string(p.param.label); });

std::string NameFor(int i) {
  // Many repeats, not in order.
  return "N" + std::to_string((i * 7919) % 1500);
}

TEST_F(IndexTest, SmallHeapBuildsThroughTheWorkFileTheSameFile) {
  // Reference under a large heap.
  OpenTable();
  for (int i = 0; i < 3000; ++i) Add(NameFor(i));
  Build("BIG.IND", NameKey);
  std::string reference = ReadFile(Path("BIG.IND"));
  auto keys = KeysOf(NameKey);
  table::CloseDatabases();

  // A 32 KiB heap holds only part of the 3000 sort elements.
  platform::HeapInit(32 << 10);
  table::Use(Path("T.DBF"), &Buf, sizeof Buf);
  ASSERT_EQ(errors::ErrorCode, 0) << errors::ErrorMessage;
  Build("SMALL.IND", NameKey);
  EXPECT_EQ(MaskReserved(ReadFile(Path("SMALL.IND")), 8), MaskReserved(reference, 8));
  EXPECT_TRUE(ndx::CheckIndexFile(Path("SMALL.IND"), 8, keys).empty());
  EXPECT_FALSE(std::filesystem::exists(dir / "843~~567.$$$")) << "work file deleted";

  // The work file is created afresh: a planted symbolic link is removed, never
  // followed.
  std::filesystem::create_symlink(dir / "elsewhere", dir / "843~~567.$$$");
  ndx::MakeIndex(NameKey, Path("LINK.IND"));
  EXPECT_EQ(errors::ErrorCode, 0) << errors::ErrorMessage;
  EXPECT_FALSE(std::filesystem::exists(dir / "elsewhere"));
  EXPECT_FALSE(std::filesystem::is_symlink(dir / "843~~567.$$$"));
  EXPECT_TRUE(ndx::CheckIndexFile(Path("LINK.IND"), 8, keys).empty());
}

TEST_F(IndexTest, TooLittleMemoryToSortIs217) {
  platform::HeapInit(16 << 10);
  OpenTable();
  for (int i = 0; i < 20; ++i) Add(NameFor(i));
  std::vector<void*> eaten;
  while (platform::MaxAvail() > 2300) eaten.push_back(platform::GetMem(256));
  ndx::MakeIndex(NameKey, Path("M.IND"));
  EXPECT_EQ(errors::ErrorCode, 217);
  EXPECT_EQ(errors::ErrorMessage.rfind("Insufficient memory to sort keys: ", 0), 0u)
      << errors::ErrorMessage;
  for (void* p : eaten) platform::FreeMem(p);
}

TEST_F(IndexTest, BuildRefusals) {
  ndx::MakeIndex(NameKey, Path("A.IND"));
  EXPECT_EQ(errors::ErrorCode, 215);
  EXPECT_EQ(errors::ErrorMessage,
            "Database not open attempting to index to " + Path("A.IND") + ". [Index_On/MakeIndex]");

  OpenTable();
  Add("ONE");
  Add("TWO");
  ndx::MakeIndex(NameKey, "   ");
  EXPECT_EQ(errors::ErrorCode, 220);
  EXPECT_EQ(errors::ErrorMessage, "Index filename not specified. [Index_On/MakeIndex]");

  // Building an index that is open (here in another work area) is refused.
  Build("OPEN.IND", NameKey);
  Open("OPEN.IND", 1, NameKey);
  table::Select(2);
  OpenTable("U.DBF");
  ndx::MakeIndex(NameKey, Path("OPEN.IND"));
  EXPECT_EQ(errors::ErrorCode, 214);
  EXPECT_EQ(errors::ErrorMessage, Path("OPEN.IND") + "  [MakeIndex/INDEX_ON]");
  table::Select(1);
}

TEST_F(IndexTest, DefaultExtensionOnlyForANamePartWithoutOne) {
  OpenTable();
  Add("ONE");
  std::filesystem::create_directory(dir / "sub.d");
  struct {
    std::string given, made;
  } cases[] = {
      {"plain", "plain.IND"}, {"other.ndx", "other.ndx"}, {"sub.d/inner", "sub.d/inner.IND"}};
  for (auto& c : cases) {
    ndx::MakeIndex(NameKey, Path(c.given) + " NOCACHE");
    EXPECT_EQ(errors::ErrorCode, 0) << c.given << ": " << errors::ErrorMessage;
    EXPECT_TRUE(std::filesystem::exists(dir / c.made)) << c.given;
  }
}

} // namespace
} // namespace indextest

// Lookup edge cases and key upkeep on small tables whose trees are known.
#include "index_fixture.h"

namespace indextest {
namespace {

class KeysTest : public IndexTest {
protected:
  std::string NodeAt(const std::string& file, int n) {
    std::string f = ReadFile(Path(file));
    return f.substr(size_t(n) * 29, 29);
  }
  static int32_t Field(const std::string& node, int off) {
    return ndx::GetLong(reinterpret_cast<const uint8_t*>(node.data()) + off);
  }
  std::vector<std::string> Problems(const std::string& file, const ndx::KeyMaker& km) {
    for (int s = 1; s <= ndx::MaxOrders; ++s)
      if (ndx::SlotIndex(s)) ndx::WriteHeader(s);
    return ndx::CheckIndexFile(Path(file), int(km().size()), KeysOf(km));
  }
};

TEST_F(KeysTest, FindEdgeCases) {
  OpenTable();
  for (const char* n : {"DL1AB", "DL1AA", "K1ABC", "DL2X", "W1AW"}) Add(n);
  Build("N.IND", NameKey);
  Open("N.IND", 1, NameKey);
  table::Go(3);

  // An empty key moves nothing.
  ndx::FIND("");
  EXPECT_FALSE(ndx::Found);
  EXPECT_EQ(table::RecNo(), 3);

  // A prefix of several keys lands on the first of them in key order.
  ndx::FIND("DL");
  EXPECT_TRUE(ndx::Found);
  EXPECT_EQ(table::RecNo(), 2); // DL1AA
  table::Skip(1);
  EXPECT_EQ(table::RecNo(), 1); // DL1AB
  table::Skip(1);
  EXPECT_EQ(table::RecNo(), 4); // DL2X, no longer DL1

  // A key longer than the key length compares only its first k characters.
  ndx::FIND("W1AW    EXTRA");
  EXPECT_TRUE(ndx::Found);
  EXPECT_EQ(table::RecNo(), 5);

  // A miss leaves the table past its end; Skip(-1) reaches the last key.
  ndx::FIND("ZZ");
  EXPECT_FALSE(ndx::Found);
  EXPECT_EQ(table::RecNo(), 6);
  EXPECT_TRUE(table::dEOF());
  table::Skip(-1);
  EXPECT_EQ(table::RecNo(), 5);
  EXPECT_FALSE(table::dEOF());

  // The same from the beginning of the file: BOF does not survive a miss.
  table::GoTop();
  table::Skip(-1);
  ASSERT_TRUE(table::dBOF());
  ndx::FIND("A");
  EXPECT_FALSE(table::dBOF());
  table::Skip(-1);
  EXPECT_EQ(table::RecNo(), 5);
}

TEST_F(KeysTest, EqualKeysFindTheFirstInsertedAndGoFindsTheRightOne) {
  OpenTable();
  for (int i = 0; i < 5; ++i) Add("SAME");
  Build("N.IND", NameKey);
  Open("N.IND", 1, NameKey);
  ndx::FIND("SAME");
  EXPECT_EQ(table::RecNo(), 1) << "after a build: the lowest record number";
  // Moving record 2 away and back puts it after the others.
  table::Go(2);
  Buf.name.set(Pad("OTHER", 8));
  table::Replace();
  Buf.name.set(Pad("SAME", 8));
  table::Replace();
  table::Go(4);
  table::Skip(1);
  EXPECT_EQ(table::RecNo(), 5);
  table::Skip(1);
  EXPECT_EQ(table::RecNo(), 2);
  table::Skip(1);
  EXPECT_TRUE(table::dEOF());
  EXPECT_TRUE(Problems("N.IND", NameKey).empty());

  // Equal keys appended after records with that key: insertion order.
  table::ClearRecord();
  Buf.name.set(Pad("AAA", 8));
  table::Append(); // record 6
  Add("AAA");      // record 7
  ndx::FIND("AAA");
  EXPECT_EQ(table::RecNo(), 6);
}

TEST_F(KeysTest, ReplaceWithoutKeyChangeWritesNoNode) {
  OpenTable();
  for (const char* n : {"B", "A", "C"}) Add(n, "T");
  Build("N.IND", NameKey);
  Build("T.IND", TagKey);
  Open("N.IND", 1, NameKey);
  Open("T.IND", 2, TagKey);
  std::string n = ReadFile(Path("N.IND")), t = ReadFile(Path("T.IND"));
  table::Go(2);
  table::Replace();
  EXPECT_EQ(ReadFile(Path("N.IND")), n);
  EXPECT_EQ(ReadFile(Path("T.IND")), t);
  // A change of one key touches only that index, and the file grows by no node.
  Buf.name.set(Pad("Z", 8));
  table::Replace();
  EXPECT_EQ(ReadFile(Path("T.IND")), t);
  EXPECT_NE(ReadFile(Path("N.IND")), n);
  EXPECT_EQ(ReadFile(Path("N.IND")).size(), n.size());
  EXPECT_TRUE(Problems("N.IND", NameKey).empty());
}

TEST_F(KeysTest, OneRecordTableRewritesNodeOneOfEveryIndex) {
  OpenTable();
  Add("ONLY", "ONE");
  Build("N.IND", NameKey);
  Build("T.IND", TagKey);
  Open("N.IND", 1, NameKey);
  Open("T.IND", 2, TagKey);
  Buf.name.set(Pad("CHANGED", 8));
  Buf.tag.set("TWO");
  table::Replace();
  EXPECT_EQ(NodeAt("N.IND", 1).substr(21), "CHANGED ");
  EXPECT_EQ(ReadFile(Path("T.IND")).substr(24 + 21, 3), "TWO");
  EXPECT_EQ(ReadFile(Path("N.IND")).size(), 2u * 29);
  EXPECT_TRUE(Problems("N.IND", NameKey).empty());
  EXPECT_TRUE(Problems("T.IND", TagKey).empty());
}

TEST_F(KeysTest, FirstKeyBecomingLastUpdatesBothEnds) {
  OpenTable();
  for (const char* n : {"M", "A", "Q"}) Add(n);
  Build("N.IND", NameKey);
  Open("N.IND", 1, NameKey);
  table::Go(2); // A, the first key
  Buf.name.set(Pad("ZZZ", 8));
  table::Replace();
  ndx::IndexFile* ix = ndx::SlotIndex(1);
  EXPECT_EQ(ndx::GetLong(ix->header + ndx::HFirst), 1);
  EXPECT_EQ(ndx::GetLong(ix->header + ndx::HLast), 2);
  table::GoBottom();
  EXPECT_EQ(table::RecNo(), 2);
  EXPECT_TRUE(Problems("N.IND", NameKey).empty());
}

TEST_F(KeysTest, DeletingARootWithOnlyARightSubtreeKeepsNodeOneAsRoot) {
  OpenTable();
  Add("A");
  Add("B"); // tree: node 1 = A (record 1), node 2 = B as its right child
  Build("N.IND", NameKey);
  Open("N.IND", 1, NameKey);
  table::Go(1);
  Buf.name.set(Pad("C", 8));
  table::Replace();
  // B moved up into node 1; C took the freed node 2 as its right child.
  std::string n1 = NodeAt("N.IND", 1), n2 = NodeAt("N.IND", 2);
  EXPECT_EQ(Field(n1, ndx::NRec), 2);
  EXPECT_EQ(n1.substr(21, 1), "B");
  EXPECT_EQ(Field(n1, ndx::NRight), 2);
  EXPECT_EQ(Field(n1, ndx::NParent), 0);
  EXPECT_EQ(Field(n2, ndx::NRec), 1);
  EXPECT_EQ(n2.substr(21, 1), "C");
  EXPECT_EQ(Field(n2, ndx::NParent), 1);
  EXPECT_EQ(ReadFile(Path("N.IND")).size(), 3u * 29);
  EXPECT_TRUE(Problems("N.IND", NameKey).empty());
}

TEST_F(KeysTest, AppendToAnEmptyIndexReplacesThePlaceholder) {
  OpenTable();
  Build("N.IND", NameKey);
  Open("N.IND", 1, NameKey);
  EXPECT_TRUE(table::dEOF());
  Add("FIRST");
  EXPECT_FALSE(table::dEOF());
  EXPECT_FALSE(table::dBOF());
  ndx::IndexFile* ix = ndx::SlotIndex(1);
  EXPECT_EQ(ndx::GetLong(ix->header + ndx::HCount), 1);
  EXPECT_EQ(ndx::GetLong(ix->header + ndx::HFirst), 1);
  EXPECT_EQ(ndx::GetLong(ix->header + ndx::HLast), 1);
  EXPECT_EQ(NodeAt("N.IND", 1).substr(21), "FIRST   ");
  EXPECT_EQ(ReadFile(Path("N.IND")).size(), 2u * 29);
  Add("SECOND");
  EXPECT_TRUE(Problems("N.IND", NameKey).empty());
  // Closing writes the header; the file opens again.
  ndx::CloseIndexes(1);
  Open("N.IND", 1, NameKey);
}

TEST_F(KeysTest, SoundexCodes) {
  struct {
    const char* in;
    const char* code;
  } cases[] = {{"Robert", "6163"},  {"Pfister", "1236"},    {"Lee", "4000"},
               {"Jackson", "2500"}, {"K1ABC", "2120"},      {"Ashcraft", "2613"},
               {"Tymczak", "3520"}, {"1234 AEIOU", "0000"}, {"   ", "0000"},
               {"robert  ", "6163"}};
  for (auto& c : cases) EXPECT_EQ(ndx::SoundexCode(c.in), c.code) << c.in;
  EXPECT_EQ(ndx::Complement(std::string("\x00\x7f\xff", 3)), std::string("\xff\x80\x00", 3));
}

} // namespace
} // namespace indextest

// Cross-checks with independent readers and writers of memo files
// (python3-dbf and dbfread): what the store writes they read exactly, and
// what python3-dbf writes the store reads exactly.
#include "store_fixture.h"

#include <sstream>

using namespace memotest;

namespace {

const std::string Script = std::string(TAVO_SOURCE_DIR) + "/tests/memo/dbf_crosscheck.py";

std::string Hex(const std::string& s) {
  static const char* d = "0123456789abcdef";
  std::string out;
  for (unsigned char c : s) {
    out += d[c >> 4];
    out += d[c & 15];
  }
  return out;
}

class MemoCrossCheck : public MemoStore {
protected:
  // Runs the script; its standard output split into lines.
  std::vector<std::string> Python(const std::string& args) {
    std::string out = Path("py.out"), err = Path("py.err");
    std::string cmd =
        "/usr/bin/python3 '" + Script + "' " + args + " >'" + out + "' 2>'" + err + "'";
    int rc = std::system(cmd.c_str());
    EXPECT_EQ(rc, 0) << ReadAll(err);
    std::vector<std::string> lines;
    std::istringstream in(ReadAll(out));
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
  }
  // The memo text the store writes for these lines.
  static std::string Text(const std::vector<std::string>& lines) {
    std::string s;
    for (const auto& l : lines) s += l + "\r\n";
    return s;
  }
};

std::vector<std::vector<std::string>> SampleMemos() {
  std::vector<std::string> long1, long2;
  for (int i = 0; i < 40; ++i) long1.push_back("line " + std::to_string(i) + std::string(30, 'x'));
  // A CR as the last byte of a block and its LF in the next one.
  long2 = {std::string(200, 'a'), std::string(200, 'b'), std::string(107, 'c'), "after"};
  return {
      {"QSO on 28.4 MHz", "good signal"},
      {},
      {"Gr\x81\xE1"
       "e aus M\x81nchen \x84\x94"}, // code page 437 letters
      long1,
      long2,
      {"", "blank line first and last", ""},
      {std::string(254, 'z')},
  };
}

TEST_F(MemoCrossCheck, MemosWrittenByTheStoreReadExactlyByBothReaders) {
  OpenNotes();
  const auto memos = SampleMemos();
  for (size_t i = 0; i < memos.size(); ++i) AppendNote("n" + std::to_string(i), memos[i]);
  // A second copy of the first memo, as after an edit: the old copy is
  // abandoned, the record points at the new one.
  table::Go(1);
  rec.info.set(Store({"edited", "text"}));
  table::Replace();
  table::CloseDatabases();

  for (const char* lib : {"dbf", "dbfread"}) {
    SCOPED_TRACE(lib);
    auto got = Python(std::string("dump ") + lib + " '" + Path("NOTES.DBF") + "'");
    ASSERT_EQ(got.size(), memos.size());
    EXPECT_EQ(got[0], Hex(Text({"edited", "text"})));
    for (size_t i = 1; i < memos.size(); ++i) EXPECT_EQ(got[i], Hex(Text(memos[i]))) << i;
  }
}

TEST_F(MemoCrossCheck, MemosWrittenByPythonDbfReadExactlyAndBothSidesAppend) {
  // Texts as other programs store them: without CR LF at the end.
  const std::vector<std::string> texts = {
      "first\r\nsecond",
      "one line",
      std::string(300, 'q') + "\r\n" + std::string(250, 'r') + "\r\nlast line",
      "ends with line end\r\n",
  };
  const std::vector<std::vector<std::string>> expected = {
      {"first", "second"},
      {"one line"},
      {std::string(254, 'q'), std::string(46, 'q'), std::string(250, 'r'), "last line"},
      {"ends with line end"},
  };
  std::string list;
  for (const auto& t : texts) list += Hex(t) + "\n";
  WriteAll(Path("memos.txt"), list);
  Python("create '" + Path("py.dbf") + "' '" + Path("memos.txt") + "'");

  table::Use(Path("py.dbf"), &rec, sizeof rec);
  ASSERT_EQ(errors::ErrorCode, 0) << errors::ErrorMessage;
  ASSERT_NE(memo::CurrentMemo(), nullptr);
  for (int r = 1; r <= int(texts.size()); ++r) {
    table::Go(r);
    ASSERT_TRUE(memo::ReadMemo(rec.info.get()));
    EXPECT_EQ(Lines(), expected[r - 1]) << r;
  }
  // The store appends a new copy of record 2 behind python's memos.
  table::Go(2);
  ASSERT_TRUE(memo::ReadMemo(rec.info.get()));
  editor::StoreLine(2, "added by the store");
  rec.info.set(memo::WriteMemo());
  ASSERT_GT(rec.info.get(), 0);
  table::Replace();
  table::CloseDatabases();

  // Python reads everything and appends behind the store's copy.
  Python("append '" + Path("py.dbf") + "' " + Hex("from python\r\nagain"));
  auto got = Python("dump dbf '" + Path("py.dbf") + "'");
  ASSERT_EQ(got.size(), 5u);
  EXPECT_EQ(got[0], Hex(texts[0]));
  EXPECT_EQ(got[1], Hex("one line\r\nadded by the store\r\n"));
  EXPECT_EQ(got[2], Hex(texts[2]));
  EXPECT_EQ(got[4], Hex("from python\r\nagain"));

  table::Use(Path("py.dbf"), &rec, sizeof rec);
  table::Go(5);
  ASSERT_TRUE(memo::ReadMemo(rec.info.get()));
  EXPECT_EQ(Lines(), (std::vector<std::string>{"from python", "again"}));
  table::Go(2);
  ASSERT_TRUE(memo::ReadMemo(rec.info.get()));
  EXPECT_EQ(Lines(), (std::vector<std::string>{"one line", "added by the store"}));
}

TEST_F(MemoCrossCheck, PackedMemoFileReadsExactlyByBothReaders) {
  OpenNotes();
  const auto memos = SampleMemos();
  for (size_t i = 0; i < memos.size(); ++i) AppendNote("n" + std::to_string(i), memos[i]);
  for (int r = 1; r <= 3; ++r) { // abandon a copy of each of the first three
    table::Go(r);
    rec.info.set(Store({"copy " + std::to_string(r)}));
    table::Replace();
  }
  memo::PackMemoFile();
  ASSERT_EQ(errors::ErrorCode, 0) << errors::ErrorMessage;
  table::CloseDatabases();
  for (const char* lib : {"dbf", "dbfread"}) {
    SCOPED_TRACE(lib);
    auto got = Python(std::string("dump ") + lib + " '" + Path("NOTES.DBF") + "'");
    ASSERT_EQ(got.size(), memos.size());
    for (size_t i = 0; i < memos.size(); ++i) {
      std::string want = i < 3 ? Text({"copy " + std::to_string(i + 1)}) : Text(memos[i]);
      EXPECT_EQ(got[i], Hex(want)) << i;
    }
  }
}

} // namespace

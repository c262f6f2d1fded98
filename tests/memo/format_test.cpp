// The memo file format on its own: reading a memo into lines, appending a
// memo, copying a memo for a pack. No table is involved.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "memo/format.h"
#include "memo/pack_copy.h"
#include "memo_fixture.h"

using namespace memotest;

namespace {

// Tests build a memo file as a string of bytes, open it with Open, work on it through Read and
// Append, and compare the raw bytes on disk or the lines that come back.
class MemoFormat : public ::testing::Test {
protected:
  void SetUp() override { dir = MakeTempDir("fmt"); }
  void TearDown() override {
    // A test may have closed the file itself, as BlockNumbersOutsideTheFile does.
    if (platform::FileIsOpen(file)) platform::FileClose(file);
    std::filesystem::remove_all(dir);
  }
  // Writes the image as the memo file and opens it.
  void Open(const std::string& image) {
    // A test may call Open several times; the handle of the previous image is closed before the
    // same path is written again.
    if (platform::FileIsOpen(file)) platform::FileClose(file);
    path = (dir / "T.DBT").string();
    WriteAll(path, image);
    ASSERT_EQ(platform::FileOpen(path, file), 0);
  }
  // With preview 0 the whole memo is read. The callback checks that line numbers start at 1 and
  // rise without gaps, and returns true to go on.
  memo::ReadOutcome Read(int32_t block, std::vector<std::string>& lines, int capacity = 1024,
                         int preview = 0) {
    lines.clear();
    return memo::ReadMemoLines(file, block, capacity, preview, [&](int n, const std::string& s) {
      EXPECT_EQ(n, int(lines.size()) + 1);
      lines.push_back(s);
      return true;
    });
  }
  // abandoned is the number of blocks to add to the header's count of abandoned blocks.
  memo::WriteOutcome Append(const std::vector<std::string>& lines, int32_t abandoned = 0,
                            bool wrap = false) {
    return memo::AppendMemo(file, lines, int(lines.size()), wrap, abandoned);
  }
  std::filesystem::path dir;
  std::string path;
  platform::File file;
};

// A memo image with the text at block 1.
std::string WithMemoAt1(const std::string& text) {
  // The empty file is 513 bytes long; cutting it to 512 drops the marker byte, so the text starts
  // exactly at block 1. No end byte is added: a text that needs one must bring its own.
  std::string img = memo::EmptyMemoFile();
  img.resize(512);
  img += text;
  PutWord(img, 0, memo::NextFreeBlock(img.size()));
  return img;
}

TEST_F(MemoFormat, FirstMemoGoesOverTheEmptyMarkerSecondStartsOnTheNextBlock) {
  Open(memo::EmptyMemoFile());
  ASSERT_EQ(ReadAll(path).size(), 513u);

  // The text takes 10 + 2 + 2 bytes and two end bytes, 16 in all, so the file ends at 528 and the
  // next free block is 2.
  auto w = Append({"0123456789", ""});
  ASSERT_EQ(w.code, 0);
  EXPECT_EQ(w.block, 1);
  std::string img = ReadAll(path);
  EXPECT_EQ(img.substr(512), std::string("0123456789\r\n\r\n\x1a\x1a"));
  EXPECT_EQ(Word(img, 0), 2u);
  EXPECT_EQ(Word(img, 32), 0u);

  w = Append({"second"});
  ASSERT_EQ(w.code, 0);
  EXPECT_EQ(w.block, 2);
  img = ReadAll(path);
  // Block 2 starts at byte 1024. The gap from 528 up to there has to be filled with zero bytes.
  ASSERT_EQ(img.size(), 1024u + 10);
  EXPECT_EQ(img.substr(528, 1024 - 528), std::string(1024 - 528, '\0'));
  EXPECT_EQ(img.substr(1024), std::string("second\r\n\x1a\x1a"));
  EXPECT_EQ(Word(img, 0), 3u);
}

// The header's next free block: the file size in blocks, rounded up; a
// file that ends on a block boundary has no part-used block.
TEST_F(MemoFormat, NextFreeBlockIsTheSizeInBlocksRoundedUp) {
  // The result is never below 1, because block 0 is the header. Size 513 is the empty file, whose
  // single marker byte the first memo overwrites, so it gives 1 where plain rounding would give 2;
  // from 514 on the rounding holds.
  const struct {
    uint64_t size;
    uint32_t next;
  } cases[] = {{0, 1},    {512, 1},  {513, 1},  {514, 2},   {1023, 2},
               {1024, 2}, {1025, 3}, {1536, 3}, {5120, 10}, {5121, 11}};
  for (const auto& c : cases) EXPECT_EQ(memo::NextFreeBlock(c.size), c.next) << c.size;
}

TEST_F(MemoFormat, AMemoEndingOnABlockBoundaryIsFollowedOnTheNextBlock) {
  std::string img = memo::EmptyMemoFile();
  img.resize(512);
  // 510 characters and two end bytes fill the 512 bytes of block 1, so the file ends at 1024 and
  // the next memo follows without padding.
  img += std::string(510, 'x') + "\x1a\x1a"; // block 1, full
  PutWord(img, 0, 2);
  Open(img);
  auto w = Append({"next"});
  ASSERT_EQ(w.code, 0);
  EXPECT_EQ(w.block, 2);
  img = ReadAll(path);
  ASSERT_EQ(img.size(), 1024u + 8);
  EXPECT_EQ(img.substr(1024), std::string("next\r\n\x1a\x1a"));
  EXPECT_EQ(Word(img, 0), 3u);
}

// No lines and one empty line both count as empty: the result is block 0 and the file stays byte
// for byte the same.
TEST_F(MemoFormat, EmptyTextStoresNothing) {
  for (const auto& lines : {std::vector<std::string>{}, std::vector<std::string>{""}}) {
    Open(memo::EmptyMemoFile());
    auto w = Append(lines);
    EXPECT_TRUE(w.empty);
    EXPECT_EQ(w.block, 0);
    EXPECT_EQ(ReadAll(path), memo::EmptyMemoFile());
  }
  // Two empty lines are text.
  Open(memo::EmptyMemoFile());
  EXPECT_EQ(Append({"", ""}).block, 1);
}

TEST_F(MemoFormat, MemoFileShorterThanItsHeaderGetsTheMemoAfterTheHeader) {
  // A file cut inside its header (or a 512-byte header written by another
  // program): the memo never lands on block 0.
  for (size_t len : {0u, 4u, 100u, 512u}) {
    // The image is all zero bytes, so the header names block 0 as the next free one where it is
    // long enough to hold that number; the memo must still go to block 1.
    Open(std::string(len, '\0'));
    auto w = Append({"kept"});
    ASSERT_EQ(w.code, 0) << len;
    EXPECT_EQ(w.block, 1) << len;
    std::vector<std::string> lines;
    ASSERT_EQ(Read(1, lines).code, 0);
    EXPECT_EQ(lines, std::vector<std::string>{"kept"}) << len;
  }
}

// Each append adds its number to the word at byte 32 instead of replacing it: 3 + 0 + 2 gives 5.
TEST_F(MemoFormat, AbandonedBlocksAccumulateInTheHeader) {
  Open(memo::EmptyMemoFile());
  Append({"a"}, 3);
  Append({"b"}, 0);
  Append({"c"}, 2);
  EXPECT_EQ(Word(ReadAll(path), 32), 5u);
}

TEST_F(MemoFormat, WordWrapParagraphMarkBecomesSoftLineEnd) {
  Open(memo::EmptyMemoFile());
  // A line with the mark ends in 8D LF instead of CR LF. Only the first mark of a line is taken
  // out, so the third line keeps its second one. The first line has no mark and keeps CR LF.
  Append({"wrapped", "end\xAE", "x\xAEy\xAE"}, 0, true);
  EXPECT_EQ(ReadAll(path).substr(512), std::string("wrapped\r\nend\x8D\nxy\xAE\x8D\n\x1a\x1a"));
  // Without word wrap the mark is an ordinary character.
  Open(memo::EmptyMemoFile());
  Append({"end\xAE"}, 0, false);
  EXPECT_EQ(ReadAll(path).substr(512), std::string("end\xAE\r\n\x1a\x1a"));
}

TEST_F(MemoFormat, ReadingSplitsLinesAtCarriageReturnOnly) {
  const std::string x254(254, 'x');
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::string> lines;
  };
  // A line is cut after 254 characters, so 300 give 254 and 46. A CR LF right after a full line
  // ends that line and adds no empty one, so 508 characters give two lines, not three. The zero
  // byte case passes its length, 6, because a C string would stop at the zero.
  const std::vector<Case> cases = {
      {"plain", "a\r\nb\r\n\x1a", {"a", "b"}},
      {"last line without CR LF", "a\r\nlast\x1a\x1a", {"a", "last"}},
      {"only a line without CR LF", "alone\x1a", {"alone"}},
      {"ends at end of file", "a\r\nb", {"a", "b"}},
      {"empty lines", "\r\n\r\n\x1a", {"", ""}},
      {"end byte right after CR", "a\r\x1a", {"a"}},
      {"bare CR keeps the next byte", "a\rb\r\n\x1a", {"a", "b"}},
      {"soft line end stays in the line", "a\x8D\nb\r\n\x1a", {"a\x8D\nb"}},
      {"bare LF stays in the line", "a\nb\r\n\x1a", {"a\nb"}},
      {"nothing", "\x1a", {}},
      {"long line goes on", std::string(300, 'x') + "\r\n\x1a", {x254, std::string(46, 'x')}},
      {"254 characters exactly", x254 + "\r\n\x1a", {x254}},
      {"508 characters", x254 + x254 + "\r\n\x1a", {x254, x254}},
      {"zero bytes are characters", std::string("a\0b\r\n\x1a", 6), {std::string("a\0b", 3)}},
  };
  for (const auto& c : cases) {
    Open(WithMemoAt1(c.text));
    std::vector<std::string> lines;
    auto r = Read(1, lines);
    EXPECT_EQ(r.code, 0) << c.what;
    EXPECT_EQ(lines, c.lines) << c.what;
    EXPECT_EQ(r.lines, int(c.lines.size())) << c.what;
  }
}

TEST_F(MemoFormat, LineEndAcrossABlockBoundaryReadsLikeAnyOther) {
  // Text so that a CR is the last byte of block 1 and its LF the first of
  // block 2; then the same lines placed so that nothing crosses.
  const std::string a(200, 'a'), b(200, 'b'), c(107, 'c');
  // The text starts at byte 512 of the file, so after these 511 bytes the CR lands on byte 1023,
  // the last of block 1, and whatever follows opens block 2.
  const std::string first = a + "\r\n" + b + "\r\n" + c; // 511 bytes
  // After the CR come in turn an LF at the end of the file, an LF with the end byte, an LF with
  // another line, and the end byte without any LF.
  for (const std::string& after : {std::string("\n"), std::string("\n\x1a"),
                                   std::string("\nd\r\n\x1a"), std::string("\x1a")}) {
    std::string text = first + "\r" + after;
    Open(WithMemoAt1(text));
    ASSERT_EQ(uint8_t(ReadAll(path)[1023]), 13);
    std::vector<std::string> crossing;
    auto r = Read(1, crossing);
    ASSERT_EQ(r.code, 0);

    // The CR LF in front moves the line end wholly into block 2 and reads as one empty first line,
    // which is erased before the comparison.
    Open(WithMemoAt1("\r\n" + text)); // shifted by two bytes
    std::vector<std::string> shifted;
    ASSERT_EQ(Read(1, shifted).code, 0);
    shifted.erase(shifted.begin());
    EXPECT_EQ(crossing, shifted);
    ASSERT_GE(crossing.size(), 3u);
    EXPECT_EQ(crossing[2], c);
    // Only the variant with the line "d" is longer than two bytes; the others add no line after c.
    if (after.size() > 2)
      EXPECT_EQ(crossing.back(), "d");
    else
      EXPECT_EQ(crossing.size(), 3u);
  }
  // The LF is skipped, not taken as text of the next line.
  Open(WithMemoAt1(first + "\r\nnext\r\n\x1a"));
  std::vector<std::string> lines;
  auto r = Read(1, lines);
  EXPECT_EQ(lines, (std::vector<std::string>{a, b, c, "next"}));
  // The text is 520 bytes long, 8 more than a block.
  EXPECT_EQ(r.blocksRead, 2);
}

TEST_F(MemoFormat, BlockNumbersOutsideTheFile) {
  std::string img = WithMemoAt1("one\r\n\x1a");
  // The file now ends at byte 1024, so block 1 is the last one in it and block 2 would start
  // exactly at its end.
  img = Pad(img, 1024);
  Open(img);
  std::vector<std::string> lines;
  EXPECT_EQ(Read(3, lines).code, 1003);
  EXPECT_EQ(Read(-1, lines).code, 1003);
  EXPECT_EQ(Read(INT32_MIN, lines).code, 1003);
  // The byte offset of this block does not fit in 32 bits; a product that wrapped round could land
  // inside the file.
  EXPECT_EQ(Read(INT32_MAX, lines).code, 1003);
  // Exactly the end of the file: an empty memo.
  auto r = Read(2, lines);
  EXPECT_EQ(r.code, 0);
  EXPECT_TRUE(lines.empty());
  EXPECT_EQ(r.blocksRead, 0);
  // Block 0 never touches the file.
  platform::FileClose(file);
  EXPECT_EQ(Read(0, lines).code, 0);
}

TEST_F(MemoFormat, LinesBeyondTheCapacityAreCountedButNotStored) {
  std::string text;
  for (int i = 1; i <= 10; ++i) text += "line " + std::to_string(i) + "\r\n";
  Open(WithMemoAt1(text + "\x1a"));
  std::vector<std::string> lines;
  // Reading goes on past the fourth line, so r.lines gives the full count of 10 while four lines
  // are delivered. A capacity of exactly 10 is enough and does not count as truncated.
  auto r = Read(1, lines, 4);
  EXPECT_EQ(r.code, 0);
  EXPECT_TRUE(r.truncated);
  EXPECT_EQ(r.lines, 10);
  EXPECT_EQ(lines, (std::vector<std::string>{"line 1", "line 2", "line 3", "line 4"}));
  r = Read(1, lines, 10);
  EXPECT_FALSE(r.truncated);
}

// A callback that returns false stops the read with code 217. It refuses the second line here, so
// the third is never offered.
TEST_F(MemoFormat, NoMemoryForALineStopsTheRead) {
  Open(WithMemoAt1("a\r\nb\r\nc\r\n\x1a"));
  int stored = 0;
  auto r =
      memo::ReadMemoLines(file, 1, 1024, 0, [&](int, const std::string&) { return ++stored < 2; });
  EXPECT_EQ(r.code, 217);
  EXPECT_EQ(stored, 2);
}

TEST_F(MemoFormat, PreviewStopsAtTheEndOfTheBlockThatFillsTheWindow) {
  std::string text;
  for (int i = 0; i < 300; ++i) text += "row\r\n"; // 5 bytes a line, about 100 a block
  Open(WithMemoAt1(text + "\x1a"));
  std::vector<std::string> lines;
  // Block 1 holds 102 whole rows, enough for a window of 20. A window of 150 needs block 2 as
  // well, and reading stops there although the memo goes on.
  auto r = Read(1, lines, 1024, 20);
  EXPECT_EQ(r.blocksRead, 1);
  EXPECT_GE(lines.size(), 20u);
  EXPECT_LT(lines.size(), 300u);
  r = Read(1, lines, 1024, 150);
  EXPECT_EQ(r.blocksRead, 2);
  r = Read(1, lines);
  EXPECT_EQ(lines.size(), 300u);
}

TEST_F(MemoFormat, ManyMemosReadBackExactly) {
  // The fixed seed gives the same memos on each run.
  std::mt19937 rng(6);
  Open(memo::EmptyMemoFile());
  std::vector<std::pair<int32_t, std::vector<std::string>>> stored;
  for (int m = 0; m < 60; ++m) {
    std::vector<std::string> lines(1 + rng() % 40);
    for (auto& line : lines) {
      // Lengths run from 0 to 254, the longest line that reading does not split.
      line.resize(rng() % 255);
      for (char& c : line) {
        uint8_t b;
        // CR and the end byte 26 are left out because they would end the line or the memo; every
        // other byte value must come back unchanged.
        do b = uint8_t(rng());
        while (b == 13 || b == 26);
        c = char(b);
      }
    }
    // A single empty line would store nothing and get no block to read back.
    if (lines.size() == 1 && lines[0].empty()) lines[0] = "x";
    auto w = Append(lines);
    ASSERT_EQ(w.code, 0);
    stored.push_back({w.block, lines});
  }
  // Reading starts only after all 60 appends, so a later memo that overwrote an earlier one would
  // show up here.
  for (const auto& [block, lines] : stored) {
    std::vector<std::string> back;
    ASSERT_EQ(Read(block, back).code, 0);
    EXPECT_EQ(back, lines) << "block " << block;
  }
}

TEST_F(MemoFormat, DamagedFilesNeverBreakReading) {
  std::mt19937 rng(1003);
  for (int round = 0; round < 20; ++round) {
    std::string img(rng() % 5000, '\0');
    // At least a quarter of the bytes are CR, which makes many short lines and line ends at block
    // boundaries.
    for (char& c : img) c = char(rng() % 4 == 0 ? 13 : rng());
    Open(img);
    // Goes past the end of the file, so that blocks outside it are tried too, as is -1.
    const int32_t last = int32_t(img.size() / 512) + 2;
    for (int32_t b = -1; b <= last; ++b) {
      std::vector<std::string> lines;
      auto r = Read(b, lines, 50);
      EXPECT_TRUE(r.code == 0 || r.code == 1003) << r.code;
      for (const auto& l : lines) EXPECT_LE(l.size(), memo::kMaxLine);
    }
    // A memo appended to a damaged file is still found where it was put.
    auto w = Append({"after damage"});
    ASSERT_EQ(w.code, 0);
    std::vector<std::string> lines;
    Read(w.block, lines);
    EXPECT_EQ(lines, std::vector<std::string>{"after damage"});
  }
}

TEST_F(MemoFormat, CopyForPackEndsEveryMemoAndStartsOnABlock) {
  // Memo 1 ends normally, memo 3 runs to the end of the file unterminated.
  std::string img = WithMemoAt1("one\r\n\x1a");
  // Byte 1536 is the start of block 3.
  img = Pad(img, 1536) + "three\r\nno end";
  Open(img);
  uint64_t fromSize = img.size();

  platform::File to;
  std::string toPath = (dir / "T.$$$").string();
  ASSERT_EQ(platform::FileCreate(toPath, to), 0);
  // The copy needs its header block first: CopyMemo appends at toSize, and 512 makes the first
  // memo land on block 1.
  std::string header(512, '\0');
  ASSERT_EQ(platform::FileWrite(to, header.data(), header.size()), 0);
  uint64_t toSize = 512;
  int32_t nb = 0;
  // New block numbers follow the order of copying, not the old numbers: old block 3 becomes 1 and
  // old block 1 becomes 2.
  EXPECT_EQ(memo::CopyMemo(file, fromSize, 3, to, toSize, nb), 0);
  EXPECT_EQ(nb, 1);
  EXPECT_EQ(memo::CopyMemo(file, fromSize, 1, to, toSize, nb), 0);
  EXPECT_EQ(nb, 2);
  // Block 4 would start at byte 2048, beyond the source's 1549 bytes.
  EXPECT_EQ(memo::CopyMemo(file, fromSize, 4, to, toSize, nb), 1003);
  EXPECT_EQ(memo::CopyMemo(file, fromSize, -2, to, toSize, nb), 1003);
  platform::FileClose(to);
  std::string out = ReadAll(toPath);
  // Both copies end in two end bytes, although memo 3 had none and memo 1 had one. The first is
  // padded to a full block; the last is not.
  EXPECT_EQ(out.substr(512, 1024 - 512), Pad("three\r\nno end\x1a\x1a", 512));
  EXPECT_EQ(out.substr(1024), std::string("one\r\n\x1a\x1a"));
}

} // namespace

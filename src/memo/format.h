// The memo file format and the file-level reading and writing of one memo.
//
// Memo file, 512-byte blocks, numbers little-endian:
//   0   u32  next free block: file size / 512, rounded up
//   32  u32  abandoned blocks: blocks of copies read for editing and stored anew
//   512 * n  memo text starting at block n (n >= 1)
// Memo text: lines ended by CR LF (13 10), or 141 10 for a paragraph end
// written in word-wrap mode, then the end-of-memo byte 26. We write 26 26, so
// readers that look for a doubled end byte stop in the right place too; our
// own reader stops at the first 26. Between a memo's end and the next block
// boundary: zero bytes when a later memo follows, nothing at the end of file.
// A new, empty memo file is 513 bytes: next free block 1, then one byte 26.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/files.h"

namespace memo {

constexpr uint32_t kBlockSize = 512;
constexpr uint8_t kEndOfMemo = 26;
constexpr uint8_t kSoftReturn = 141;
constexpr uint64_t kEmptyFileSize = 513;
constexpr uint64_t kAbandonedOffset = 32;
constexpr size_t kMaxLine = 254; // longest line the editor holds

// The 513 bytes of a new memo file.
std::string EmptyMemoFile();

// Next-free-block value for a file of `size` bytes.
uint32_t NextFreeBlock(uint64_t size);

// Stores line n (1-based); false when there is no memory for it.
using LineSink = std::function<bool(int n, const std::string& line)>;

struct ReadOutcome {
  uint16_t code = 0;      // 0, 1003 (past the end), 217 (no memory) or an I/O result
  int lines = 0;          // lines met in the memo (may exceed the capacity)
  int32_t blocksRead = 0; // blocks the memo's text was read from
  bool truncated = false; // lines beyond the capacity were dropped
};

// Reads the memo starting at `block` into `store`, lines 1..capacity. Only CR
// ends a line (the LF after it is skipped, also across a block boundary);
// text after the last CR is the last line; a line longer than kMaxLine goes
// on in the next line. previewRows > 0: stop at the end of the first block
// that brings the line count to that many.
ReadOutcome ReadMemoLines(platform::File& f, int32_t block, int capacity, int previewRows,
                          const LineSink& store);

struct WriteOutcome {
  uint16_t code = 0;  // 0, 1004 (disk full) or an I/O result
  int32_t block = 0;  // block of the new copy; 0 when nothing was stored
  bool empty = false; // the text was empty: nothing stored
};

// Appends lines[0..count-1] as a new memo at the end of the file and updates
// the header, adding `abandoned` to the abandoned-blocks count.
WriteOutcome AppendMemo(platform::File& f, const std::vector<std::string>& lines, int count,
                        bool wordWrap, int32_t abandoned);

// Memos appended many at a time, each as AppendMemo would have stored it:
// AddMemo gives the block the memo gets and holds its bytes (the zeros up to
// its first block included); FlushMemos writes what is held in one write,
// then the header's next free block; when that fails the file is cut back
// to what it was before. The file must not change in between.
struct MemoBatch {
  bool started = false; // from and end are known
  uint64_t start = 0;   // the file's size before them
  uint64_t from = 0;    // where the held bytes go
  uint64_t end = 0;     // the file's size once they are written
  std::string image;
};
WriteOutcome AddMemo(platform::File& f, MemoBatch& b, const std::vector<std::string>& lines);
uint16_t FlushMemos(platform::File& f, MemoBatch& b);

// Little-endian header words.
uint16_t ReadHeaderWord(platform::File& f, uint64_t offset, uint32_t& value);
uint16_t WriteHeaderWord(platform::File& f, uint64_t offset, uint32_t value);

} // namespace memo

#include <cstring>

#include "memo/format.h"

namespace memo {

std::string EmptyMemoFile() {
  std::string s(kEmptyFileSize, '\0');
  s[0] = 1;
  s[kBlockSize] = char(kEndOfMemo);
  return s;
}

uint32_t NextFreeBlock(uint64_t size) {
  if (size <= kEmptyFileSize) return 1; // header and at most the empty-file marker
  return uint32_t((size + kBlockSize - 1) / kBlockSize);
}

uint16_t ReadHeaderWord(platform::File& f, uint64_t offset, uint32_t& value) {
  uint8_t b[4] = {};
  uint16_t rc = platform::FileReadAt(f, offset, b, 4);
  value = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
  return rc;
}

uint16_t WriteHeaderWord(platform::File& f, uint64_t offset, uint32_t value) {
  uint8_t b[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
  return platform::FileWriteAt(f, offset, b, 4);
}

namespace {

uint64_t TextSize(const std::vector<std::string>& lines, int count) {
  uint64_t need = 2; // the two end bytes
  for (int i = 0; i < count; ++i) need += lines[i].size() + 2;
  return need;
}

// Where a memo goes in a file of `size` bytes: over the empty-file marker,
// else at the next block boundary, never inside the header.
uint64_t MemoStart(uint64_t size) {
  if (size == kEmptyFileSize) return kBlockSize;
  return size < kBlockSize ? kBlockSize : (size + kBlockSize - 1) / kBlockSize * kBlockSize;
}

// The memo's text as it is stored: lines, then the two end bytes.
void AppendText(std::string& image, const std::vector<std::string>& lines, int count,
                bool wordWrap) {
  for (int i = 0; i < count; ++i) {
    const std::string& line = lines[i];
    size_t mark = wordWrap ? line.find(char(0xAE)) : std::string::npos;
    if (mark != std::string::npos) {
      image.append(line, 0, mark);
      image.append(line, mark + 1, std::string::npos);
      image += char(kSoftReturn);
    } else {
      image += line;
      image += '\r';
    }
    image += '\n';
  }
  image += char(kEndOfMemo);
  image += char(kEndOfMemo);
}

} // namespace

WriteOutcome AppendMemo(platform::File& f, const std::vector<std::string>& lines, int count,
                        bool wordWrap, int32_t abandoned) {
  WriteOutcome out;
  if (count > int(lines.size())) count = int(lines.size());
  uint64_t need = TextSize(lines, count);
  if (need < 5) { // no lines, or one empty line
    out.empty = true;
    return out;
  }

  // Free space of the file system that holds the memo file.
  uint64_t avail = 0;
  out.code = platform::FreeSpaceOf(f, avail);
  if (out.code != 0) return out;
  if (avail <= need) {
    out.code = 1004;
    return out;
  }

  uint64_t size = 0;
  out.code = platform::FileSize(f, size);
  if (out.code != 0) return out;
  uint64_t pos = MemoStart(size);
  if (pos / kBlockSize > uint64_t(INT32_MAX)) {
    out.code = 1004;
    return out;
  }

  // The zeros up to the memo's first block, then its text, in one write.
  const uint64_t from = pos > size ? size : pos;
  std::string image(size_t(pos - from), '\0');
  image.reserve(image.size() + size_t(need) + 2 * size_t(count));
  AppendText(image, lines, count, wordWrap);
  out.code = platform::FileWriteAt(f, from, image.data(), image.size());
  if (out.code != 0) return out;

  out.code = WriteHeaderWord(f, 0, NextFreeBlock(from + image.size()));
  if (out.code == 0 && abandoned > 0) {
    uint32_t count32 = 0;
    out.code = ReadHeaderWord(f, kAbandonedOffset, count32);
    if (out.code == 0)
      out.code = WriteHeaderWord(f, kAbandonedOffset, count32 + uint32_t(abandoned));
  }
  if (out.code != 0) return out;
  out.block = int32_t(pos / kBlockSize);
  return out;
}

WriteOutcome AddMemo(platform::File& f, MemoBatch& b, const std::vector<std::string>& lines) {
  WriteOutcome out;
  const int count = int(lines.size());
  if (TextSize(lines, count) < 5) {
    out.empty = true;
    return out;
  }
  if (!b.started) {
    out.code = platform::FileSize(f, b.end);
    if (out.code != 0) return out;
    b.started = true;
    b.from = b.end;
  }
  uint64_t pos = MemoStart(b.end);
  if (pos / kBlockSize > uint64_t(INT32_MAX)) {
    out.code = 1004;
    return out;
  }
  if (b.image.empty()) {
    b.start = b.end;
    b.from = pos > b.end ? b.end : pos;
  }
  b.image.append(size_t(pos - (b.from + b.image.size())), '\0');
  AppendText(b.image, lines, count, false);
  b.end = b.from + b.image.size();
  out.block = int32_t(pos / kBlockSize);
  return out;
}

uint16_t FlushMemos(platform::File& f, MemoBatch& b) {
  if (b.image.empty()) return 0;
  uint64_t avail = 0;
  uint16_t rc = platform::FreeSpaceOf(f, avail);
  if (rc == 0 && avail <= b.image.size()) rc = 1004;
  // The bytes the batch writes over (the empty-file marker), to put back
  // when it fails.
  std::string over(size_t(b.start > b.from ? b.start - b.from : 0), '\0');
  if (rc == 0 && !over.empty()) rc = platform::FileReadAt(f, b.from, over.data(), over.size());
  bool wrote = false;
  if (rc == 0) {
    wrote = true;
    rc = platform::FileWriteAt(f, b.from, b.image.data(), b.image.size());
  }
  if (rc == 0) rc = WriteHeaderWord(f, 0, NextFreeBlock(b.end));
  b.image.clear();
  if (rc != 0) {
    // A batch cut off by a full disk is taken back whole: the file is as
    // it was before it, header and size agreeing. What reached the file
    // is asked again next time.
    if (wrote && platform::FileSeek(f, b.start) == 0 && platform::FileTruncate(f) == 0 &&
        !over.empty())
      platform::FileWriteAt(f, b.from, over.data(), over.size());
    b.started = false;
  }
  return rc;
}

} // namespace memo

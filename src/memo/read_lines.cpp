#include <algorithm>

#include "memo/format.h"

namespace memo {

ReadOutcome ReadMemoLines(platform::File& f, int32_t block, int capacity, int previewRows,
                          const LineSink& store) {
  ReadOutcome out;
  if (block == 0) return out;

  uint64_t size = 0;
  out.code = platform::FileSize(f, size);
  if (out.code != 0) return out;
  // Negative numbers and numbers past the end are damaged references.
  if (block < 0 || uint64_t(block) * kBlockSize > size) {
    out.code = 1003;
    return out;
  }

  std::string pending; // the line being gathered, carried across blocks
  bool skipLineFeed = false;
  bool done = false;
  auto emit = [&]() -> bool {
    ++out.lines;
    if (out.lines > capacity) {
      out.truncated = true;
    } else if (!store(out.lines, pending)) {
      out.code = 217;
      return false;
    }
    pending.clear();
    return true;
  };

  uint8_t buf[kBlockSize];
  uint64_t pos = uint64_t(block) * kBlockSize;
  while (!done && pos < size) {
    size_t want = size_t(std::min<uint64_t>(kBlockSize, size - pos));
    size_t got = 0;
    out.code = platform::FileReadAt(f, pos, buf, want, &got);
    if (out.code != 0) return out;
    if (got == 0) break;
    ++out.blocksRead;
    for (size_t i = 0; i < got; ++i) {
      uint8_t b = buf[i];
      if (skipLineFeed) {
        skipLineFeed = false;
        if (b == 10) continue; // a bare CR keeps the byte after it
      }
      if (b == kEndOfMemo) {
        done = true;
        break;
      }
      if (b == 13) {
        if (!emit()) return out;
        skipLineFeed = true;
        continue;
      }
      if (pending.size() == kMaxLine && !emit()) return out;
      pending.push_back(char(b));
    }
    pos += got;
    if (previewRows > 0 && out.lines >= previewRows) break;
  }
  // Text after the last CR (memos of other programs often end so).
  if (!pending.empty() && !emit()) return out;
  return out;
}

} // namespace memo

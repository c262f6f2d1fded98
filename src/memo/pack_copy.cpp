/*
 * Appends one memo to a pack's work file, block by block, up to its first end byte. Each write
 * goes through one helper that advances toSize only on success, so toSize is both the write
 * position and the running length.
 */
#include "memo/pack_copy.h"

#include <algorithm>
#include <cstring>

#include "memo/format.h"

namespace memo {

uint16_t CopyMemo(platform::File& from, uint64_t fromSize, int32_t n, platform::File& to,
                  uint64_t& toSize, int32_t& newBlock) {
  uint8_t buf[kBlockSize];
  auto put = [&](const void* data, size_t len) -> bool {
    if (platform::FileWriteAt(to, toSize, data, len) != 0) return false;
    toSize += len;
    return true;
  };

  // A start exactly at the end is refused too: block 2 of a 1024-byte file gives 1003.
  if (n <= 0 || uint64_t(n) * kBlockSize >= fromSize) return 1003;
  // With toSize 700, 324 zero bytes bring it to 1024, so newBlock is 2.
  if (toSize % kBlockSize != 0) {
    std::memset(buf, 0, sizeof buf);
    if (!put(buf, kBlockSize - toSize % kBlockSize)) return 1005;
  }
  newBlock = int32_t(toSize / kBlockSize);

  uint64_t pos = uint64_t(n) * kBlockSize;
  while (pos < fromSize) {
    size_t want = size_t(std::min<uint64_t>(kBlockSize, fromSize - pos));
    size_t got = 0;
    uint16_t rc = platform::FileReadAt(from, pos, buf, want, &got);
    if (rc != 0) return rc;
    if (got == 0) break;
    const void* end = std::memchr(buf, kEndOfMemo, got);
    size_t len = end ? size_t(static_cast<const uint8_t*>(end) - buf) : got;
    if (!put(buf, len)) return 1005;
    if (end) break;
    pos += got;
  }
  const uint8_t ends[2] = {kEndOfMemo, kEndOfMemo};
  if (!put(ends, 2)) return 1005;
  return 0;
}

} // namespace memo

// Which pages of the arena hold data, from the kernel's page map of this
// process: 8 bytes per page, bit 63 set when the page is in memory, bit 62
// when it was moved to swap. A private page that is neither was never
// written since it was given back, and reads as zero.
#include <algorithm>
#include <cstdint>
#include <fcntl.h>
#include <unistd.h>

#include "platform/heap.h"

namespace platform {

std::vector<bool> HeapBlocksWithData(size_t block) {
  const size_t size = HeapSize();
  const uintptr_t base = reinterpret_cast<uintptr_t>(HeapBase());
  const size_t blocks = block ? (size + block - 1) / block : 0;
  std::vector<bool> data(blocks, true);
  const long pageSize = ::sysconf(_SC_PAGESIZE);
  if (blocks == 0 || pageSize <= 0) return data;
  const size_t page = size_t(pageSize);
  const uintptr_t first = base / page, last = (base + size - 1) / page;
  std::vector<uint64_t> entries(last - first + 1);
  int fd = ::open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return data;
  const size_t want = entries.size() * sizeof(uint64_t);
  size_t got = 0;
  while (got < want) {
    ssize_t n = ::pread(fd, reinterpret_cast<char*>(entries.data()) + got, want - got,
                        off_t(first * sizeof(uint64_t) + got));
    if (n <= 0) break;
    got += size_t(n);
  }
  ::close(fd);
  if (got < want) return data;
  data.assign(blocks, false);
  constexpr uint64_t kPresent = uint64_t(1) << 63, kSwapped = uint64_t(1) << 62;
  for (size_t i = 0; i < entries.size(); ++i) {
    if (!(entries[i] & (kPresent | kSwapped))) continue;
    // The bytes of this page that lie in the arena, and their blocks.
    const uintptr_t from = std::max<uintptr_t>((first + i) * page, base);
    const uintptr_t to = std::min<uintptr_t>((first + i + 1) * page, base + size);
    for (size_t b = (from - base) / block; b <= (to - 1 - base) / block && b < blocks; ++b)
      data[b] = true;
  }
  return data;
}

} // namespace platform

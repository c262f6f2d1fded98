// The heap arena: one mapping of TAVO_HEAP KiB split into blocks. Each block
// starts with a header holding its size and the size of the block before it,
// so that a freed block merges with both neighbours at once (first fit with
// coalescing). Sizes are multiples of 16 and include the header.
#include "platform/heap.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <sys/mman.h>

#include "platform/process.h"

namespace platform {

namespace {

constexpr size_t kAlign = 16;
constexpr size_t kFreeBit = 1;

struct Header {
  size_t sizeAndFree; // block size (header included) | kFreeBit
  size_t prevSize;    // size of the block before, 0 for the first
};
static_assert(sizeof(Header) == kAlign);

char* base = nullptr;
size_t arenaSize = 0;
size_t freeBytes = 0;
// Largest free block (header included) while known; MaxAvail runs before
// every allocation, so it must not walk the whole arena each time.
size_t maxFree = 0;
bool maxFreeKnown = false;
// Blocks are handed out only below the limit (the resident image's end).
size_t limit = ~size_t(0);

Header* At(size_t off) { return reinterpret_cast<Header*>(base + off); }
size_t SizeOf(const Header* h) { return h->sizeAndFree & ~kFreeBit; }
bool IsFree(const Header* h) { return h->sizeAndFree & kFreeBit; }
size_t OffsetOf(const Header* h) { return size_t(reinterpret_cast<const char*>(h) - base); }

void EnsureInit() {
  if (base) return;
  size_t kib = 8192;
  std::string v = GetEnv("TAVO_HEAP");
  if (!v.empty()) {
    char* end = nullptr;
    unsigned long long n = std::strtoull(v.c_str(), &end, 10);
    if (end && *end == '\0' && n > 0 && n <= (1ull << 22)) kib = size_t(n);
  }
  HeapInit(kib * 1024);
}

struct ArenaResource : std::pmr::memory_resource {
  void* do_allocate(size_t bytes, size_t alignment) override {
    if (alignment > kAlign) throw std::bad_alloc();
    void* p = GetMem(bytes == 0 ? 1 : bytes);
    if (!p) throw std::bad_alloc();
    return p;
  }
  void do_deallocate(void* p, size_t, size_t) override { FreeMem(p); }
  bool do_is_equal(const std::pmr::memory_resource& o) const noexcept override {
    return this == &o;
  }
};
ArenaResource resource;

} // namespace

void HeapInit(size_t bytes) {
  if (base) ::munmap(base, arenaSize);
  base = nullptr;
  size_t size = (bytes + kAlign - 1) / kAlign * kAlign;
  if (size < 2 * kAlign) size = 2 * kAlign;
  void* m = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (m == MAP_FAILED) {
    arenaSize = 0;
    freeBytes = 0;
    // Keep a minimal arena so that callers see "no memory" instead of a crash.
    size = 2 * kAlign;
    m = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (m == MAP_FAILED) std::abort();
  }
  base = static_cast<char*>(m);
  arenaSize = size;
  limit = ~size_t(0);
  Header* h = At(0);
  h->sizeAndFree = size | kFreeBit;
  h->prevSize = 0;
  freeBytes = size - sizeof(Header);
  maxFree = size;
  maxFreeKnown = true;
}

static size_t LargestFree() {
  if (limit < arenaSize) { // clipped sizes: walk, no cache
    size_t best = 0;
    for (size_t off = 0; off < arenaSize && off < limit && SizeOf(At(off)) != 0;
         off += SizeOf(At(off))) {
      if (!IsFree(At(off))) continue;
      size_t usable = std::min(SizeOf(At(off)), limit - off);
      if (usable > best) best = usable;
    }
    return best < sizeof(Header) + kAlign ? 0 : best;
  }
  if (!maxFreeKnown) {
    maxFree = 0;
    for (size_t off = 0; off < arenaSize && SizeOf(At(off)) != 0; off += SizeOf(At(off)))
      if (IsFree(At(off)) && SizeOf(At(off)) > maxFree) maxFree = SizeOf(At(off));
    maxFreeKnown = true;
  }
  return maxFree;
}

size_t HeapSize() {
  EnsureInit();
  return arenaSize;
}

void* HeapBase() {
  EnsureInit();
  return base;
}

size_t MaxAvail() {
  EnsureInit();
  size_t largest = LargestFree();
  return largest ? largest - sizeof(Header) : 0;
}

size_t MemAvail() {
  EnsureInit();
  return freeBytes;
}

void* GetMem(size_t n) {
  EnsureInit();
  if (n == 0) n = 1;
  if (n > arenaSize) return nullptr;
  size_t need = (n + kAlign - 1) / kAlign * kAlign + sizeof(Header);
  if (need > LargestFree()) return nullptr;
  for (size_t off = 0; off < arenaSize && SizeOf(At(off)) != 0; off += SizeOf(At(off))) {
    Header* h = At(off);
    size_t size = SizeOf(h);
    if (!IsFree(h) || size < need || off + need > limit) continue;
    if (size == maxFree) maxFreeKnown = false; // the largest block shrinks
    if (size - need >= sizeof(Header) + kAlign) {
      // split: the rest stays free right after the new block
      Header* rest = At(off + need);
      rest->sizeAndFree = (size - need) | kFreeBit;
      rest->prevSize = need;
      if (off + size < arenaSize) At(off + size)->prevSize = size - need;
      size = need;
      freeBytes -= sizeof(Header);
    }
    h->sizeAndFree = size;
    freeBytes -= size - sizeof(Header);
    return h + 1;
  }
  return nullptr;
}

void FreeMem(void* p) {
  if (!p || !base) return;
  char* c = static_cast<char*>(p);
  if (c < base + sizeof(Header) || c >= base + arenaSize) return; // not ours
  Header* h = reinterpret_cast<Header*>(c) - 1;
  if (IsFree(h) || (OffsetOf(h) % kAlign) != 0) return; // double or bad free
  size_t off = OffsetOf(h);
  size_t size = SizeOf(h);
  freeBytes += size - sizeof(Header);
  // merge with the next block
  if (off + size < arenaSize && IsFree(At(off + size))) {
    size += SizeOf(At(off + size));
    freeBytes += sizeof(Header);
  }
  // merge with the previous block
  if (h->prevSize && IsFree(At(off - h->prevSize))) {
    off -= h->prevSize;
    size += SizeOf(At(off));
    freeBytes += sizeof(Header);
    h = At(off);
  }
  h->sizeAndFree = size | kFreeBit;
  if (off + size < arenaSize) At(off + size)->prevSize = size;
  if (maxFreeKnown && size > maxFree) maxFree = size;
}

void HeapReleasePages() {
  if (base) ::madvise(base, arenaSize, MADV_DONTNEED);
  maxFreeKnown = false; // worked out again from the restored image
}

size_t HeapTop() {
  EnsureInit();
  size_t top = 0;
  for (size_t off = 0; off < arenaSize && SizeOf(At(off)) != 0; off += SizeOf(At(off)))
    if (!IsFree(At(off))) top = off + SizeOf(At(off));
  return top;
}

void HeapSetLimit(size_t bytes) {
  EnsureInit();
  limit = bytes >= arenaSize ? ~size_t(0) : bytes;
}

std::pmr::memory_resource* HeapResource() { return &resource; }

} // namespace platform

// The heap arena of TAVO_HEAP KiB: first fit with coalescing. The system's
// dynamic data lives here; every allocation is preceded by a MaxAvail test.
#pragma once
#include <cstddef>
#include <memory_resource>
#include <vector>

namespace platform {

void HeapInit(size_t bytes); // discards everything allocated before
size_t HeapSize();
size_t MaxAvail();      // largest free block, bytes usable by one GetMem
size_t MemAvail();      // all free bytes
void* GetMem(size_t n); // nullptr when no block fits
void FreeMem(void* p);
// A memory resource over the arena; allocation failure throws std::bad_alloc.
std::pmr::memory_resource* HeapResource();
// Base and extent of the arena image (what the resident manager swaps).
void* HeapBase();
// Gives the arena's pages back to the system while its image is swapped out;
// the bytes read as zero until the image is copied back. The block list
// lives in the arena, so the image must be restored before any GetMem.
void HeapReleasePages();
// End of the highest block in use (bytes from the base); 0 when none is.
size_t HeapTop();
// No block is handed out past `bytes` from the base (the resident image's
// end); the arena's size lifts the limit.
void HeapSetLimit(size_t bytes);

} // namespace platform

namespace platform {

// For each `block` bytes of the arena from its base: whether the block may
// hold data. A page given back and not written since reads as zero; asking
// never brings such a page in. All true when the system cannot tell.
std::vector<bool> HeapBlocksWithData(size_t block);

} // namespace platform

// The index build's shared parts: the build's state, the writing of the
// sorted elements as a balanced tree, and the new file's way into place.
//
// Sort element: record number (i32), then a counted string of the key
// extended by the record number's second-lowest and lowest byte, so that
// equal keys sort by ascending record number (up to 65,535 records).
#pragma once
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "index/index_internal.h"
#include "platform/files.h"
#include "platform/heap.h"

namespace ndx {
namespace build {

constexpr int ChunkShift = 16;
constexpr uint32_t ChunkElements = uint32_t(1) << ChunkShift;
inline uint8_t* ChunkElement(const std::vector<std::unique_ptr<uint8_t[]>>& chunks, size_t elemSize,
                             uint32_t i) {
  return chunks[i >> ChunkShift].get() + size_t(i & (ChunkElements - 1)) * elemSize;
}

constexpr int32_t BlockBytes = 128;
constexpr const char* WorkFileName = "843~~567.$$$";
// The sort's page buffers take at most this much of the heap: a page is
// resident once touched, and beyond a few pages more of them saves little,
// since the work file stays in the system's page cache.
constexpr int64_t SortBudget = int64_t(512) << 10;

struct PageBuffer {
  uint8_t* data = nullptr;
  int32_t page = -1;
  bool changed = false;
};

// Everything one build owns; released on every way out.
struct Build {
  std::string path;
  uint8_t keyLen = 0;
  int32_t nodeSize = 0;
  uint8_t header[MaxNodeSize] = {};
  platform::File index;
  std::string newPath; // the new index until it is renamed into place
  bool newCreated = false;

  int32_t elemSize = 0;
  int32_t elemsPerPage = 0;
  int32_t pageBytes = 0;
  int64_t count = 0;
  uint8_t* pivot = nullptr;
  uint8_t* swapBuf = nullptr;
  std::vector<PageBuffer> buffers;
  std::vector<int32_t> where; // page -> buffer, -1 when on the work file
  platform::File work;
  std::string workPath;
  bool workCreated = false;
  // A build in memory: the keys in chunks of ChunkElements, and their
  // sorted order as element numbers; the page buffers are then unused.
  // Elements from madeCount on are in heldChunks, numbered from 0 there.
  const std::vector<std::unique_ptr<uint8_t[]>>* chunks = nullptr;
  const std::vector<std::unique_ptr<uint8_t[]>>* heldChunks = nullptr;
  uint32_t madeCount = 0;
  const uint32_t* sorted = nullptr;
  // A tree written on a thread of its own keeps its first write error here
  // instead of raising it.
  bool deferErrors = false;
  uint16_t deferredRc = 0;
  // Bit i: sorted element i has the key of element i - 1.
  const uint64_t* equalBefore = nullptr;

  ~Build() {
    if (platform::FileIsOpen(index)) platform::FileClose(index);
    if (newCreated) platform::FileDelete(newPath);
    if (workCreated) {
      if (platform::FileIsOpen(work)) platform::FileClose(work);
      platform::FileDelete(workPath);
    }
    for (PageBuffer& b : buffers)
      if (b.data) platform::FreeMem(b.data);
    if (pivot) platform::FreeMem(pivot);
    if (swapBuf) platform::FreeMem(swapBuf);
  }

  void WritePage(const PageBuffer& b) {
    uint16_t rc = platform::FileWriteAt(work, uint64_t(b.page) * uint64_t(pageBytes), b.data,
                                        size_t(pageBytes));
    if (rc != 0) Fail(rc, "Write error - disk full. [Index_On]");
  }

  void ReadPage(PageBuffer& b, int32_t page) {
    uint16_t rc =
        platform::FileReadAt(work, uint64_t(page) * uint64_t(pageBytes), b.data, size_t(pageBytes));
    if (rc == 100) Fail(213, "Error reading sort page. [Index_On]");
    if (rc != 0) Fail(rc, "Error reading sort page. [Index_On]");
  }

  // Element i; the pages keepA and keepB stay in memory.
  uint8_t* Elem(int64_t i, int32_t keepA = -1, int32_t keepB = -1) {
    int32_t page = int32_t(i / elemsPerPage);
    int32_t off = int32_t(i % elemsPerPage) * elemSize;
    int32_t b = where[size_t(page)];
    if (b < 0) {
      size_t pick = 0;
      while (pick < buffers.size() && ((buffers[pick].page == keepA && keepA >= 0) ||
                                       (buffers[pick].page == keepB && keepB >= 0)))
        ++pick;
      PageBuffer& buf = buffers[pick];
      if (buf.changed) WritePage(buf);
      if (buf.page >= 0) where[size_t(buf.page)] = -1;
      ReadPage(buf, page);
      buf.page = page;
      buf.changed = false;
      where[size_t(page)] = int32_t(pick);
      b = int32_t(pick);
    }
    return buffers[size_t(b)].data + off;
  }
  int32_t PageOf(int64_t i) const { return int32_t(i / elemsPerPage); }
  void Touch(int64_t i) { buffers[size_t(where[size_t(PageOf(i))])].changed = true; }

  int Compare(const uint8_t* a, const uint8_t* b) const {
    return std::memcmp(a + 5, b + 5, size_t(keyLen) + 2);
  }
};

// Element e of a build in memory is the key of record e + 1, alone.
inline const uint8_t* KeyAt(const Build& bd, uint32_t e) {
  return e < bd.madeCount ? ChunkElement(*bd.chunks, bd.keyLen, e)
                          : ChunkElement(*bd.heldChunks, bd.keyLen, e - bd.madeCount);
}

// Checks the name and the table as every build does, creates the new index
// file beside the old one and writes its header; `soundex`/`descending`
// are the options the name carried, `name` the name without them.
void StartBuild(Build& bd, const KeyMaker& keyMaker, const std::string& nameIn, std::string& name,
                bool& soundex, bool& descending);
// The key maker's key with the name's options applied; 216 when its length
// is not the index's.
std::string MadeKey(const Build& bd, const KeyMaker& keyMaker, bool soundex, bool descending);
// Element e for key and record r.
void PutElement(uint8_t keyLen, uint8_t* e, const std::string& key, int32_t r);
// Position p (1..n) of the sorted elements of the paged sort.
const uint8_t* Position(Build& bd, int64_t p, int32_t keep = -1);
// Writes positions lo..hi as the tree.
void BuildTree(Build& bd, int64_t lo, int64_t hi);
// Writes the index's header with its first and last record, syncs the new
// file and renames it over the index.
void FinishBuild(Build& bd, const std::string& name, int32_t first, int32_t last);

} // namespace build
} // namespace ndx

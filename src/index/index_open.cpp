// Opening one index file into a slot of the current work area, and closing it.
#include <new>

#include "errors/errors.h"
#include "index/index_internal.h"
#include "index/index_slots.h"
#include "platform/heap.h"

namespace ndx {

namespace {

constexpr size_t ControlBlockBytes = 293;

// The block was built by placement new in memory from GetMem, so the destructor is called by hand
// before the memory is given back.
void ReleaseBlock(IndexFile* ix) {
  if (!ix) return;
  UnmapIndex(*ix);
  if (platform::FileIsOpen(ix->file)) platform::FileClose(ix->file);
  if (ix->storedKey) platform::FreeMem(ix->storedKey);
  ix->~IndexFile();
  platform::FreeMem(ix);
}

// Undo of a failed open: only what this open still owns is released (a
// termination handler may already have closed the slot).
struct OpenUndo {
  int area = 0;
  int order = 0;
  IndexFile* ix = nullptr;
  uint8_t* scratch = nullptr;
  uint8_t* cache = nullptr;
  bool done = false;
  ~OpenUndo() {
    if (done || !ix) return;
    AreaIndexes& a = Areas[area];
    // If the slot no longer holds this block, someone else has released it, and touching it here
    // would free it twice.
    if (a.slots[order] != ix) return;
    a.slots[order] = nullptr;
    if (a.opened[order] == ix) a.opened[order] = nullptr;
    if (scratch && a.scratch == scratch) {
      platform::FreeMem(scratch);
      a.scratch = nullptr;
    }
    if (cache && a.cache == cache) {
      platform::FreeMem(cache);
      a.cache = nullptr;
    }
    ReleaseBlock(ix);
  }
};

} // namespace

// Checks that the file is not in use, allocates the block, reads the header, maps the file and
// moves to the first key. Each failure raises through Fail, and from the allocation on OpenUndo
// then takes everything back.
void OpenIndex(const std::string& nameIn, int order, bool cacheWanted, bool soundex,
               bool descending, const KeyMaker& keyMaker) {
  std::string name = WithIndexExtension(TrimBlanks(nameIn));
  std::string path = platform::ResolvePath(platform::ExpandPath(name));
  int area = Area();
  // The search covers all work areas, as two open blocks on one file would each keep their own
  // header and node count. The slot being filled is left out.
  for (int a = 1; a <= MaxWorkAreas; ++a)
    for (int s = 1; s <= MaxOrders; ++s) {
      IndexFile* other = Areas[a].slots[s];
      if (!other || (a == area && s == order)) continue;
      if (SameFile(other->path, path)) {
        std::string otherTable = Table.DbfNameOfArea ? Table.DbfNameOfArea(a) : std::string();
        Fail(220, "Index file already open: " + name + " for " + otherTable +
                      "\n\rAttempting to set index of same name for " + TDbfName() +
                      ". [Index_On]");
      }
    }

  // A trial open, so that a missing file is reported before anything is allocated.
  platform::File probe;
  if (uint16_t rc = platform::FileOpenRegular(path, probe); rc != 0)
    Fail(rc, "Unable to open index: " + name);
  if (uint16_t rc = platform::FileClose(probe); rc != 0)
    Fail(rc, "Error closing index file: " + name);

  AreaIndexes& a = Areas[area];
  if (a.slots[order]) Fail(254, "Internal error: IND pointer already allocated L:1145.");
  size_t blockBytes = std::max(ControlBlockBytes, sizeof(IndexFile));
  if (platform::MaxAvail() < blockBytes) Fail(217, "Insufficient memory to open index: " + name);
  void* mem = platform::GetMem(sizeof(IndexFile));
  if (!mem) Fail(217, "Insufficient memory to open index: " + name);
  OpenUndo undo;
  undo.area = area;
  undo.order = order;
  undo.ix = new (mem) IndexFile();
  IndexFile& ix = *undo.ix;
  ix.path = path;
  // The slot is filled this early because the node functions called below find the block through
  // it, and OpenUndo recognises its block by it.
  a.slots[order] = &ix;

  // Slot 1 brings the area's scratch node and cache; CloseIndex frees both with it.
  if (order == 1) {
    if (platform::MaxAvail() < MaxNodeSize + 1)
      Fail(217, "Insufficient memory to open index: " + name);
    if (a.cache) Fail(254, "Internal error: Cache already allocated  (L1275).");
    undo.scratch = static_cast<uint8_t*>(platform::GetMem(MaxNodeSize + 1));
    if (!undo.scratch) Fail(217, "Insufficient memory to open index: " + name);
    std::memset(undo.scratch, 0, MaxNodeSize + 1);
    // An older scratch node is freed only once its replacement has been allocated.
    if (a.scratch) platform::FreeMem(a.scratch);
    a.scratch = undo.scratch;
    // The cache is optional: when memory is short, the index opens without one and reads its nodes
    // directly.
    if (cacheWanted && platform::MaxAvail() > CacheBytes) {
      undo.cache = static_cast<uint8_t*>(platform::GetMem(CacheBytes));
      // Zeroed entries carry node number 0, which GetNode takes as empty.
      if (undo.cache) std::memset(undo.cache, 0, CacheBytes);
      a.cache = undo.cache;
    }
  }

  a.opened[order] = &ix;
  ix.headerChanged = false;
  ix.soundex = soundex;
  ix.descending = descending;

  // The header alone first: the key length fixes the node size.
  {
    platform::File f;
    if (uint16_t rc = platform::FileOpenRegular(path, f); rc != 0)
      Fail(rc, "Error opening index file: " + name);
    uint16_t rc = platform::FileReadAt(f, 0, ix.header, HeaderBytes);
    uint16_t rc2 = platform::FileClose(f);
    if (rc != 0) Fail(rc, "Error reading index file: " + name);
    if (rc2 != 0) Fail(rc2, "Error closing index file: " + name);
  }
  if (GetWord(ix.header + HVersion) != IndexVersion)
    Fail(223, "Index file version mismatch: " + name);
  // The mark is left by an update that began and did not end, so the tree may be half changed.
  if (HeaderMarked(ix.header))
    Fail(222, "Index file corrupted. \r\nAn update was not finished: " + path +
                  " must be rebuilt from " + TDbfName());
  ix.keyLen = ix.header[HKeyLen];
  if (ix.keyLen < 1 || ix.keyLen > MaxKeyLength) Corrupt(ix, "Key length out of range");
  // 21 bytes of each node are not key bytes: a 10-byte key makes nodes of 31.
  ix.nodeSize = ix.keyLen + 21;

  ix.keyMaker = keyMaker;
  if (uint16_t rc = platform::FileOpenRegular(path, ix.file); rc != 0)
    Fail(rc, "Error opening index file: " + name);
  if (uint16_t rc = platform::FileReadAt(ix.file, 0, ix.nodeBuf, size_t(ix.nodeSize)); rc != 0)
    Fail(rc, "Error reading index file: " + name);
  std::memcpy(ix.header, ix.nodeBuf, HeaderBytes);
  uint64_t size = 0;
  if (uint16_t rc = platform::FileSize(ix.file, size); rc != 0)
    Fail(rc, "Error reading index file: " + name);
  // The header counts as node 0, and an incomplete node at the end is dropped. With 31-byte nodes,
  // a file of 200 bytes gives 6, that is nodes 0 to 5, and 14 bytes are ignored.
  ix.fileNodes = int64_t(size / uint64_t(ix.nodeSize));
  MapIndex(ix, uint64_t(ix.fileNodes) * uint64_t(ix.nodeSize));
  ix.atFirst = GetLong(ix.header + HFirst) == 0;
  ix.atLast = GetLong(ix.header + HLast) == 0;

  if (platform::MaxAvail() <= size_t(ix.keyLen) + 1)
    Fail(217, "Insufficient memory to open index: " + name);
  ix.storedKey = static_cast<uint8_t*>(platform::GetMem(size_t(ix.keyLen) + 1));
  if (!ix.storedKey) Fail(217, "Insufficient memory to open index: " + name);
  std::memset(ix.storedKey, 0, size_t(ix.keyLen) + 1);
  // The first byte holds the length; the key bytes follow from index 1.
  ix.storedKey[0] = ix.keyLen;

  ix.current = ix.nodeBuf;
  int savedSlot = WorkingSlot;
  WorkingSlot = order;
  // Keys and records must match one to one, so a differing count means that the table changed
  // without this index.
  if (GetLong(ix.header + HCount) != TRecCount())
    Fail(222,
         "Index file corrupted. \r\nRecord count mismatch between " + path + " and " + TDbfName());
  if (TRecCount() == 0) {
    GetNode(order, 1);
  } else {
    int32_t first = FindFirstIn(order);
    // Only the index in slot 1 moves the table; the others leave the record where it is.
    if (order == 1) TGotoRecord(first);
  }
  // Made after the move, so that the stored key belongs to the record the table now stands on.
  // ReplaceKeys later searches for it.
  std::string key = MakeKeyIn(order);
  if (key.size() != ix.keyLen) Fail(216, KeyLengthMessage(ix, key, " [Set_Index_To]"));
  std::memcpy(ix.storedKey + 1, key.data(), ix.keyLen);
  WorkingSlot = savedSlot;
  // Set last, so that a failure in any step above still releases the block.
  undo.done = true;
}

uint16_t SyncIndexes() {
  uint16_t first = 0;
  for (int s = 1; s <= MaxOrders; ++s) {
    IndexFile* ix = SlotIndex(s);
    if (!ix || !platform::FileIsOpen(ix->file)) continue;
    uint16_t rc = platform::FileSyncData(ix->file);
    // An error does not end the loop: the remaining files are still synced, and the first error
    // code is returned.
    if (first == 0) first = rc;
  }
  return first;
}

bool IndexNeedsRebuild(const std::string& path, int32_t recordCount) {
  platform::File f;
  if (platform::FileOpenRegular(path, f, true) != 0) return false;
  uint8_t header[HeaderBytes] = {};
  uint16_t rc = platform::FileReadAt(f, 0, header, HeaderBytes);
  platform::FileClose(f);
  // A file that can't be read or has another version gives false, not true; OpenIndex reports
  // those cases itself. A negative recordCount leaves out the comparison of counts.
  if (rc != 0 || GetWord(header + HVersion) != IndexVersion) return false;
  return HeaderMarked(header) || (recordCount >= 0 && GetLong(header + HCount) != recordCount);
}

// Releases everything first and raises last. An error while writing or closing is remembered, so
// the slot is empty and its memory freed even when the call fails.
void CloseIndex(int area, int slot) {
  if (area < 1 || area > MaxWorkAreas || slot < 1 || slot > MaxOrders) return;
  AreaIndexes& a = Areas[area];
  IndexFile* ix = a.slots[slot];
  if (!ix) return;
  std::string failure;
  uint16_t code = 0;
  // A file still marked as being changed keeps its mark: an update of it
  // was abandoned, so it must be rebuilt before it is used again.
  if (ix->headerChanged && !ix->changing) {
    uint8_t node[MaxNodeSize] = {};
    std::memcpy(node, ix->header, HeaderBytes);
    uint16_t rc = platform::FileWriteAt(ix->file, 0, node, size_t(ix->nodeSize));
    if (rc != 0) {
      code = rc;
      failure = "Error writing index file: " + ix->path;
    }
    ix->headerChanged = false;
  }
  if (platform::FileIsOpen(ix->file)) {
    uint16_t rc = platform::FileClose(ix->file);
    // An earlier write error is kept, as it came first.
    if (rc != 0 && code == 0) {
      code = rc;
      failure = "Error closing index file: " + ix->path;
    }
  }
  if (slot == 1) {
    if (a.cache) platform::FreeMem(a.cache);
    if (a.scratch) platform::FreeMem(a.scratch);
    a.cache = nullptr;
    a.scratch = nullptr;
  }
  a.slots[slot] = nullptr;
  // Entries of `opened` that point to this block must go before it is freed, or they would dangle.
  for (int o = 1; o <= MaxOrders; ++o)
    if (a.opened[o] == ix) a.opened[o] = nullptr;
  ReleaseBlock(ix);
  bool any = false;
  for (int s = 1; s <= MaxOrders; ++s) any = any || a.slots[s];
  // Once the last index of the area is closed, the order number goes back to 1.
  if (!any) a.currentOrder = 1;
  if (code != 0) Fail(code, failure);
}

} // namespace ndx

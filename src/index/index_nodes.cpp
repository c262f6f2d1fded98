// Node I/O: positioned reads and writes of whole nodes, the node cache of
// slot 1 (direct mapped, nodes 1..256, write-through) and the scratch node.
#include <algorithm>
#include <new>

#include "errors/errors.h"
#include "index/index_internal.h"

namespace ndx {

namespace {

// Gives the cache entry of node n, or null when the node is not cached. Entries are MaxNodeSize
// apart whatever the real node size: node 3 starts at 2 * MaxNodeSize.
uint8_t* CacheSlotFor(int slot, int32_t n) {
  AreaIndexes& a = CurAreas();
  if (slot != 1 || !a.cache || n < 1 || n > CacheSlots) return nullptr;
  return a.cache + size_t(n - 1) * MaxNodeSize;
}

// A node number that a link may name: inside the file and not the header.
void CheckLink(const IndexFile& ix, int32_t n) {
  if (n < 1 || n >= ix.fileNodes) Corrupt(ix, "Node " + std::to_string(n) + " outside the file");
}

} // namespace

void UnmapIndex(IndexFile& ix) { platform::FileUnmap(ix.map); }

uint64_t MapHeadroom = uint64_t(4) << 20;

void MapIndex(IndexFile& ix, uint64_t bytes) {
  // Address space only: the pages are the file's own, brought in when read.
  uint64_t want = bytes + bytes / 4 + MapHeadroom;
  // A failed mapping is no error: without a map ReadNode falls back to positioned reads.
  if (platform::FileMapShared(ix.file, want, false, ix.map) != 0) UnmapIndex(ix);
}

namespace {

// A node the file is known to hold, read from the map.
const uint8_t* MappedNode(const IndexFile& ix, int32_t n) {
  // The map is made larger than the file, so its size alone is no bound. Testing fileNodes keeps
  // reads off pages that have no file content behind them.
  if (!ix.map.data || n < 0 || n >= ix.fileNodes) return nullptr;
  size_t at = size_t(n) * size_t(ix.nodeSize);
  if (at + size_t(ix.nodeSize) > ix.map.bytes) return nullptr;
  return ix.map.data + at;
}

// After a write that reached the file: a file grown past the map gets a
// larger one.
void KeepMapped(IndexFile& ix) {
  // Only an existing map is enlarged; one dropped after a failed write is not made anew here.
  uint64_t bytes = uint64_t(ix.fileNodes) * uint64_t(ix.nodeSize);
  if (ix.map.data && bytes > ix.map.bytes) MapIndex(ix, bytes);
}

} // namespace

// Fills nodeSize bytes and leaves the rest of buf as it was. Neither the cache nor the node number
// is looked at; GetNode and LoadNode do that.
void ReadNode(int slot, int32_t n, uint8_t* buf) {
  IndexFile& ix = InSlot(slot);
  if (const uint8_t* m = MappedNode(ix, n)) {
    std::memcpy(buf, m, size_t(ix.nodeSize));
    return;
  }
  uint16_t rc =
      platform::FileReadAt(ix.file, uint64_t(n) * uint64_t(ix.nodeSize), buf, size_t(ix.nodeSize));
  if (rc != 0) Fail(rc, "Error reading index file: " + ix.path);
}

void WriteNode(int slot, int32_t n, const uint8_t* buf) {
  IndexFile& ix = InSlot(slot);
  uint8_t* c = CacheSlotFor(slot, n);
  // PutNode may pass the cache entry itself as buf, which then needs no copy.
  if (c && c != buf) std::memcpy(c, buf, size_t(ix.nodeSize));
  uint16_t rc =
      platform::FileWriteAt(ix.file, uint64_t(n) * uint64_t(ix.nodeSize), buf, size_t(ix.nodeSize));
  ix.headerChanged = true;
  if (rc != 0) {
    if (c) std::memset(c, 0, MaxNodeSize); // the file may not hold it
    UnmapIndex(ix);                        // nor the map: read the file from now on
    Fail(rc, "Error writing index file: " + ix.path);
  }
  // Writing the node numbered fileNodes extends the file by one, and CheckLink accepts that number
  // from here on.
  if (n >= ix.fileNodes) {
    ix.fileNodes = int64_t(n) + 1;
    KeepMapped(ix);
  }
}

// Makes node n current, with -1 standing for the scratch node. ix.current then points at the cache
// entry or at nodeBuf, not at a private copy: changes made through it alter the cache before
// PutNode writes them, and the next uncached node overwrites nodeBuf.
void GetNode(int slot, int32_t n) {
  IndexFile& ix = InSlot(slot);
  AreaIndexes& a = CurAreas();
  if (n == -1) {
    if (!a.scratch)
      Fail(254, "Invalid Node Number (-1) in DBF Area " + std::to_string(Area()) + ", Order " +
                    std::to_string(slot) + " " + ix.path);
    ix.current = a.scratch;
    return;
  }
  if (n == 0)
    Fail(254, "Invalid Node Number (0) in DBF Area " + std::to_string(Area()) + ", Order " +
                  std::to_string(slot) + " " + ix.path);
  CheckLink(ix, n);
  uint8_t* c = CacheSlotFor(slot, n);
  uint8_t* dest = c ? c : ix.nodeBuf;
  // A node number of 0 marks an empty cache entry, as no stored node carries it.
  if (!c || NodeSelf(c) == 0) {
    ReadNode(slot, n, dest);
    if (NodeSelf(dest) != n) {
      // Emptied again, or the next call would take the wrong node for a cached one.
      if (c) std::memset(c, 0, MaxNodeSize);
      Corrupt(ix, "Node " + std::to_string(n) + " carries a wrong node number");
    }
  }
  ix.current = dest;
}

void PutNode(int slot) {
  IndexFile& ix = InSlot(slot);
  int32_t n = NodeSelf(ix.current);
  // Refuses the scratch node, whose number is -1 and which has no place in the file.
  if (n < 1)
    Fail(254, "Invalid Node Number (" + std::to_string(n) + ") in DBF Area " +
                  std::to_string(Area()) + ", Order " + std::to_string(slot) + " " + ix.path);
  WriteNode(slot, n, ix.current);
}

void WriteHeaderOf(IndexFile& ix) {
  // The header fills a whole node, padded with zeros. ix.header does not carry the changing mark,
  // so this write also removes the mark BeginChange left in the file.
  uint8_t node[MaxNodeSize] = {};
  std::memcpy(node, ix.header, HeaderBytes);
  uint16_t rc = platform::FileWriteAt(ix.file, 0, node, size_t(ix.nodeSize));
  if (rc != 0) {
    UnmapIndex(ix);
    Fail(rc, "Error writing index file: " + ix.path);
  }
  ix.headerChanged = false;
}

void WriteHeader(int slot) { WriteHeaderOf(InSlot(slot)); }

void BeginChange(IndexFile& ix) {
  // Nested calls are harmless: BeginKeyUpdate may have marked the file before ReplaceKeys does.
  if (ix.changing) return;
  uint8_t node[MaxNodeSize] = {};
  std::memcpy(node, ix.header, HeaderBytes);
  std::memcpy(node + HMark, ChangingMark, sizeof ChangingMark);
  uint16_t rc = platform::FileWriteAt(ix.file, 0, node, size_t(ix.nodeSize));
  if (rc != 0) {
    UnmapIndex(ix);
    Fail(rc, "Error writing index file: " + ix.path);
  }
  ix.changing = true;
}

void EndChange(IndexFile& ix) {
  // If this write raises, `changing` stays set and CloseIndex leaves the mark in the file.
  WriteHeaderOf(ix);
  ix.changing = false;
}

void SaveNode(const IndexFile& ix, uint8_t* out) { std::memcpy(out, ix.current, MaxNodeSize); }

void RestoreNode(int slot, const uint8_t* saved) {
  IndexFile& ix = InSlot(slot);
  // A saved virtual end goes back to the scratch node. Any other node goes to nodeBuf, even one
  // that is cached, so the current node is then a copy apart from the cache.
  if (NodeSelf(saved) == -1 && CurAreas().scratch) {
    std::memcpy(CurAreas().scratch, saved, MaxNodeSize);
    ix.current = CurAreas().scratch;
    return;
  }
  if (saved != ix.nodeBuf) std::memcpy(ix.nodeBuf, saved, MaxNodeSize);
  ix.current = ix.nodeBuf;
}

void LoadNode(int slot, int32_t n, uint8_t* buf) {
  IndexFile& ix = InSlot(slot);
  CheckLink(ix, n);
  uint8_t* c = CacheSlotFor(slot, n);
  // A cached node is used, but a node read from the file is not put into the cache, unlike in
  // GetNode.
  if (c && NodeSelf(c) == n) {
    std::memcpy(buf, c, MaxNodeSize);
    return;
  }
  ReadNode(slot, n, buf);
  if (NodeSelf(buf) != n) Corrupt(ix, "Node " + std::to_string(n) + " carries a wrong node number");
}

void VirtualEnd(int slot) {
  IndexFile& ix = InSlot(slot);
  AreaIndexes& a = CurAreas();
  if (!a.scratch) return;
  // The parent is taken before the scratch node is cleared, because the current node may be that
  // very node. Its number -1 then becomes 0, meaning no parent.
  int32_t parent = TRecCount() > 0 ? NodeSelf(ix.current) : 0;
  if (parent < 0) parent = 0;
  std::memset(a.scratch, 0, MaxNodeSize + 1);
  SetLong(a.scratch + NSelf, -1);
  SetLong(a.scratch + NParent, parent);
  ix.current = a.scratch;
}

int KeyCompare(const IndexFile& ix, const uint8_t* a, const uint8_t* b) {
  return std::memcmp(a, b, ix.keyLen);
}

bool StoredKeyEquals(const IndexFile& ix, const std::string& key) {
  // storedKey[0] holds the length, so the key bytes start at 1. A key of another length counts as
  // different and is not compared.
  return key.size() == ix.keyLen && std::memcmp(ix.storedKey + 1, key.data(), ix.keyLen) == 0;
}

} // namespace ndx

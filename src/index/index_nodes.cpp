// Node I/O: positioned reads and writes of whole nodes, the node cache of
// slot 1 (direct mapped, nodes 1..256, write-through) and the scratch node.
#include <algorithm>
#include <new>

#include "errors/errors.h"
#include "index/index_internal.h"

namespace ndx {

namespace {

// Moves whole nodes between the index file, an in-memory mirror of that file, the cache and the
// buffer that ix.current points at. Reads prefer the mirror and fall back to the file; writes
// reach the file before the mirror, which is dropped when a write fails. A cache entry counts as
// empty while its own node number is 0, so zeroing an entry discards it. An update that touches
// several nodes belongs between BeginChange and EndChange, which put a mark in the header on disk
// and take it away again.
uint8_t* CacheSlotFor(int slot, int32_t n) {
  AreaIndexes& a = CurAreas();
  if (slot != 1 || !a.cache || n < 1 || n > CacheSlots) return nullptr;
  return a.cache + size_t(n - 1) * MaxNodeSize;
}

// A node number that a link may name: inside the file and not the header.
void CheckLink(const IndexFile& ix, int32_t n) {
  // Node 0 is the header, so a file of 32 nodes accepts links 1 to 31.
  if (n < 1 || n >= ix.fileNodes) Corrupt(ix, "Node " + std::to_string(n) + " outside the file");
}

} // namespace

// One budget shared by the mirrors of all open indexes, not a limit per file.
uint64_t MirrorLimit = uint64_t(256) << 20;
uint64_t MirrorBytes = 0; // capacity of all copies, not only what they hold

namespace {

// The inner min keeps the unsigned subtraction from wrapping if the limit is set below what is
// already in use; the room is then 0.
uint64_t MirrorRoom() { return MirrorLimit - std::min(MirrorLimit, MirrorBytes); }

} // namespace

void DropMirror(IndexFile& ix) {
  MirrorBytes -= std::min<uint64_t>(MirrorBytes, ix.mirror.capacity());
  // Swapping with an empty vector gives the memory back; clear() would keep the capacity that was
  // just taken off the budget.
  std::vector<uint8_t>().swap(ix.mirror);
}

void LoadMirror(IndexFile& ix, uint64_t bytes) {
  DropMirror(ix);
  if (bytes == 0 || bytes > MirrorRoom()) return;
  try {
    ix.mirror.reserve(size_t(bytes));
    ix.mirror.resize(size_t(bytes));
  } catch (const std::bad_alloc&) {
    return DropMirror(ix);
  }
  // Counted before the read, so that DropMirror takes off exactly what was added if the read
  // fails.
  MirrorBytes += ix.mirror.capacity();
  if (platform::FileReadAt(ix.file, 0, ix.mirror.data(), ix.mirror.size()) != 0)
    DropMirror(ix); // read node by node instead
}

namespace {

// Keeps the mirror equal to a write that reached the file. It grows by an
// eighth at a time (not the vector's own doubling, which could pass the
// budget); a mirror that would pass the budget is given up.
void MirrorWrite(IndexFile& ix, uint64_t at, const uint8_t* buf, size_t n) {
  // An empty mirror means that there is none, so later writes do not start one.
  if (ix.mirror.empty()) return;
  uint64_t end = at + n;
  if (end > ix.mirror.capacity()) {
    uint64_t old = ix.mirror.capacity();
    // The spare room is at least 64 KiB: an end at 800 KiB asks for 900 KiB, an end at 200 KiB
    // asks for 264 KiB. If that passes the budget, the exact end is tried before giving up.
    uint64_t want = end + std::max<uint64_t>(end / 8, 64 << 10);
    if (want - old > MirrorRoom()) want = end;
    if (want - old > MirrorRoom()) return DropMirror(ix);
    try {
      ix.mirror.reserve(size_t(want));
    } catch (const std::bad_alloc&) {
      return DropMirror(ix);
    }
    MirrorBytes += ix.mirror.capacity() - old;
  }
  if (end > ix.mirror.size()) ix.mirror.resize(size_t(end));
  std::memcpy(ix.mirror.data() + at, buf, n);
}

} // namespace

void ReadNode(int slot, int32_t n, uint8_t* buf) {
  IndexFile& ix = InSlot(slot);
  size_t at = size_t(n) * size_t(ix.nodeSize);
  // Only a node that lies wholly inside the mirror is copied from it; any other request goes to
  // the file, whose return code decides.
  if (!ix.mirror.empty() && n >= 0 && at + size_t(ix.nodeSize) <= ix.mirror.size()) {
    std::memcpy(buf, ix.mirror.data() + at, size_t(ix.nodeSize));
    return;
  }
  uint16_t rc =
      platform::FileReadAt(ix.file, uint64_t(n) * uint64_t(ix.nodeSize), buf, size_t(ix.nodeSize));
  if (rc != 0) Fail(rc, "Error reading index file: " + ix.path);
}

void WriteNode(int slot, int32_t n, const uint8_t* buf) {
  IndexFile& ix = InSlot(slot);
  uint8_t* c = CacheSlotFor(slot, n);
  // GetNode may have handed out the cache entry itself as the current node, and memcpy must not be
  // given overlapping buffers.
  if (c && c != buf) std::memcpy(c, buf, size_t(ix.nodeSize));
  uint16_t rc =
      platform::FileWriteAt(ix.file, uint64_t(n) * uint64_t(ix.nodeSize), buf, size_t(ix.nodeSize));
  ix.headerChanged = true;
  if (rc != 0) {
    if (c) std::memset(c, 0, MaxNodeSize); // the file may not hold it
    DropMirror(ix);                        // nor the mirror: read the file from now on
    Fail(rc, "Error writing index file: " + ix.path);
  }
  // A write at or past the end extends the file, and CheckLink must accept the new node from now
  // on.
  if (n >= ix.fileNodes) ix.fileNodes = int64_t(n) + 1;
  MirrorWrite(ix, uint64_t(n) * uint64_t(ix.nodeSize), buf, size_t(ix.nodeSize));
}

void GetNode(int slot, int32_t n) {
  IndexFile& ix = InSlot(slot);
  AreaIndexes& a = CurAreas();
  if (n == -1) {
    if (!a.scratch)
      Fail(254, "Invalid Node Number (-1) in DBF Area " + std::to_string(Area()) + ", Order " +
                    std::to_string(slot) + " " + ix.path);
    // Node -1 is the scratch node, which lives only in memory and is not read from the file.
    ix.current = a.scratch;
    return;
  }
  if (n == 0)
    Fail(254, "Invalid Node Number (0) in DBF Area " + std::to_string(Area()) + ", Order " +
                  std::to_string(slot) + " " + ix.path);
  CheckLink(ix, n);
  uint8_t* c = CacheSlotFor(slot, n);
  // Nodes without a cache entry share the one nodeBuf of the index, so loading the next one
  // overwrites the last. Use SaveNode or LoadNode when two nodes are needed at once.
  uint8_t* dest = c ? c : ix.nodeBuf;
  if (!c || NodeSelf(c) == 0) {
    ReadNode(slot, n, dest);
    if (NodeSelf(dest) != n) {
      // Emptied so that the next GetNode reads the file again instead of taking the bad node for a
      // hit.
      if (c) std::memset(c, 0, MaxNodeSize);
      Corrupt(ix, "Node " + std::to_string(n) + " carries a wrong node number");
    }
  }
  ix.current = dest;
}

void PutNode(int slot) {
  IndexFile& ix = InSlot(slot);
  // The target comes from the node itself. The test below keeps the scratch node (-1) and a blank
  // node (0) from being written, the latter over the header.
  int32_t n = NodeSelf(ix.current);
  if (n < 1)
    Fail(254, "Invalid Node Number (" + std::to_string(n) + ") in DBF Area " +
                  std::to_string(Area()) + ", Order " + std::to_string(slot) + " " + ix.path);
  WriteNode(slot, n, ix.current);
}

void WriteHeaderOf(IndexFile& ix) {
  uint8_t node[MaxNodeSize] = {};
  std::memcpy(node, ix.header, HeaderBytes);
  uint16_t rc = platform::FileWriteAt(ix.file, 0, node, size_t(ix.nodeSize));
  if (rc != 0) {
    DropMirror(ix);
    Fail(rc, "Error writing index file: " + ix.path);
  }
  MirrorWrite(ix, 0, node, size_t(ix.nodeSize));
  ix.headerChanged = false;
}

void WriteHeader(int slot) { WriteHeaderOf(InSlot(slot)); }

void BeginChange(IndexFile& ix) {
  // Repeated calls are harmless: the mark is written once, until EndChange clears the flag.
  if (ix.changing) return;
  uint8_t node[MaxNodeSize] = {};
  std::memcpy(node, ix.header, HeaderBytes);
  // The mark goes into the copy only. ix.header stays unmarked, which is why EndChange can remove
  // the mark just by writing the header.
  std::memcpy(node + HMark, ChangingMark, sizeof ChangingMark);
  uint16_t rc = platform::FileWriteAt(ix.file, 0, node, size_t(ix.nodeSize));
  if (rc != 0) {
    DropMirror(ix);
    Fail(rc, "Error writing index file: " + ix.path);
  }
  MirrorWrite(ix, 0, node, size_t(ix.nodeSize));
  ix.changing = true;
}

void EndChange(IndexFile& ix) {
  // If this write fails it throws, and the changing flag stays set, so CloseIndex leaves the
  // header on disk alone.
  WriteHeaderOf(ix);
  ix.changing = false;
}

void SaveNode(const IndexFile& ix, uint8_t* out) { std::memcpy(out, ix.current, MaxNodeSize); }

void RestoreNode(int slot, const uint8_t* saved) {
  IndexFile& ix = InSlot(slot);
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
  // Read before the scratch node is cleared, because current may already be the scratch node; its
  // -1 then becomes parent 0.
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
  // storedKey[0] holds the length, so the key bytes start at 1.
  return key.size() == ix.keyLen && std::memcmp(ix.storedKey + 1, key.data(), ix.keyLen) == 0;
}

} // namespace ndx

// Index file format, the open-index control block and node I/O.
//
// File: nodes of k + 21 bytes (k = key length 1..100); node n at n * (k + 21).
// Node 0 is the header: version word 21553 (u16) at 0, first record at 2,
// last record at 6 (i32, 0 when empty), key length at 10 (u8), record count
// at 13 (i32); bytes 11..12 and 17..20 are reserved. Key node: record number
// at 0, own node number at 4, right child at 8 (keys >= this one), left child
// at 12 (keys < this one), parent at 16 (0 for the root), counted-string key
// (length byte k, then k bytes) at 20. All integers little-endian; links of 0
// or less mean none. Node 1 is always the root.
//
// While an update that writes several nodes is under way, the header on disk
// carries the mark "BUSY" in its reserved bytes 17..20; the header written
// when the update is complete has the reserved bytes as they were read. An
// index found with the mark was left half changed and is rebuilt from the
// table; a file closed cleanly never holds it.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "index/index.h"
#include "platform/filemap.h"
#include "platform/files.h"

namespace ndx {

constexpr uint16_t IndexVersion = 21553;
constexpr int HeaderBytes = 21;
constexpr int MaxNodeSize = 121;
constexpr int CacheSlots = 256;
constexpr size_t CacheBytes = CacheSlots * MaxNodeSize; // 30,976
constexpr int MaxWorkAreas = 99;

// Node field offsets.
constexpr int NRec = 0, NSelf = 4, NRight = 8, NLeft = 12, NParent = 16, NKeyLen = 20, NKey = 21;
// Header field offsets.
constexpr int HVersion = 0, HFirst = 2, HLast = 6, HKeyLen = 10, HCount = 13, HMark = 17;
constexpr uint8_t ChangingMark[4] = {'B', 'U', 'S', 'Y'};
inline bool HeaderMarked(const uint8_t* header) {
  return std::memcmp(header + HMark, ChangingMark, sizeof ChangingMark) == 0;
}

inline int32_t GetLong(const uint8_t* p) {
  return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 |
                 uint32_t(p[3]) << 24);
}
inline void SetLong(uint8_t* p, int32_t v) {
  uint32_t u = uint32_t(v);
  p[0] = uint8_t(u);
  p[1] = uint8_t(u >> 8);
  p[2] = uint8_t(u >> 16);
  p[3] = uint8_t(u >> 24);
}
inline uint16_t GetWord(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
inline void SetWord(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}

// Open-index control block.
struct IndexFile {
  platform::File file;
  std::string path; // expanded path name
  uint8_t keyLen = 0;
  bool descending = false;
  KeyMaker keyMaker;
  int32_t nodeSize = 0;
  uint8_t header[HeaderBytes] = {};
  uint8_t nodeBuf[MaxNodeSize] = {};
  uint8_t* storedKey = nullptr; // k + 1 bytes: length byte, key
  uint8_t* current = nullptr;   // node buffer, a cache slot or the scratch node
  bool atFirst = false;
  bool atLast = false;
  bool headerChanged = false;
  bool soundex = false;
  bool changing = false; // the file's header carries the mark (see above)
  int64_t fileNodes = 0; // nodes the file holds, header included
  // A shared read-only map of the file, coherent with every write to it:
  // node reads below fileNodes are copies from it instead of system calls,
  // and only the pages a read touches are ever brought in. It may reach past
  // the file's end (grown ahead of the file); it is empty when mapping
  // failed and after a failed write (reads then go to the file).
  platform::FileMap map;
};

// Maps the file for node reads up to at least `bytes`, with a quarter more
// and MapHeadroom bytes of room to grow.
extern uint64_t MapHeadroom;
void MapIndex(IndexFile& ix, uint64_t bytes);
void UnmapIndex(IndexFile& ix);

struct AreaIndexes {
  IndexFile* slots[MaxOrders + 1] = {};  // 1..16; slot 1 controls
  IndexFile* opened[MaxOrders + 1] = {}; // by the order number it was opened under
  uint8_t currentOrder = 1;
  uint8_t* cache = nullptr;   // CacheBytes; slot i holds node i + 1
  uint8_t* scratch = nullptr; // MaxNodeSize + 1
};

extern AreaIndexes Areas[MaxWorkAreas + 1];
extern int WorkingSlot;
extern int32_t PendingFree;
extern bool FirstLastMode;
extern bool KeepPositionMode;

// Thrown after RaiseError to unwind to the public operation's resume point.
struct IndexAbort {};

// Raises the error and unwinds to the resume point.
[[noreturn]] void Fail(uint16_t code, const std::string& message);
// 222 naming the file: a link outside the file, a loop, a node whose own
// number is wrong.
[[noreturn]] void Corrupt(const IndexFile& ix, const std::string& what);

int Area();                     // current work area number
AreaIndexes& CurAreas();        // its index state
IndexFile* SlotIndex(int slot); // index in a slot of the current work area
IndexFile& Working();           // index in the working slot (must exist)
IndexFile& InSlot(int slot);    // index in a slot (must exist: else 221)

// Node I/O for the index in `slot` of the current work area.
void ReadNode(int slot, int32_t n, uint8_t* buf);
void WriteNode(int slot, int32_t n, const uint8_t* buf);
void GetNode(int slot, int32_t n);
void PutNode(int slot);
void WriteHeader(int slot);
void WriteHeaderOf(IndexFile& ix);
// Marks the file as being changed (one header write, once per update) and
// writes the finished header without the mark. An update abandoned between
// the two leaves the mark on disk, and closing keeps it there.
void BeginChange(IndexFile& ix);
void EndChange(IndexFile& ix);

void OpenIndex(const std::string& name, int order, bool cacheWanted, bool soundex, bool descending,
               const KeyMaker& keyMaker);
void CloseIndex(int area, int slot);

// Node field access on a node image.
inline int32_t NodeRec(const uint8_t* n) { return GetLong(n + NRec); }
inline int32_t NodeSelf(const uint8_t* n) { return GetLong(n + NSelf); }
inline int32_t NodeRight(const uint8_t* n) { return GetLong(n + NRight); }
inline int32_t NodeLeft(const uint8_t* n) { return GetLong(n + NLeft); }
inline int32_t NodeParent(const uint8_t* n) { return GetLong(n + NParent); }
inline const uint8_t* NodeKey(const uint8_t* n) { return n + NKey; }

} // namespace ndx

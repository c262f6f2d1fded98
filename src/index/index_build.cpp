// Index build: every record's key is made, sorted in a paged array that
// spills to a work file when memory is short, and written as a balanced tree.
//
// The new index is written to a file beside the index (the name with the
// last character of its extension replaced by "$") and put in the index's
// place by one rename once it is complete, so a build that fails or is
// killed leaves the old index as it was. The sort work file goes beside the
// index too. Both are created afresh (no link followed, mode 0600).
#include <algorithm>
#include <vector>

#include "errors/errors.h"
#include "index/index_build.h"
#include "index/index_slots.h"

namespace ndx {
namespace build {

namespace {

std::string Beside(const std::string& path, const std::string& name) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? name : path.substr(0, slash + 1) + name;
}

std::string NewIndexPath(const std::string& path) {
  size_t slash = path.rfind('/');
  size_t dot = path.rfind('.');
  bool extension = dot != std::string::npos && (slash == std::string::npos || dot > slash) &&
                   dot + 1 < path.size() && path.back() != '$';
  return extension ? path.substr(0, path.size() - 1) + "$" : path + "$";
}

// A file of this name left by a build that was killed is removed first.
uint16_t CreateFresh(const std::string& path, platform::File& f) {
  platform::FileDelete(path);
  return platform::FileCreateNew(path, f);
}

void WriteIndexNode(Build& bd, int32_t n, const uint8_t* node) {
  uint16_t rc = platform::FileWriteAt(bd.index, uint64_t(n) * uint64_t(bd.nodeSize), node,
                                      size_t(bd.nodeSize));
  if (rc != 0) Fail(rc, "Error writing index file: " + bd.path + ". [Index_On]");
}

void PlanMemory(Build& bd) {
  int64_t a = int64_t(platform::MaxAvail()) - 2 * bd.elemSize - 2000;
  if (a < 0) a = 0;
  if (a > SortBudget) a = SortBudget;
  int64_t pages = a / 65536 + 1;
  if (pages < 3) pages = 3;
  int64_t blocks = (a / BlockBytes) / pages;
  if (blocks > 20) blocks -= blocks % 4;
  while (blocks * BlockBytes > 65520) blocks -= 4;
  int64_t perPage = blocks * BlockBytes / bd.elemSize;
  if (blocks <= 0 || perPage <= 0) Fail(217, "Insufficient memory to sort keys: [Index_On]");
  bd.pageBytes = int32_t(blocks * BlockBytes);
  bd.elemsPerPage = int32_t(perPage);

  std::string msg = "Insufficient memory to sort keys: " + bd.path;
  auto take = [&](size_t n) {
    if (platform::MaxAvail() <= n) Fail(217, msg);
    void* p = platform::GetMem(n);
    if (!p) Fail(217, msg);
    return static_cast<uint8_t*>(p);
  };
  bd.pivot = take(size_t(bd.elemSize));
  bd.swapBuf = take(size_t(bd.elemSize));
  bd.buffers.resize(size_t(pages));
  for (int64_t i = 0; i < pages; ++i) {
    bd.buffers[size_t(i)].data = take(size_t(bd.pageBytes));
    bd.buffers[size_t(i)].page = int32_t(i);
  }
}

void GenerateKeys(Build& bd, const KeyMaker& keyMaker, bool soundex, bool descending) {
  const int32_t P = int32_t(bd.buffers.size());
  for (int64_t i = 0; i < P; ++i) bd.where.push_back(int32_t(i));
  for (int64_t r = 1; r <= bd.count; ++r) {
    int64_t i = r - 1;
    int32_t page = bd.PageOf(i);
    if (i % bd.elemsPerPage == 0 && page >= P) {
      if (!bd.workCreated) {
        bd.workPath = Beside(bd.path, WorkFileName);
        if (uint16_t rc = CreateFresh(bd.workPath, bd.work); rc != 0)
          Fail(rc, "Failure sorting keys. [Index_On]");
        bd.workCreated = true;
        for (int32_t b = 0; b < P - 1; ++b) bd.WritePage(bd.buffers[size_t(b)]);
      }
      PageBuffer& last = bd.buffers[size_t(P - 1)];
      bd.WritePage(last);
      bd.where[size_t(last.page)] = -1;
      last.page = page;
      bd.where.push_back(P - 1);
    } else if (size_t(page) >= bd.where.size()) {
      bd.where.push_back(page);
    }
    TGotoRecord(int32_t(r));
    std::string key = MadeKey(bd, keyMaker, soundex, descending);
    PutElement(bd.keyLen,
               bd.buffers[size_t(bd.where[size_t(page)])].data +
                   int32_t(i % bd.elemsPerPage) * bd.elemSize,
               key, int32_t(r));
  }
  for (PageBuffer& b : bd.buffers) b.changed = true;
}

void SortElements(Build& bd) {
  std::vector<std::pair<int64_t, int64_t>> stack;
  if (bd.count > 1) stack.push_back({0, bd.count - 1});
  while (!stack.empty()) {
    auto [lo, hi] = stack.back();
    stack.pop_back();
    while (lo < hi) {
      int64_t i = lo, j = hi;
      std::memcpy(bd.pivot, bd.Elem((lo + hi) / 2), size_t(bd.elemSize));
      while (i <= j) {
        while (bd.Compare(bd.Elem(i), bd.pivot) < 0) ++i;
        while (bd.Compare(bd.pivot, bd.Elem(j)) < 0) --j;
        if (i <= j) {
          if (i != j) {
            uint8_t* a = bd.Elem(i, bd.PageOf(j));
            std::memcpy(bd.swapBuf, a, size_t(bd.elemSize));
            uint8_t* b = bd.Elem(j, bd.PageOf(i));
            a = bd.Elem(i, bd.PageOf(j));
            std::memcpy(a, b, size_t(bd.elemSize));
            std::memcpy(b, bd.swapBuf, size_t(bd.elemSize));
            bd.Touch(i);
            bd.Touch(j);
          }
          ++i;
          --j;
        }
      }
      // Larger part on the stack, go on with the smaller one.
      if (j - lo > hi - i) {
        if (lo < j) stack.push_back({lo, j});
        lo = i;
      } else {
        if (i < hi) stack.push_back({i, hi});
        hi = j;
      }
    }
  }
}

bool SameKey(const Build& bd, const uint8_t* a, const uint8_t* b) {
  return std::memcmp(a, b, bd.keyLen) == 0;
}

// The tree's nodes go to the file through a window of node numbers: BuildTree
// writes them close to number order, so nearly every node lands in the
// window, which then goes out as one write per run of nodes it holds.
struct NodeWindow {
  static constexpr int64_t Nodes = 2048;
  Build& bd;
  int64_t base = -1;
  std::vector<uint8_t> bytes;
  std::vector<bool> held;

  explicit NodeWindow(Build& b)
      : bd(b), bytes(size_t(Nodes) * size_t(b.nodeSize)), held(size_t(Nodes)) {}
  // The room of node n, to be filled whole.
  uint8_t* Slot(int32_t n) {
    if (base < 0 || n < base || n >= base + Nodes) {
      Flush();
      base = n;
    }
    held[size_t(n - base)] = true;
    return bytes.data() + size_t(n - base) * size_t(bd.nodeSize);
  }
  void Flush() {
    for (int64_t i = 0; i < Nodes;) {
      if (!held[size_t(i)]) {
        ++i;
        continue;
      }
      int64_t j = i;
      while (j < Nodes && held[size_t(j)]) held[size_t(j++)] = false;
      uint16_t rc = platform::FileWriteAt(bd.index, uint64_t(base + i) * uint64_t(bd.nodeSize),
                                          bytes.data() + size_t(i) * size_t(bd.nodeSize),
                                          size_t(j - i) * size_t(bd.nodeSize));
      if (rc != 0 && bd.deferErrors) {
        if (bd.deferredRc == 0) bd.deferredRc = rc;
      } else if (rc != 0) {
        Fail(rc, "Error writing index file: " + bd.path + ". [Index_On]");
      }
      i = j;
    }
  }
};

} // namespace

// Position p (1..n) is element p - 1.
const uint8_t* Position(Build& bd, int64_t p, int32_t keep) {
  if (p < 1) Fail(254, "Sequence Number less than 0 [MakeIndex/IndexOn]");
  if (p > bd.count) Fail(254, "Sequence Number greater than Max [MakeIndex/IndexOn]");
  return bd.Elem(p - 1, keep);
}

// Writes positions lo..hi as a balanced tree. Children get their numbers when
// their parent is written, the left one first; the tree is walked in
// pre-order with an explicit stack (a run of equal keys is a chain as long as
// the run).
void BuildTree(Build& bd, int64_t lo0, int64_t hi0) {
  struct Task {
    int64_t lo, hi;
    int32_t node, parent;
  };
  std::vector<Task> stack{{lo0, hi0, 1, 0}};
  int32_t next = 2;
  uint8_t copy[MaxNodeSize + 8];
  NodeWindow window(bd);
  // The record and key at a position. A paged element moves when its page
  // goes: the middle one is copied.
  struct Mid {
    int32_t rec;
    const uint8_t* key;
  };
  auto middle = [&](int64_t m) {
    if (bd.sorted) {
      uint32_t e = bd.sorted[m - 1];
      return Mid{int32_t(e + 1), KeyAt(bd, e)};
    }
    std::memcpy(copy, Position(bd, m), size_t(bd.elemSize));
    return Mid{GetLong(copy), copy + 5};
  };
  auto keyAt = [&](int64_t p) {
    return bd.sorted ? KeyAt(bd, bd.sorted[p - 1]) : Position(bd, p) + 5;
  };
  while (!stack.empty()) {
    Task t = stack.back();
    stack.pop_back();
    if (t.lo > t.hi) continue;
    int64_t m = (t.lo + t.hi) / 2;
    Mid mid = middle(m);
    // Equal keys all go right: m moves to the first of its run in lo..m.
    const bool sameAsBefore =
        m > t.lo && (bd.equalBefore ? (bd.equalBefore[(m - 1) / 64] >> ((m - 1) % 64) & 1) != 0
                                    : SameKey(bd, keyAt(m - 1), mid.key));
    if (sameAsBefore) {
      int64_t a = t.lo, b = m;
      while (a < b) {
        int64_t c = (a + b) / 2;
        if (SameKey(bd, keyAt(c), mid.key))
          b = c;
        else
          a = c + 1;
      }
      m = a;
      mid = middle(m);
    }
    int32_t left = m - 1 < t.lo ? 0 : next++;
    int32_t right = m + 1 > t.hi ? 0 : next++;
    // The node's fields cover it whole: NKey + keyLen is its size.
    uint8_t* node = window.Slot(t.node);
    SetLong(node + NRec, mid.rec);
    SetLong(node + NSelf, t.node);
    SetLong(node + NRight, right);
    SetLong(node + NLeft, left);
    SetLong(node + NParent, t.parent);
    node[NKeyLen] = bd.keyLen;
    std::memcpy(node + NKey, mid.key, bd.keyLen);
    if (right) stack.push_back({m + 1, t.hi, right, t.node});
    if (left) stack.push_back({t.lo, m - 1, left, t.node});
  }
  window.Flush();
}

std::string MadeKey(const Build& bd, const KeyMaker& keyMaker, bool soundex, bool descending) {
  std::string key = keyMaker();
  if (soundex)
    key = SoundexCode(key);
  else if (descending)
    key = Complement(key);
  if (key.size() != bd.keyLen) {
    IndexFile tmp;
    tmp.keyLen = bd.keyLen;
    tmp.path = bd.path;
    Fail(216, KeyLengthMessage(tmp, key, " [Index_On]"));
  }
  return key;
}

void PutElement(uint8_t keyLen, uint8_t* e, const std::string& key, int32_t r) {
  SetLong(e, r);
  e[4] = uint8_t(keyLen + 2);
  std::memcpy(e + 5, key.data(), keyLen);
  e[5 + keyLen] = uint8_t(uint32_t(r) >> 8);
  e[6 + keyLen] = uint8_t(r);
}

void StartBuild(Build& bd, const KeyMaker& keyMaker, const std::string& nameIn, std::string& name,
                bool& soundex, bool& descending) {
  errors::ErrorCode = 0;
  name = TrimBlanks(nameIn);
  if (name.empty()) Fail(220, "Index filename not specified. [Index_On/MakeIndex]");
  TakeOption(name, " NOCACHE");
  soundex = TakeOption(name, " SOUNDEX");
  descending = TakeOption(name, " DESCENDING");
  name = TrimBlanks(name);
  std::string path = WithIndexExtension(platform::ResolvePath(platform::ExpandPath(name)));
  if (!TableOpen())
    Fail(215, "Database not open attempting to index to " + name + ". [Index_On/MakeIndex]");
  for (int a = 1; a <= MaxWorkAreas; ++a)
    for (int s = 1; s <= MaxOrders; ++s)
      if (Areas[a].slots[s] && SameFile(Areas[a].slots[s]->path, path))
        Fail(214, path + "  [MakeIndex/INDEX_ON]");
  if (!keyMaker) Fail(220, "Attempt to open index with NIL KeyMaker. [Index_On/MakeIndex]");

  size_t k = soundex ? size_t(SoundexLength) : keyMaker().size();
  if (k < 1 || k > size_t(MaxKeyLength))
    Fail(216, "Incorrect keylength returned by user defined key maker.\r\nExpected Length= " +
                  RightAlign(int(k), 3) + " " + path + " [Index_On/MakeIndex]");
  if (platform::MaxAvail() < 293)
    Fail(217, "Insufficient memory to create index " + name + ". [Index_On/MakeIndex]");
  bd.path = path;
  bd.keyLen = uint8_t(k);
  bd.nodeSize = int32_t(k) + 21;
  bd.elemSize = int32_t(k) + 7;
  bd.count = TRecCount();

  bd.newPath = NewIndexPath(path);
  if (uint16_t rc = CreateFresh(bd.newPath, bd.index); rc != 0)
    Fail(rc, "Error creating index file: " + name);
  bd.newCreated = true;
  SetWord(bd.header + HVersion, IndexVersion);
  bd.header[HKeyLen] = bd.keyLen;
  SetLong(bd.header + HCount, int32_t(bd.count));
  if (uint16_t rc = platform::FileWriteAt(bd.index, 0, bd.header, size_t(bd.nodeSize)); rc != 0)
    Fail(rc, "Error writing index file: " + name);
}

void FinishBuild(Build& bd, const std::string& name, int32_t first, int32_t last) {
  if (bd.count == 0) {
    uint8_t node[MaxNodeSize] = {};
    SetLong(node + NSelf, 1);
    node[NKeyLen] = bd.keyLen;
    WriteIndexNode(bd, 1, node);
  }
  SetLong(bd.header + HFirst, first);
  SetLong(bd.header + HLast, last);
  if (uint16_t rc = platform::FileWriteAt(bd.index, 0, bd.header, size_t(bd.nodeSize)); rc != 0)
    Fail(rc, "Error writing index file: " + name);
  // The index keeps the mode it had; a new one gets what a created file gets.
  uint32_t mode = 0;
  if (platform::FileGetMode(bd.path, mode) != 0) mode = platform::DefaultFileMode();
  if (uint16_t rc = platform::FileSetMode(bd.index, mode); rc != 0)
    Fail(rc, "Error writing index file: " + name);
  // On the disk before it is renamed into place, and the rename after it:
  // a power cut finds the old index or the whole new one.
  if (uint16_t rc = platform::FileSyncData(bd.index); rc != 0)
    Fail(rc, "Error writing index file: " + name);
  uint16_t rc = platform::FileClose(bd.index);
  if (rc != 0) Fail(rc, "Error closing index file: " + name);
  if (uint16_t rc2 = platform::FileReplace(bd.newPath, bd.path); rc2 != 0)
    Fail(rc2, "Error creating index file: " + name);
  bd.newCreated = false;
  if (uint16_t rc3 = platform::DirSync(bd.path); rc3 != 0)
    Fail(rc3, "Error writing index file: " + name);
}

} // namespace build

void MakeIndexIn(const KeyMaker& keyMaker, const std::string& nameIn) {
  using namespace build;
  Build bd;
  std::string name;
  bool soundex = false, descending = false;
  StartBuild(bd, keyMaker, nameIn, name, soundex, descending);
  int32_t first = 0, last = 0;
  if (bd.count > 0) {
    int32_t saved = TRecNo();
    if (bd.count == 1) {
      TGotoRecord(1);
      std::string key = keyMaker();
      if (soundex)
        key = SoundexCode(key);
      else if (descending)
        key = Complement(key);
      key.resize(bd.keyLen, ' ');
      uint8_t node[MaxNodeSize] = {};
      SetLong(node + NRec, 1);
      SetLong(node + NSelf, 1);
      node[NKeyLen] = bd.keyLen;
      std::memcpy(node + NKey, key.data(), bd.keyLen);
      WriteIndexNode(bd, 1, node);
      first = last = 1;
    } else {
      PlanMemory(bd);
      GenerateKeys(bd, keyMaker, soundex, descending);
      SortElements(bd);
      BuildTree(bd, 1, bd.count);
      first = GetLong(Position(bd, 1));
      last = GetLong(Position(bd, bd.count));
    }
    TGotoRecord(saved);
  }
  FinishBuild(bd, name, first, last);
}

void MakeIndex(const KeyMaker& keyMaker, const CountedString& name) {
  ResumeVoid([&] { MakeIndexIn(keyMaker, name); });
}

} // namespace ndx

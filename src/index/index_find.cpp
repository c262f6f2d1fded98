// Key lookup and traversal: FIND, first and last key, in-order successor and
// predecessor through parent links, and resynchronisation to a record.
//
// Every walk is bounded by the number of nodes in the file: a longer walk can
// only come from a loop in the links, which is reported as corruption.
#include "errors/errors.h"
#include "index/index_internal.h"
#include "index/index_slots.h"

namespace ndx {

namespace {

struct StepGuard {
  const IndexFile& ix;
  int64_t left;
  explicit StepGuard(const IndexFile& f) : ix(f), left(f.fileNodes + 1) {}
  void Step() {
    if (--left < 0) Corrupt(ix, "Node links form a loop");
  }
};

// Search key against the first L bytes of a node key.
int PrefixCompare(const std::string& sk, const uint8_t* node) {
  return std::memcmp(sk.data(), NodeKey(node), sk.size());
}

int32_t Extreme(int slot, bool last) {
  IndexFile& ix = InSlot(slot);
  if (TRecCount() > 0) {
    StepGuard guard(ix);
    uint8_t candidate[MaxNodeSize];
    SaveNode(ix, candidate);
    GetNode(slot, 1);
    if (NodeRec(ix.current) != 0) SaveNode(ix, candidate);
    for (;;) {
      int32_t child = last ? NodeRight(ix.current) : NodeLeft(ix.current);
      if (child <= 0) break;
      guard.Step();
      Descend(slot, child);
      if (NodeRec(ix.current) > 0) SaveNode(ix, candidate);
    }
    if (NodeRec(ix.current) <= 0) RestoreNode(slot, candidate);
  }
  ix.atFirst = GetLong(ix.header + HFirst) == 0;
  ix.atLast = GetLong(ix.header + HLast) == 0;
  return NodeRec(ix.current);
}

} // namespace

// Following a link checks the link back: a child names its parent, a parent
// names the child it was reached from. A walk from node 1 can then never
// enter a loop.
void Descend(int slot, int32_t child) {
  IndexFile& ix = InSlot(slot);
  int32_t from = NodeSelf(ix.current);
  GetNode(slot, child);
  if (NodeParent(ix.current) != from)
    Corrupt(ix, "Node " + std::to_string(child) + " does not name " + std::to_string(from) +
                    " as its parent");
}

void Climb(int slot) {
  IndexFile& ix = InSlot(slot);
  int32_t from = NodeSelf(ix.current);
  int32_t parent = NodeParent(ix.current);
  GetNode(slot, parent);
  if (NodeLeft(ix.current) != from && NodeRight(ix.current) != from)
    Corrupt(ix, "Node " + std::to_string(parent) + " does not name " + std::to_string(from) +
                    " as its child");
}

std::string TransformKey(const IndexFile& ix, const std::string& key) {
  if (ix.soundex) return SoundexCode(key);
  if (ix.descending) return Complement(key);
  return key;
}

void EndPosition() {
  if (KeepPositionMode) return;
  IndexFile* ix = SlotIndex(1);
  if (!ix) return;
  TGotoRecord(TRecCount() + 1);
  if (Table.ClearTableBof) Table.ClearTableBof();
  FindLastIn(1);
  ix->atLast = true;
  ix->atFirst = false;
  VirtualEnd(1);
}

void FindIn(int slot, const std::string& key, bool transform) {
  IndexFile& ix = InSlot(slot);
  Found = false;
  if (key.empty() || TRecCount() == 0) return;
  if (ix.fileNodes < 2) Fail(222, "Index file corrupted.  " + ix.path + " [FIND]");
  uint8_t start[MaxNodeSize];
  SaveNode(ix, start);
  std::string sk = transform ? TransformKey(ix, key) : key;
  if (sk.size() > ix.keyLen) sk.resize(ix.keyLen);
  GetNode(slot, 1);
  StepGuard guard(ix);
  for (;;) {
    int c = PrefixCompare(sk, ix.current);
    if (c == 0) {
      Found = true;
      break;
    }
    int32_t child = c > 0 ? NodeRight(ix.current) : NodeLeft(ix.current);
    if (child <= 0) break;
    guard.Step();
    Descend(slot, child);
  }
  if (Found) {
    // Back to the first matching key in key order.
    StepGuard back(ix);
    for (;;) {
      int32_t here = NodeSelf(ix.current);
      PrevKeyIn(slot);
      if (NodeSelf(ix.current) == here) break;
      if (PrefixCompare(sk, ix.current) != 0) {
        NextKeyIn(slot);
        break;
      }
      back.Step();
    }
    ix.atFirst = false;
    ix.atLast = false;
    if (slot == 1 && !KeepPositionMode) {
      TGotoRecord(ReachedRecord(ix, NodeRec(ix.current)));
      StepGuard visible(ix);
      while (Table.RecordVisible && !Table.RecordVisible()) {
        int32_t here = NodeSelf(ix.current);
        NextKeyIn(slot);
        if (NodeSelf(ix.current) == here || PrefixCompare(sk, ix.current) != 0) {
          Found = false;
          EndPosition();
          StoreKeysIn(" [REPLACE/APPEND]");
          return;
        }
        TGotoRecord(ReachedRecord(ix, NodeRec(ix.current)));
        visible.Step();
      }
      ix.atFirst = false;
      ix.atLast = false;
      StoreKeysIn(" [REPLACE/APPEND]");
      CheckReached(slot);
    }
    return;
  }
  RestoreNode(slot, start);
  if (!KeepPositionMode) EndPosition();
}

int32_t FindFirstIn(int slot) { return Extreme(slot, false); }
int32_t FindLastIn(int slot) { return Extreme(slot, true); }

// The walks check the key order they pass: a key out of order (a damaged
// node or a header whose first or last record is stale) is corruption,
// never a walk that skips keys or comes back to one it has left.
[[noreturn]] static void OutOfOrder(const IndexFile& ix, int32_t node) {
  Corrupt(ix, "Key out of order at node " + std::to_string(node));
}

// One step in key order from the current node (forward: to the successor),
// with the checks of the keys passed. `ahead` is the nearer side's child,
// `behind` the other: the successor is the leftmost node of the right
// subtree, else the first ancestor reached from its left side (and the
// mirror image backwards).
static int32_t StepFrom(int slot, bool forward) {
  IndexFile& ix = InSlot(slot);
  auto ahead = [&] { return forward ? NodeRight(ix.current) : NodeLeft(ix.current); };
  auto behind = [&] { return forward ? NodeLeft(ix.current) : NodeRight(ix.current); };
  StepGuard guard(ix);
  for (;;) {
    if (ahead() > 0) {
      Descend(slot, ahead());
      while (behind() > 0) {
        guard.Step();
        Descend(slot, behind());
      }
      if (NodeRec(ix.current) <= 0) {
        guard.Step();
        continue;
      }
      return NodeRec(ix.current);
    }
    uint8_t from[MaxNodeSize];
    SaveNode(ix, from);
    for (;;) {
      // Only the last key has no successor (the first no predecessor), and
      // it was answered before the step.
      if (NodeParent(ix.current) <= 0) OutOfOrder(ix, NodeSelf(from));
      int32_t child = NodeSelf(ix.current);
      guard.Step();
      Climb(slot);
      // Forward, a parent reached from its left subtree is greater, and it
      // is the successor; from its right subtree it is not greater.
      // Backwards the same with the sides and the verdict swapped.
      const bool greater = KeyCompare(ix, NodeKey(ix.current), NodeKey(from)) > 0;
      const bool before = forward ? greater : !greater;
      if (behind() == child) {
        if (!before) OutOfOrder(ix, NodeSelf(ix.current));
        return NodeRec(ix.current);
      }
      if (before) OutOfOrder(ix, NodeSelf(ix.current));
    }
  }
}

static int32_t NextRaw(int slot) {
  IndexFile& ix = InSlot(slot);
  int32_t r = NodeRec(ix.current);
  if (TRecCount() == 0) {
    ix.atFirst = ix.atLast = true;
    return r;
  }
  ix.atLast = r == GetLong(ix.header + HLast);
  ix.atFirst = false;
  if (ix.atLast || NodeSelf(ix.current) < 1) return r;
  return StepFrom(slot, true);
}

static int32_t PrevRaw(int slot) {
  IndexFile& ix = InSlot(slot);
  int32_t r = NodeRec(ix.current);
  if (TRecCount() == 0) {
    ix.atFirst = ix.atLast = true;
    return r;
  }
  if (NodeSelf(ix.current) == -1) {
    ix.atLast = false;
    int32_t p = NodeParent(ix.current);
    if (p > 0) GetNode(slot, p);
    return NodeRec(ix.current);
  }
  ix.atFirst = r == GetLong(ix.header + HFirst);
  ix.atLast = false;
  if (ix.atFirst || NodeSelf(ix.current) < 1) return r;
  return StepFrom(slot, false);
}

// A step that came back to a key before the one it left (after one in a
// backward step) is corruption too.
static int32_t CheckedStep(int slot, bool forward) {
  IndexFile& ix = InSlot(slot);
  uint8_t from[MaxNodeSize];
  SaveNode(ix, from);
  int32_t r = forward ? NextRaw(slot) : PrevRaw(slot);
  if (NodeSelf(from) >= 1 && NodeSelf(ix.current) != NodeSelf(from)) {
    const int c = KeyCompare(ix, NodeKey(ix.current), NodeKey(from));
    if (forward ? c < 0 : c > 0) OutOfOrder(ix, NodeSelf(ix.current));
  }
  return r;
}

int32_t NextKeyIn(int slot) { return CheckedStep(slot, true); }
int32_t PrevKeyIn(int slot) { return CheckedStep(slot, false); }

void SyncToRecordIn() {
  IndexFile* ixp = SlotIndex(1);
  if (!ixp) return;
  IndexFile& ix = *ixp;
  AreaIndexes& a = CurAreas();
  int32_t count = TRecCount();
  if (TRecNo() > count && count > 0) {
    FindLastIn(1);
    ix.atLast = true;
    VirtualEnd(1);
    return;
  }
  if (count == 0) {
    ix.atFirst = ix.atLast = true;
    if (a.scratch) {
      std::memset(a.scratch, 0, MaxNodeSize + 1);
      SetLong(a.scratch + NSelf, -1);
      ix.current = a.scratch;
    }
    return;
  }
  std::string key = MakeKeyIn(1);
  if (key.size() != ix.keyLen) Fail(216, KeyLengthMessage(ix, key, " [GO]"));
  bool keep = KeepPositionMode;
  KeepPositionMode = true;
  FindIn(1, key, false);
  if (!Found) {
    KeepPositionMode = keep;
    Fail(212, "Key: \"" + TrimBlanks(key) + "\" not in index: " + ix.path + ". [GO]");
  }
  int32_t rec = TRecNo();
  StepGuard guard(ix);
  while (std::memcmp(NodeKey(ix.current), key.data(), ix.keyLen) == 0 &&
         NodeRec(ix.current) != rec) {
    int32_t here = NodeSelf(ix.current);
    NextKeyIn(1);
    if (NodeSelf(ix.current) == here) break;
    guard.Step();
  }
  KeepPositionMode = keep;
  if (std::memcmp(NodeKey(ix.current), key.data(), ix.keyLen) != 0 || NodeRec(ix.current) != rec)
    Fail(212, "Record with key: \"" + TrimBlanks(key) + "\" not in index: " + ix.path + ". [GO]");
  ix.atFirst = false;
  ix.atLast = false;
}

// Public operations.

void FIND(const CountedString& key) {
  ResumeVoid([&] {
    errors::ErrorCode = 0;
    if (!TableOpen()) Fail(215, "[FIND]");
    IndexFile* ix = SlotIndex(WorkingSlot);
    if (!ix)
      Fail(221, "Index not open. while searching for \"" + key + "\" in " + TDbfName() + " [FIND]");
    FindIn(WorkingSlot, key, true);
  });
}

int32_t FindFirstRec() {
  return Resume<int32_t>(TRecNo(), [] {
    if (!SlotIndex(WorkingSlot)) Fail(221, "Index not open. [GoTop/FindFirstRec]");
    return ReachedRecord(*SlotIndex(WorkingSlot), FindFirstIn(WorkingSlot));
  });
}

int32_t FindLastRec() {
  return Resume<int32_t>(TRecNo(), [] {
    if (!SlotIndex(WorkingSlot)) Fail(221, "Index not open. [GoBottom/FindLastRec]");
    return ReachedRecord(*SlotIndex(WorkingSlot), FindLastIn(WorkingSlot));
  });
}

int32_t NextKey() {
  return Resume<int32_t>(TRecNo(), [] {
    if (!SlotIndex(WorkingSlot)) Fail(221, "Index not open. [SKIP/NextKey]");
    return ReachedRecord(*SlotIndex(WorkingSlot), NextKeyIn(WorkingSlot));
  });
}

int32_t PrevKey() {
  return Resume<int32_t>(TRecNo(), [] {
    if (!SlotIndex(WorkingSlot)) Fail(221, "Index not open. [SKIP/PrevKey]");
    return ReachedRecord(*SlotIndex(WorkingSlot), PrevKeyIn(WorkingSlot));
  });
}

void SyncToRecord() {
  ResumeVoid([] { SyncToRecordIn(); });
}

bool HasControllingIndex() { return SlotIndex(1) != nullptr; }
bool IndexAtFirst() {
  IndexFile* ix = SlotIndex(1);
  return ix && ix->atFirst;
}
bool IndexAtLast() {
  IndexFile* ix = SlotIndex(1);
  return ix && ix->atLast;
}
void SetIndexAtFirst() {
  if (IndexFile* ix = SlotIndex(1)) ix->atFirst = true;
}
void SetIndexAtLast() {
  if (IndexFile* ix = SlotIndex(1)) ix->atLast = true;
}

} // namespace ndx

// Key upkeep: the stored keys of the current record, insertion into the tree
// and deletion from it. Node 1 stays the root; the node freed by a deletion
// is taken by the next insertion into the same index.
#include "errors/errors.h"
#include "index/index_internal.h"

namespace ndx {

namespace {

std::string DeleteError(const IndexFile& ix, int line) {
  return "Error deleting node:  L:" + std::to_string(line) + " " + ix.path;
}

void SetKey(const IndexFile& ix, uint8_t* node, const uint8_t* key) {
  node[NKeyLen] = ix.keyLen;
  std::memcpy(node + NKey, key, ix.keyLen);
}

// PendingFree holds one node at most. A second deletion before InsertKeyIn has used the first node
// fails here instead of losing that node.
void TakePending(const IndexFile& ix, int32_t node, int line) {
  if (PendingFree != 0) Fail(254, DeleteError(ix, line));
  PendingFree = node;
}

// Replaces the link of `parent` that names `from` by `to`; false when
// neither link names it.
bool Relink(uint8_t* parent, int32_t from, int32_t to) {
  // The right link is tried first, and one link at most is changed. Only the caller's copy of the
  // parent is altered, so the caller still has to write it.
  if (NodeRight(parent) == from) {
    SetLong(parent + NRight, to);
    return true;
  }
  if (NodeLeft(parent) == from) {
    SetLong(parent + NLeft, to);
    return true;
  }
  return false;
}

// Works on a local copy through LoadNode, so the slot's current node stays where it is while a
// neighbour is patched.
void SetParentOf(int slot, int32_t child, int32_t parent) {
  uint8_t node[MaxNodeSize];
  LoadNode(slot, child, node);
  SetLong(node + NParent, parent);
  WriteNode(slot, child, node);
}

} // namespace

std::string MakeKeyIn(int slot) {
  IndexFile& ix = InSlot(slot);
  if (!ix.keyMaker) Fail(220, "Attempt to open index with NIL KeyMaker. " + ix.path);
  return TransformKey(ix, ix.keyMaker());
}

// Slots are handled in ascending order. A key of the wrong length raises at once, leaving the
// lower slots with their new stored keys and the higher ones with their old.
void StoreKeysIn(const std::string& suffix) {
  for (int s = 1; s <= MaxOrders; ++s) {
    IndexFile* ix = SlotIndex(s);
    if (!ix) continue;
    std::string key = MakeKeyIn(s);
    if (key.size() != ix->keyLen) Fail(216, KeyLengthMessage(*ix, key, suffix));
    std::memcpy(ix->storedKey + 1, key.data(), ix->keyLen);
  }
}

// Adds a node for the table's current record as a leaf and makes it current. `key` must hold at
// least keyLen bytes, which the callers check. With more than one record the header count is left
// alone, so AppendKeys raises it beforehand.
void InsertKeyIn(int slot, const std::string& key) {
  IndexFile& ix = InSlot(slot);
  const uint8_t* k = reinterpret_cast<const uint8_t*>(key.data());
  // With a single record the tree is just the root, so node 1 and the header's ends and count are
  // written afresh and nothing is searched.
  if (TRecCount() == 1) {
    SetLong(ix.header + HFirst, 1);
    SetLong(ix.header + HLast, 1);
    SetLong(ix.header + HCount, 1);
    ix.headerChanged = true;
    std::memset(ix.nodeBuf, 0, MaxNodeSize);
    SetLong(ix.nodeBuf + NRec, 1);
    SetLong(ix.nodeBuf + NSelf, 1);
    SetKey(ix, ix.nodeBuf, k);
    WriteNode(slot, 1, ix.nodeBuf);
    ix.current = ix.nodeBuf;
    ix.atFirst = ix.atLast = false;
    return;
  }
  GetNode(slot, 1);
  // A path without a repeated node cannot be longer than the number of nodes in the file, so
  // running out of steps proves a loop.
  int64_t steps = ix.fileNodes + 1;
  int c;
  for (;;) {
    c = std::memcmp(k, NodeKey(ix.current), ix.keyLen);
    // An equal key goes right, so a new duplicate lands after those already in the tree.
    int32_t child = c < 0 ? NodeLeft(ix.current) : NodeRight(ix.current);
    if (child <= 0) break;
    if (--steps < 0) Corrupt(ix, "Node links form a loop");
    Descend(slot, child);
  }
  // The header's ends are record numbers, not node numbers. Both tests and the leaf's number must
  // be taken now, since ix.current may be nodeBuf, which is cleared for the new node below.
  bool leafLast = NodeRec(ix.current) == GetLong(ix.header + HLast);
  bool leafFirst = NodeRec(ix.current) == GetLong(ix.header + HFirst);
  int32_t leaf = NodeSelf(ix.current);
  int32_t n;
  if (PendingFree != 0) {
    n = PendingFree;
    PendingFree = 0;
  } else {
    // Nodes are numbered from the header's 0, so fileNodes is the first number past the end: a
    // header and nodes 1..5 make it 6, and the new node becomes 6. WriteNode then raises the
    // count.
    n = int32_t(ix.fileNodes);
  }
  // c still holds the last comparison, the one against the leaf, and so names the free side.
  bool left = c < 0;
  SetLong(ix.current + (left ? NLeft : NRight), n);
  PutNode(slot);

  std::memset(ix.nodeBuf, 0, MaxNodeSize);
  SetLong(ix.nodeBuf + NRec, TRecNo());
  SetLong(ix.nodeBuf + NSelf, n);
  SetLong(ix.nodeBuf + NParent, leaf);
  SetKey(ix, ix.nodeBuf, k);
  WriteNode(slot, n, ix.nodeBuf);
  ix.current = ix.nodeBuf;

  ix.headerChanged = true;
  // A new key becomes the last one only as right child of the old last, and the first only as left
  // child of the old first; anywhere else an existing key lies beyond it.
  if (leafLast && !left) SetLong(ix.header + HLast, TRecNo());
  if (leafFirst && left) SetLong(ix.header + HFirst, TRecNo());
  ix.atLast = false;
  ix.atFirst = false;
}

// Removes the slot's current node from the tree. A root with fewer than two children is first
// swapped with its child, then the node is unlinked according to its number of children. The freed
// node number goes to PendingFree, and the header count is not changed.
void DeleteKeyIn(int slot) {
  IndexFile& ix = InSlot(slot);
  uint8_t z[MaxNodeSize];
  SaveNode(ix, z);
  int32_t zNo = NodeSelf(z);
  if (zNo < 1) Fail(254, DeleteError(ix, 1644));

  if (TRecCount() == 1) {
    SetLong(ix.header + HFirst, 0);
    SetLong(ix.header + HLast, 0);
    ix.headerChanged = true;
  } else {
    if (NodeRec(z) == GetLong(ix.header + HFirst)) {
      // The neighbour must be looked up while the tree is still whole. NextKeyIn moves the current
      // node, so z is made current again afterwards; the same holds for PrevKeyIn below.
      SetLong(ix.header + HFirst, NextKeyIn(slot));
      ix.headerChanged = true;
      RestoreNode(slot, z);
    }
    if (NodeRec(z) == GetLong(ix.header + HLast)) {
      SetLong(ix.header + HLast, PrevKeyIn(slot));
      ix.headerChanged = true;
      RestoreNode(slot, z);
    }
  }
  RestoreNode(slot, z);

  // A root with at most one child: the child moves up into node 1.
  if (NodeParent(z) <= 0 && (NodeLeft(z) <= 0 || NodeRight(z) <= 0)) {
    if (zNo != 1) Corrupt(ix, "Node " + std::to_string(zNo) + " has no parent");
    // A lone root can't be unlinked, as it has no parent to relink; a table of one record is
    // handled by ReplaceKeys in place.
    if (NodeLeft(z) <= 0 && NodeRight(z) <= 0) Fail(254, DeleteError(ix, 1644));
    bool right = NodeRight(z) > 0;
    int32_t cNo = right ? NodeRight(z) : NodeLeft(z);
    uint8_t c[MaxNodeSize];
    LoadNode(slot, cNo, c);
    int32_t gl = NodeLeft(c), gr = NodeRight(c);
    uint8_t root[MaxNodeSize] = {};
    uint8_t down[MaxNodeSize] = {};
    SetLong(root + NRec, NodeRec(c));
    SetLong(root + NSelf, 1);
    SetKey(ix, root, NodeKey(c));
    SetLong(down + NRec, NodeRec(z));
    SetLong(down + NSelf, cNo);
    SetLong(down + NParent, 1);
    SetKey(ix, down, NodeKey(z));
    // The pairs trade places and key order is kept. Say the root's right child is node 5 with
    // children 7 and 9: the root takes node 5's pair with links 5 and 9, and node 5 takes the
    // root's pair with right link 7. Read in order that is the old root, 7, the old child, 9, as
    // before.
    if (right) {
      SetLong(root + NLeft, cNo);
      SetLong(root + NRight, gr);
      SetLong(down + NRight, gl);
    } else {
      SetLong(root + NLeft, gl);
      SetLong(root + NRight, cNo);
      SetLong(down + NLeft, gr);
    }
    WriteNode(slot, cNo, down);
    WriteNode(slot, 1, root);
    // One grandchild stays under the child's node and the other now hangs from the root; its
    // parent link has to follow, or Climb would refuse it.
    if (gl > 0) SetParentOf(slot, gl, right ? cNo : 1);
    if (gr > 0) SetParentOf(slot, gr, right ? 1 : cNo);
    // The pair to delete now sits in node cNo, which has node 1 as parent and at most one child,
    // so the cases below apply to it.
    std::memcpy(z, down, MaxNodeSize);
    zNo = cNo;
    RestoreNode(slot, z);
  }

  int32_t l = NodeLeft(z), r = NodeRight(z);
  if (l <= 0 && r <= 0) {
    uint8_t p[MaxNodeSize];
    LoadNode(slot, NodeParent(z), p);
    if (!Relink(p, zNo, 0)) Fail(254, DeleteError(ix, 1644));
    TakePending(ix, zNo, 1651);
    WriteNode(slot, NodeSelf(p), p);
  } else if (l <= 0 || r <= 0) {
    int32_t cNo = l > 0 ? l : r;
    SetParentOf(slot, cNo, NodeParent(z));
    uint8_t p[MaxNodeSize];
    LoadNode(slot, NodeParent(z), p);
    if (!Relink(p, zNo, cNo)) Fail(254, DeleteError(ix, 1686));
    WriteNode(slot, NodeSelf(p), p);
    TakePending(ix, zNo, 1692);
  } else {
    // With two children the node itself stays. Its successor in key order, which can have no left
    // child, gives up its pair to it, and the successor's node is freed instead.
    NextKeyIn(slot);
    uint8_t s[MaxNodeSize];
    SaveNode(ix, s);
    if (NodeSelf(s) == zNo) Fail(254, DeleteError(ix, 1708));
    if (NodeLeft(s) > 0) Fail(254, DeleteError(ix, 1715));
    int32_t sNo = NodeSelf(s);
    uint8_t p[MaxNodeSize];
    LoadNode(slot, NodeParent(s), p);
    if (!Relink(p, sNo, NodeRight(s))) Fail(254, DeleteError(ix, 1738));
    WriteNode(slot, NodeSelf(p), p);
    if (NodeRight(s) > 0) SetParentOf(slot, NodeRight(s), NodeParent(s));
    // z must be read again: if the successor was z's own right child, the parent just relinked was
    // z. Writing the old copy would bring back the link to the freed node.
    LoadNode(slot, zNo, z);
    SetLong(z + NRec, NodeRec(s));
    SetKey(ix, z, NodeKey(s));
    WriteNode(slot, zNo, z);
    TakePending(ix, sNo, 1760);
    RestoreNode(slot, z);
  }
}

// Public operations.

void StoreKeys() {
  ResumeVoid([] { StoreKeysIn(" [REPLACE/APPEND]"); });
}

void CheckReached(int slot) {
  IndexFile& ix = InSlot(slot);
  // A node of another record is passed over as well, since the stored key was made from the
  // table's current record and says nothing about it.
  if (NodeSelf(ix.current) <= 0 || NodeRec(ix.current) != TRecNo()) return; // a virtual end
  // The key just made from the record against the node's: one comparison.
  if (std::memcmp(ix.storedKey + 1, NodeKey(ix.current), ix.keyLen) != 0)
    Corrupt(ix, "Record " + std::to_string(TRecNo()) + " does not have the key of node " +
                    std::to_string(NodeSelf(ix.current)));
}

void StoreReachedKeys() {
  ResumeVoid([] {
    // The keys must be stored first, because CheckReached compares the stored key of slot 1 with
    // its node.
    StoreKeysIn(" [REPLACE/APPEND]");
    if (SlotIndex(1)) CheckReached(1);
  });
}

void AppendKeys() {
  ResumeVoid([] {
    for (int s = 1; s <= MaxOrders; ++s) {
      IndexFile* ix = SlotIndex(s);
      if (!ix) continue;
      std::string key = MakeKeyIn(s);
      if (key.size() != ix->keyLen) Fail(216, KeyLengthMessage(*ix, key, ""));
      // The file is marked before its first node is written, and EndChange takes the mark off
      // again. If the insertion raises in between, the mark stays and OpenIndex refuses the file.
      BeginChange(*ix);
      SetLong(ix->header + HCount, GetLong(ix->header + HCount) + 1);
      ix->headerChanged = true;
      InsertKeyIn(s, key);
      EndChange(*ix);
    }
  });
}

void BeginKeyUpdate(bool all) {
  ResumeVoid([all] {
    for (int s = 1; s <= MaxOrders; ++s) {
      IndexFile* ix = SlotIndex(s);
      if (!ix) continue;
      // A key of the wrong length is refused by the update itself.
      if (all || !StoredKeyEquals(*ix, MakeKeyIn(s))) BeginChange(*ix);
    }
  });
}

void ReplaceKeys() {
  ResumeVoid([] {
    // The table stays where it is, and so do its end flags.
    IndexFile* controlling = SlotIndex(1);
    bool atFirst = controlling && controlling->atFirst;
    bool atLast = controlling && controlling->atLast;
    for (int s = 1; s <= MaxOrders; ++s) {
      IndexFile* ix = SlotIndex(s);
      if (!ix) continue;
      std::string key = MakeKeyIn(s);
      if (key.size() != ix->keyLen) Fail(216, KeyLengthMessage(*ix, key, " [REPLACE]"));
      if (StoredKeyEquals(*ix, key)) continue;
      // The tree still holds the old key, so that is the one to search for; a copy is taken to
      // compare nodes with while walking.
      std::string stored(reinterpret_cast<const char*>(ix->storedKey + 1), ix->keyLen);
      BeginChange(*ix);
      if (TRecCount() == 1) {
        // The only node keeps its place whatever its key is, so the key is overwritten without a
        // search or any relinking.
        GetNode(s, 1);
        SetKey(*ix, ix->current, reinterpret_cast<const uint8_t*>(key.data()));
        std::memcpy(ix->storedKey + 1, key.data(), ix->keyLen);
        PutNode(s);
        EndChange(*ix);
        continue;
      }
      KeepPositionMode = true;
      WorkingSlot = s;
      FindIn(s, stored, false);
      std::string notFound = "Stored Key " + stored + " not found. " + ix->path + " [REPLACE]";
      if (!Found) Fail(254, notFound);
      int32_t rec = TRecNo();
      int64_t steps = ix->fileNodes + 1;
      // Several records may share the key, so the walk goes on through the equal keys until it
      // meets this record's node. It ends at the first different key or at the last node.
      while (std::memcmp(NodeKey(ix->current), stored.data(), ix->keyLen) == 0 &&
             NodeRec(ix->current) != rec && NodeRec(ix->current) != GetLong(ix->header + HLast)) {
        NextKeyIn(s);
        if (--steps < 0) Corrupt(*ix, "Node links form a loop");
      }
      // Never delete another record's key.
      if (NodeRec(ix->current) != rec ||
          std::memcmp(NodeKey(ix->current), stored.data(), ix->keyLen) != 0)
        Fail(254, notFound);
      // Deletion comes first so that the insertion can take over the freed node, and the file does
      // not grow.
      DeleteKeyIn(s);
      InsertKeyIn(s, key);
      EndChange(*ix);
      WorkingSlot = 1;
      KeepPositionMode = false;
    }
    if (controlling) {
      // InsertKeyIn clears both flags, so the values saved on entry are put back.
      controlling->atFirst = atFirst;
      controlling->atLast = atLast;
    }
  });
}

} // namespace ndx

// Orders of a work area: opening index files under order numbers, choosing
// the controlling one, rebuilding and closing them all.
#include "errors/errors.h"
#include "index/index_internal.h"

namespace ndx {

namespace {

// Slot i holds the index opened as i only while order 1 controls; opening or
// closing an order under another arrangement would replace the wrong index
// (and leave the one it displaced open for good). Returns the order to go
// back to afterwards.
uint8_t OpenedArrangement() {
  AreaIndexes& a = CurAreas();
  uint8_t previous = a.currentOrder;
  // SetOrderToIn fails without an index in slot 1, so in that case the arrangement is left as it
  // is.
  if (previous != 1 && a.slots[1]) SetOrderToIn(1);
  return previous;
}

void BackToOrder(uint8_t order) {
  AreaIndexes& a = CurAreas();
  // The order to return to may have been closed meanwhile; the area then stays as it is instead of
  // raising an error.
  if (order != a.currentOrder && a.slots[1] && order >= 1 && order <= MaxOrders && a.opened[order])
    SetOrderToIn(order);
}

} // namespace

void SetIndexToIn(const std::string& nameIn, int order, const KeyMaker& keyMaker) {
  errors::ErrorCode = 0;
  if (order < 1 || order > MaxOrders)
    Fail(220, "Index Order parameter out of range [Set_Index_To(<>," + nameIn + "," +
                  std::to_string(order) + ")]");
  std::string name = TrimBlanks(nameIn);
  // A blank name closes the order without opening another.
  if (name.empty()) {
    uint8_t previous = OpenedArrangement();
    CloseIndex(Area(), order);
    // When the closed order was the controlling one there is nothing to go back to.
    if (previous != order) BackToOrder(previous);
    return;
  }
  // Each TakeOption call also cuts its word out of name, so only the file name is left for
  // OpenIndex: "cust SOUNDEX" becomes "cust".
  bool cache = !TakeOption(name, " NOCACHE");
  bool soundex = TakeOption(name, " SOUNDEX");
  bool descending = TakeOption(name, " DESCENDING");
  std::string context = " [SET_INDEX_TO(<>," + name + "," + std::to_string(order) + ")]";
  if (!keyMaker) Fail(220, "Attempt to open index with NIL KeyMaker." + context);
  if (!TableOpen())
    Fail(215, "Attempt to open " + name + " index file with no DBF file open." + context);
  uint8_t previous = OpenedArrangement();
  WorkingSlot = order;
  // OpenIndex refuses a slot that is still filled.
  CloseIndex(Area(), order);
  OpenIndex(name, order, cache, soundex, descending, keyMaker);
  WorkingSlot = 1;
  StoreKeysIn(" [REPLACE/APPEND]");
  BackToOrder(previous);
}

void SetOrderToIn(int n) {
  errors::ErrorCode = 0;
  std::string ctx = " [SET_ORDER_TO(" + std::to_string(n) + ")]";
  if (!TableOpen()) Fail(215, "No database open in current work area" + ctx);
  AreaIndexes& a = CurAreas();
  if (!a.slots[1]) Fail(221, "No primary index active. (DBF=" + TDbfName() + ")" + ctx);
  // Comes before the range test and leaves the position untouched when the order already controls.
  if (n == a.currentOrder) return;
  if (n < 1 || n > MaxOrders)
    Fail(220, "Invalid Index Order Specified: SET_ORDER_TO. (DBF=" + TDbfName() + ")" + ctx);
  if (!a.opened[n]) Fail(221, "Index not open.. (DBF=" + TDbfName() + ")" + ctx);
  // Both flags are read now because slot 1 holds another index after the exchange.
  bool pastEnd = a.slots[1]->atLast;
  bool beforeStart = a.slots[1]->atFirst;

  // Nodes held in the cache or the scratch node move into their own buffers.
  for (int s = 1; s <= MaxOrders; ++s) {
    IndexFile* ix = a.slots[s];
    if (ix && ix->current != ix->nodeBuf) {
      // The cache is wiped below and serves slot 1 only, so a current pointer into it would lose
      // its node when the slots change places.
      std::memcpy(ix->nodeBuf, ix->current, MaxNodeSize);
      ix->current = ix->nodeBuf;
    }
  }
  // Restores the opened arrangement before exchanging slot 1 with slot n. Going from order 2 to 3,
  // the slots 2,1,3 first become 1,2,3 and then 3,2,1; a direct exchange would give 3,1,2.
  for (int s = 1; s <= MaxOrders; ++s) a.slots[s] = a.opened[s];
  a.slots[1] = a.opened[n];
  a.slots[n] = a.opened[1];
  // The entries are nodes of the former slot 1 index, and GetNode would take their nonzero node
  // numbers for hits.
  if (a.cache) std::memset(a.cache, 0, CacheBytes);
  a.currentOrder = uint8_t(n);

  if (TRecCount() > 0) {
    if (pastEnd) {
      // Past the end, the table goes to the record after the last one, 121 for 120 records.
      // FindLastIn has to precede VirtualEnd, which keeps the current node's number as the parent
      // of the scratch node.
      TGotoRecord(TRecCount() + 1);
      FindLastIn(1);
      a.slots[1]->atLast = true;
      VirtualEnd(1);
    } else {
      SyncToRecordIn();
      a.slots[1]->atFirst = beforeStart; // same record, same BOF
    }
  }
  StoreKeysIn(" [REPLACE/APPEND]");
}

uint8_t CurrentOrderIn() {
  if (!TableOpen()) Fail(215, "No database open in current work area [CurrentOrder]");
  AreaIndexes& a = CurAreas();
  // Any filled slot will do; 0 tells the caller that the area has no index open.
  for (int s = 1; s <= MaxOrders; ++s)
    if (a.slots[s]) return a.currentOrder;
  return 0;
}

void Set_Index_To(const CountedString& name, int order, const KeyMaker& keyMaker) {
  ResumeVoid([&] { SetIndexToIn(name, order, keyMaker); });
}

void SET_ORDER_TO(int order) {
  ResumeVoid([&] { SetOrderToIn(order); });
}

uint8_t CurrentOrder() {
  return Resume<uint8_t>(0, [] { return CurrentOrderIn(); });
}

void REINDEX() {
  ResumeVoid([] {
    if (!TableOpen()) Fail(215, "No database open in current work area [REINDEX]");
    uint8_t remembered = CurrentOrderIn();
    if (remembered == 0) Fail(221, "No open indexes with " + TDbfName() + " [REINDEX]");
    // Puts each index into the slot of its own order number, so that s below serves for closing
    // and for reopening.
    SetOrderToIn(1);
    errors::ErrorCode = 0;
    AreaIndexes& a = CurAreas();
    for (int s = 1; s <= MaxOrders; ++s) {
      IndexFile* ix = a.slots[s];
      if (!ix) continue;
      // Noted before CloseIndex, which frees the cache along with slot 1.
      bool cached = s == 1 && a.cache;
      bool soundex = ix->soundex, descending = ix->descending;
      // Copies, because CloseIndex destroys the block that ix points to.
      KeyMaker keyMaker = ix->keyMaker;
      std::string path = ix->path;
      CloseIndex(Area(), s);
      // The options travel as words in the name, where SetIndexToIn takes them off again.
      std::string name = path + (soundex ? " SOUNDEX" : "") + (descending ? " DESCENDING" : "");
      MakeIndexIn(keyMaker, name);
      SetIndexToIn(name + (cached ? "" : " NOCACHE"), s, keyMaker);
    }
    SetOrderToIn(remembered);
  });
}

void CloseIndexes(int area) {
  bool halt = errors::HaltOnError;
  // Halting is off during the loop, and each slot runs in its own ResumeVoid, so that a failed
  // close does not keep the remaining files open.
  errors::HaltOnError = false;
  for (int s = 1; s <= MaxOrders; ++s) {
    errors::ErrorCode = 0;
    ResumeVoid([&] { CloseIndex(area, s); });
  }
  errors::HaltOnError = halt;
}

CountedString IndexFileName(int order) {
  // Looks in the slot, not in the opened list: while order 3 controls, 1 gives the file of order 3
  // and 3 gives that of order 1.
  IndexFile* ix = SlotIndex(order);
  return ix ? ix->path : std::string();
}

KeyMaker IndexKeyMaker(int order) {
  IndexFile* ix = SlotIndex(order);
  return ix ? ix->keyMaker : KeyMaker();
}

CountedString MakeKey(int slot) {
  return Resume<std::string>(std::string(), [&] { return MakeKeyIn(slot); });
}

} // namespace ndx

// Start-up of the index engine: empty state, the slots in both directions
// and the termination handler.
#include "index/index_internal.h"
#include "index/index_slots.h"
#include "platform/heap.h"
#include "platform/process.h"
#include "table/navigate.h"
#include "table/slots.h"
#include "table/workarea.h"

namespace ndx {

// Puts the engine's shared state back to its starting values, then fills Table for calls into the
// table engine and table::Index for calls from it into this one.
void InitIndex() {
  for (int a = 0; a <= MaxWorkAreas; ++a) Areas[a] = AreaIndexes{};
  WorkingSlot = 1;
  Found = false;
  PendingFree = 0;
  FirstLastMode = false;
  KeepPositionMode = false;
  SoundexLength = 4;

  Table.RecNo = [] { return table::RecNo(); };
  Table.RecCount = [] { return table::RecCount(); };
  Table.GotoRecord = [](int32_t n) { table::GotoRecord(n); };
  Table.CurrentDbfName = [] { return table::CurrentDbfName(); };
  Table.CurrentWorkArea = [] { return table::CurrentWorkArea(); };
  Table.DbfNameOfArea = [](int area) {
    // The range is tested before WorkAreas is indexed, and the pointer before it is followed; area
    // 0 or an unused area gives an empty name.
    if (area < 1 || area > table::MaxWorkAreas || !table::WorkAreas[area]) return std::string();
    return table::WorkAreas[area]->fileName;
  };
  Table.RecordVisible = [] { return table::RecordVisible(); };
  Table.ClearTableBof = [] {
    if (table::WorkArea* wa = table::Current()) wa->bof = false;
  };

  table::IndexSlots& s = table::Index;
  s.present = true;
  s.HasControllingIndex = HasControllingIndex;
  s.SyncToRecord = SyncToRecord;
  s.NextKey = NextKey;
  s.PrevKey = PrevKey;
  s.FindFirstRec = FindFirstRec;
  s.FindLastRec = FindLastRec;
  s.IndexAtLast = IndexAtLast;
  s.IndexAtFirst = IndexAtFirst;
  s.AppendKeys = AppendKeys;
  s.IndexFileName = [](uint8_t order) { return IndexFileName(order); };
  s.StoreKeys = StoreKeys;
  s.StoreReachedKeys = StoreReachedKeys;
  s.ReplaceKeys = ReplaceKeys;
  s.IndexKeyMaker = [](uint8_t order) { return IndexKeyMaker(order); };
  s.SetIndexAtFirst = SetIndexAtFirst;
  s.SetIndexAtLast = SetIndexAtLast;
  // The address is handed over, not the value, so the table engine sees each later change of Found
  // without a call.
  s.Found = &Found;
  s.REINDEX = REINDEX;
  // Area() is asked when the slot is called, so the indexes closed belong to the area current
  // then, not at start-up.
  s.CloseIndexes = [] { CloseIndexes(Area()); };
  s.BeginKeyUpdate = BeginKeyUpdate;

  // Handlers run once and are then gone: every start-up installs it again.
  platform::AddExitProc([] {
    for (int a = 1; a <= MaxWorkAreas; ++a) CloseIndexes(a);
  });
}

} // namespace ndx

// Procedure slots through which the table engine reaches the index engine and
// the memo store. Both may be absent from a build: an empty slot means the
// service is missing and the call is skipped. The owners fill them at their
// start-up; ClearSlots empties them all.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "platform/files.h"

namespace table {

// Returns the key of the current record of the current work area.
using KeyMakerFn = std::function<std::string()>;

// Services of the index engine, in the order of its registration. Every call
// acts on the current work area (and its controlling index, slot 1).
struct IndexSlots {
  bool present = false;                              // set by the index engine's start-up
  std::function<bool()> HasControllingIndex;         // 0: indexes open
  std::function<void()> SyncToRecord;                // 1: index to the table's current record
  std::function<int32_t()> NextKey;                  // 2: record of the next key (same when none)
  std::function<int32_t()> PrevKey;                  // 3: record of the previous key
  std::function<int32_t()> FindFirstRec;             // 4: record of the first key
  std::function<int32_t()> FindLastRec;              // 5: record of the last key
  std::function<bool()> IndexAtLast;                 // 6: controlling index past its end
  std::function<bool()> IndexAtFirst;                // 7: controlling index before its start
  std::function<void()> AppendKeys;                  // 8: insert the keys of the appended record
  std::function<std::string(uint8_t)> IndexFileName; // 9: path of the index of an order
  std::function<void()> StoreKeys;                   // 10: remember the current record's keys
  std::function<void()> ReplaceKeys;                 // 11: update keys changed since StoreKeys
  std::function<KeyMakerFn(uint8_t)> IndexKeyMaker;  // 12: key maker of an order
  std::function<void()> SetIndexAtFirst;             // 13
  std::function<void()> SetIndexAtLast;              // 14
  bool* Found = nullptr;                             // 15: the index engine's found flag
  std::function<void()> REINDEX;                     // 16: rebuild every open index
  std::function<void()> CloseIndexes;                // 17: close the current work area's indexes
  std::function<void(bool)> BeginKeyUpdate;          // 18: before a record is written (all: append)
  std::function<void()> StoreReachedKeys;            // 19: StoreKeys, the record checked against
                                                     //     the node that reached it
};

// Services of the memo store for the current work area.
struct MemoSlots {
  // base: the table's path with the extension of its name part removed.
  std::function<void(const std::string& base)> OpenMemoFile;
  std::function<void()> CloseMemoFile;
  std::function<void()> PackMemoFile;
};

// Shared settings read by Pack and Search (owned by the form engine). Empty
// slots read as: Esc not enabled, message row 1.
struct SettingSlots {
  std::function<bool()> EscapeEnabled;
  std::function<int()> MessageRow;
  // The country's letter for a logical value (Y and N when empty).
  std::function<char(bool)> LogicalLetter;
  // Another program has the table open for writing: waits until it is free
  // (true) or the operator gives up (false). Empty: the open fails at once.
  std::function<bool(platform::File&)> WaitForLock;
  // Pack's progress: records done of all (empty: nothing is shown).
  std::function<void(int32_t done, int32_t all)> Progress;
};

extern IndexSlots Index;
extern MemoSlots Memo;
extern SettingSlots Settings;

void ClearSlots();

// True when the index engine is present and the current work area has a
// controlling index (slot 1): the condition for following an index order
// (first, last, next, previous key and the index's end flags).
bool IndexesOpen();

// True when the index engine is present and the current work area has any
// index open, in whatever slot: the condition for the key upkeep, the
// rebuild after a pack and the closing of the indexes, which every open
// index needs even while none is controlling.
bool AnyIndexOpen();

// What the index engine needs from the table engine is public in navigate.h
// and workarea.h: RecNo, RecCount, GotoRecord, CurrentDbfName and
// RecordVisible (always true here). The index engine fills its own slots
// with them; nothing has to be registered from this side.

} // namespace table

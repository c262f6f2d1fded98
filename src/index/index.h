// The index engine: index files of one fixed-length key per table record,
// held as a binary search tree of fixed-size nodes; lookup, key upkeep on
// append and replace, building by sorting, and the controlling order of a
// work area. Every operation here acts on the current work area.
//
// Failures go through errors::RaiseError. With HaltOnError off the operation
// returns at once with a neutral result and the caller tests ErrorCode.
#pragma once
#include <cstdint>
#include <string>

#include "table/slots.h"

namespace ndx {

using CountedString = std::string;
using KeyMaker = table::KeyMakerFn; // key of the current record, one fixed length

constexpr int MaxOrders = 16;
constexpr int MaxKeyLength = 100;

extern bool Found;        // result of the last FIND
extern int SoundexLength; // 4

// Start-up: empties every slot, fills the table engine's index slots and the
// index engine's own table slots, installs the termination handler.
void InitIndex();

// Lookup and traversal of the controlling index.
void FIND(const CountedString& key);
int32_t FindFirstRec();
int32_t FindLastRec();
int32_t NextKey();
int32_t PrevKey();
void SyncToRecord();
bool HasControllingIndex();
bool IndexAtFirst();
bool IndexAtLast();
void SetIndexAtFirst();
void SetIndexAtLast();

// Key upkeep, called by the table engine.
void StoreKeys();
// Every index file open on the current work area on the disk, its header
// written first: 0 or the first I/O result.
uint16_t SyncIndexes();
// StoreKeys for a record reached through the controlling index, checking
// that its key is the one of the node that led to it (else 222).
void StoreReachedKeys();
void AppendKeys();
void ReplaceKeys();
// Called before the table writes the record: marks every open index whose
// key is about to change (all of them for an append, `all`) as being
// changed, so that a kill before the keys are updated leaves a mark.
void BeginKeyUpdate(bool all);

// Whether the index file must be rebuilt from the table before it is opened:
// an update of it was not finished (it carries the changing mark), or, when
// recordCount is 0 or more, its header's record count differs from it. A
// file that cannot be read as an index header gives false (opening it
// reports why).
bool IndexNeedsRebuild(const std::string& path, int32_t recordCount = -1);

// Build. Options in the name: " SOUNDEX", " DESCENDING", " NOCACHE".
void MakeIndex(const KeyMaker& keyMaker, const CountedString& name);
inline void Index_On(const KeyMaker& keyMaker, const CountedString& name) {
  MakeIndex(keyMaker, name);
}

// Orders.
void Set_Index_To(const CountedString& name, int order, const KeyMaker& keyMaker);
void SET_ORDER_TO(int order);
uint8_t CurrentOrder();
void REINDEX();
void CloseIndexes(int area);

CountedString IndexFileName(int order); // "" for an empty slot
KeyMaker IndexKeyMaker(int order);      // empty for an empty slot
CountedString MakeKey(int slot);        // key maker's result, transformed

// Key transformations.
CountedString SoundexCode(const CountedString& s);
CountedString Complement(const CountedString& s);

} // namespace ndx

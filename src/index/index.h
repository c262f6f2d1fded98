// The index engine: index files of one fixed-length key per table record,
// held as a binary search tree of fixed-size nodes; lookup, key upkeep on
// append and replace, building by sorting, and the controlling order of a
// work area. Every operation here acts on the current work area.
//
// Failures go through errors::RaiseError. With HaltOnError off the operation
// returns at once with a neutral result and the caller tests ErrorCode.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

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
// Keys made while records are appended with no index open, for the build
// that follows: per key maker, the keys of records first .. first + count
// - 1 back to back in chunks (no reallocation copies them).
struct HeldKeyChunks {
  size_t keyLen = 0;        // 0 until the first key
  bool wrongLength = false; // a key of another length came: not used
  std::vector<std::unique_ptr<uint8_t[]>> chunks;
};
struct HeldKeys {
  std::vector<KeyMaker> makers;
  std::vector<HeldKeyChunks> keys; // one per maker
  int32_t first = 0;               // record of the first held key
  int64_t count = 0;
};
// Makes the keys of the record in the current record buffer, record number
// `record` (the one after the last held, else the first).
void HoldKeys(HeldKeys& held, int32_t record);
// Builds one index per key maker and name in one pass over the table, the
// keys held and sorted in ordinary memory: a load's build, when the caller
// can spare MemoryToBuildInMemory bytes. Keys in `held` (its makers must be
// these) are taken as they are; the others are made from the table. Each
// file is the one MakeIndex makes (for up to 65,535 records byte for byte;
// beyond, keys the sort finds equal keep record order). Errors as
// MakeIndex; the indexes before a failing one are built. `held` is emptied.
void MakeIndexes(const std::vector<KeyMaker>& makers, const std::vector<CountedString>& names,
                 HeldKeys* held = nullptr);
// Memory for the build beyond the held keys: the keys not held and one
// index's sort.
size_t MemoryToBuildInMemory(const std::vector<KeyMaker>& makers, int64_t records,
                             int64_t heldRecords = 0);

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

// Internal operations of the index engine. They raise through Fail and so
// unwind to the resume point of the public operation that called them.
#pragma once
#include <string>

#include "index/index_file.h"

namespace ndx {

// Resume point: runs one public operation; an abandoned operation returns
// `neutral`. Engine modes are reset when the outermost operation ends.
struct ResumeScope {
  ResumeScope();
  ~ResumeScope();
};
template <class R, class F> R Resume(R neutral, F&& body) {
  ResumeScope scope;
  try {
    return body();
  } catch (const IndexAbort&) {
    return neutral;
  }
}
template <class F> void ResumeVoid(F&& body) {
  ResumeScope scope;
  try {
    body();
  } catch (const IndexAbort&) {
  }
}

// Table services through the slots; GotoRecord unwinds when the table
// engine reported an error.
int32_t TRecNo();
int32_t TRecCount();
void TGotoRecord(int32_t n);
std::string TDbfName();
bool TableOpen();

std::string RightAlign(int v, int width);
std::string TrimBlanks(const std::string& s);
std::string UpperAscii(const std::string& s);
// Removes the first whole word `word` (looked for in upper case) in the last
// path component or after it; true when it was there.
bool TakeOption(std::string& name, const std::string& word);
// Whether two resolved paths name one file: equal, or two names (links) of
// the same file.
bool SameFile(const std::string& a, const std::string& b);
// Appends ".IND" when the name part carries no extension.
std::string WithIndexExtension(const std::string& name);
std::string KeyLengthMessage(const IndexFile& ix, const std::string& key,
                             const std::string& suffix);

// A record reached through the index in `slot`, its keys just stored: the
// key made from it must be its node's (222 naming the index otherwise).
void CheckReached(int slot);
// A record number read from a node must be one of the table's.
int32_t ReachedRecord(const IndexFile& ix, int32_t rec);

// Node helpers.
void SaveNode(const IndexFile& ix, uint8_t* out); // copy of the current node
void RestoreNode(int slot, const uint8_t* saved); // makes a saved node current
void LoadNode(int slot, int32_t n, uint8_t* buf); // checked read without moving
void VirtualEnd(int slot);                        // scratch node past the last key
int KeyCompare(const IndexFile& ix, const uint8_t* a, const uint8_t* b); // whole keys
bool StoredKeyEquals(const IndexFile& ix, const std::string& key);

// Lookup and traversal on a slot.
void Descend(int slot, int32_t child); // to a child, checking its parent link
void Climb(int slot);                  // to the parent, checking its child link
std::string TransformKey(const IndexFile& ix, const std::string& key);
void FindIn(int slot, const std::string& key, bool transform);
int32_t FindFirstIn(int slot);
int32_t FindLastIn(int slot);
int32_t NextKeyIn(int slot);
int32_t PrevKeyIn(int slot);
void SyncToRecordIn();
void EndPosition();

// Key upkeep.
std::string MakeKeyIn(int slot);
void StoreKeysIn(const std::string& suffix);
void InsertKeyIn(int slot, const std::string& key);
void DeleteKeyIn(int slot);

// Build and orders.
void MakeIndexIn(const KeyMaker& keyMaker, const std::string& name);
void SetIndexToIn(const std::string& name, int order, const KeyMaker& keyMaker);
void SetOrderToIn(int order);
uint8_t CurrentOrderIn();

} // namespace ndx

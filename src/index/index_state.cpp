// Engine-wide state, the resume point and small shared helpers.
#include <cstdio>
#include <filesystem>

#include "errors/errors.h"
#include "index/index_internal.h"
#include "index/index_slots.h"

namespace ndx {

// Holds the state that the whole engine shares, and the helpers through which the other code
// reaches the table, the current area and its slots. Errors travel in two steps: the code is
// raised first, then IndexAbort unwinds to a resume point. ResumeScope counts the nesting of such
// points and resets the working state when the outermost one ends.
TableSlots Table;
// Entry 0 is not reached through Area(), which yields numbers from 1.
AreaIndexes Areas[MaxWorkAreas + 1];
int WorkingSlot = 1;
int32_t PendingFree = 0;
bool FirstLastMode = false;
bool KeepPositionMode = false;
bool Found = false;
int SoundexLength = 4;

namespace {
int ResumeDepth = 0;
}

ResumeScope::ResumeScope() { ++ResumeDepth; }
ResumeScope::~ResumeScope() {
  // Runs during unwinding too, so a failed call leaves no stale mode behind. An inner scope, going
  // from 2 to 1, leaves the state to the call around it.
  if (--ResumeDepth == 0) {
    WorkingSlot = 1;
    PendingFree = 0;
    FirstLastMode = false;
    KeepPositionMode = false;
  }
}

void Fail(uint16_t code, const std::string& message) {
  errors::RaiseError(code, message);
  // Control does not come back to the caller, so code after Fail may rely on the condition it
  // tested.
  throw IndexAbort{};
}

void Corrupt(const IndexFile& ix, const std::string& what) {
  Fail(222, "Index file corrupted. " + what + ": " + ix.path);
}

int32_t ReachedRecord(const IndexFile& ix, int32_t rec) {
  // The table's own record: no move (an end reached, or a walk of one).
  if (rec == TRecNo()) return rec;
  if (rec < 1 || rec > TRecCount())
    Corrupt(ix, "Node " + std::to_string(NodeSelf(ix.current)) + " holds record " +
                    std::to_string(rec) + ", which the table does not have");
  return rec;
}

int32_t TRecNo() { return Table.RecNo ? Table.RecNo() : 0; }
int32_t TRecCount() { return Table.RecCount ? Table.RecCount() : 0; }
void TGotoRecord(int32_t n) {
  if (!Table.GotoRecord) return;
  // Cleared first, so that an older error is not taken for a failure of this move.
  errors::ErrorCode = 0;
  Table.GotoRecord(n);
  // The table has already set the code; raising it again through Fail would report it twice.
  if (errors::ErrorCode != 0) throw IndexAbort{};
}
std::string TDbfName() { return Table.CurrentDbfName ? Table.CurrentDbfName() : std::string(); }
bool TableOpen() { return !TDbfName().empty(); }

int Area() {
  int a = Table.CurrentWorkArea ? Table.CurrentWorkArea() : 1;
  // Falls back to area 1, which keeps the lookup in Areas within bounds.
  return (a >= 1 && a <= MaxWorkAreas) ? a : 1;
}
AreaIndexes& CurAreas() { return Areas[Area()]; }
IndexFile* SlotIndex(int slot) {
  // Returns null for a number out of range as well as for an empty slot; InSlot turns both into
  // error 221.
  if (slot < 1 || slot > MaxOrders) return nullptr;
  return CurAreas().slots[slot];
}
IndexFile& InSlot(int slot) {
  IndexFile* ix = SlotIndex(slot);
  if (!ix) Fail(221, "Index not open.");
  return *ix;
}
IndexFile& Working() { return InSlot(WorkingSlot); }

std::string RightAlign(int v, int width) {
  std::string s = std::to_string(v);
  while (int(s.size()) < width) s.insert(s.begin(), ' ');
  return s;
}

std::string TrimBlanks(const std::string& s) {
  size_t n = s.size();
  while (n > 0 && s[n - 1] == ' ') --n;
  return s.substr(0, n);
}

std::string UpperAscii(const std::string& s) {
  std::string r = s;
  for (char& c : r)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return r;
}

bool TakeOption(std::string& name, const std::string& word) {
  // Option words follow the file name: only the last path component and
  // what comes after it are searched, so a directory named "my descending
  // log" stays a path. A word counts only as a whole word.
  size_t slash = name.rfind('/');
  size_t from = slash == std::string::npos ? 0 : slash + 1;
  const std::string upper = UpperAscii(name);
  for (size_t at = upper.find(word, from); at != std::string::npos; at = upper.find(word, at + 1)) {
    size_t end = at + word.size();
    if (end < name.size() && name[end] != ' ') continue;
    name.erase(at, word.size());
    return true;
  }
  return false;
}

bool SameFile(const std::string& a, const std::string& b) {
  // Both are resolved paths: names that differ only in case are two files
  // (sibling directories Log and log), unless the file system says they are
  // one.
  if (a == b) return true;
  std::error_code ec;
  // With the error code overload a missing file gives false instead of an exception.
  return std::filesystem::equivalent(a, b, ec) && !ec;
}

std::string WithIndexExtension(const std::string& name) {
  // Only a dot after the last slash counts as an extension: "/data.d/cust" becomes
  // "/data.d/cust.IND", while "cust.idx" is kept.
  size_t slash = name.rfind('/');
  size_t start = slash == std::string::npos ? 0 : slash + 1;
  if (name.find('.', start) != std::string::npos) return name;
  return TrimBlanks(name) + ".IND";
}

std::string KeyLengthMessage(const IndexFile& ix, const std::string& key,
                             const std::string& suffix) {
  return "Incorrect keylength returned by user defined key maker.\r\nExpected Length= " +
         RightAlign(ix.keyLen, 3) + "\r\nKey= [" + key + "] " + ix.path + suffix;
}

} // namespace ndx

// The line table: EditorLines with its capacity and the memory rules for
// storing a line.
#include <algorithm>
#include <limits>

#include "editor/internal.h"
#include "errors/errors.h"
#include "platform/heap.h"

namespace editor {

// Holds the edited text as a vector of strings and decides from the free heap whether a table or
// another line fits. PrepareLines comes before any use of the lines; SizeLinesToHeap has an effect
// only before it, since tableReady then settles the capacity. Line, LineLen, InsertLine and
// DeleteLine index the vector unchecked, so the caller must keep n in range.
int EditorCapacity = kDefaultCapacity;
std::vector<std::string> EditorLines;
int LineCount = 1;
bool LinesOutOfMemory = false;
static bool tableReady = false;

bool PrepareLines() {
  if (tableReady) return true;
  size_t avail = platform::MaxAvail();
  if (avail < size_t(EditorCapacity) * 4 + 10000) {
    // Four bytes a slot after a reserve of 10000: 12000 free bytes give 500 slots. The signed type
    // makes 9000 free bytes come out as -250, which fails the test below.
    long cap = (long(avail) - 10000) / 4;
    if (cap < 25) return false;
    EditorCapacity = int(std::min<long>(cap, EditorCapacity));
  }
  EditorLines.assign(1, std::string());
  LineCount = 1;
  tableReady = true;
  return true;
}

void SizeLinesToHeap() {
  if (tableReady) return;
  // PrepareLines cuts the capacity to the table slots the heap holds
  EditorCapacity = std::numeric_limits<int>::max() / 8;
}

void ClearLines() {
  EditorLines.assign(1, std::string());
  LineCount = 1;
  LinesOutOfMemory = false;
}

bool StoreLine(int n, const std::string& text) {
  if (n < 1 || n > EditorCapacity) return false;
  if (platform::MaxAvail() <= 1000) {
    LinesOutOfMemory = true;
    return false;
  }
  // Slots skipped on the way to n stay empty and count as lines once LineCount rises.
  if (int(EditorLines.size()) < n) EditorLines.resize(n);
  EditorLines[n - 1] = text.substr(0, 255);
  if (LineCount < n) LineCount = n;
  return true;
}

namespace detail {

void DropLineTable() {
  tableReady = false;
  EditorLines.clear();
  LineCount = 1;
  EditorCapacity = kDefaultCapacity;
}

std::string& Line(int n) { return EditorLines[n - 1]; }

int LineLen(int n) { return int(EditorLines[n - 1].size()); }

void InsertLine(int n, const std::string& text) {
  EditorLines.insert(EditorLines.begin() + (n - 1), text);
  ++LineCount;
}

void DeleteLine(int n) {
  EditorLines.erase(EditorLines.begin() + (n - 1));
  --LineCount;
  if (LineCount < 1) ClearLines();
}

std::string StripRight(const std::string& s) { return errors::TrimRight(s); }

// For "A", CR, LF, "B" the calls give "A" (pos 3), "B" (pos 5), then false. A final LF adds no
// empty line.
bool NextTextLine(const std::string& data, size_t& pos, std::string& line) {
  if (pos >= data.size()) return false;
  size_t nl = data.find('\n', pos);
  size_t end = nl == std::string::npos ? data.size() : nl;
  line.assign(data, pos, end - pos);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  pos = end + 1;
  return true;
}

} // namespace detail
} // namespace editor

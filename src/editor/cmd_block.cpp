// Block commands: marking, hiding, copying, moving, deleting, writing a
// block to a file and reading a file into a block.
#include <algorithm>

#include "editor/internal.h"
#include "editor/pick.h"
#include "platform/files.h"

namespace editor::detail {

static void Normalize() {
  if (B.eCol == 1 && B.eLine > 1) {
    --B.eLine;
    B.eCol = 255;
  }
  B.marked =
      B.bLine > 0 && B.eLine > 0 && (B.bLine < B.eLine || (B.bLine == B.eLine && B.bCol < B.eCol));
}

// A block whose marks lie outside the text counts as not marked.
static bool BlockUsable() {
  if (B.marked && (B.bLine < 1 || B.eLine > LineCount)) B = Block();
  return B.marked;
}

void CmdMarkBegin() {
  B.bLine = R.line;
  B.bCol = R.col;
  Normalize();
}

void CmdMarkEnd() {
  B.eLine = R.line;
  B.eCol = R.col;
  Normalize();
}

void CmdHideBlock() {
  if (!EditingAllowed()) return;
  if (!InsertMode) return;
  B = Block();
}

void CmdGotoBlock(bool end) {
  if (end) {
    if (B.eLine < 1 || B.eLine > LineCount) return;
    R.line = B.eLine;
    R.col = B.eCol == 255 ? std::min(255, LineLen(B.eLine) + 1) : B.eCol;
  } else {
    if (B.bLine < 1 || B.bLine > LineCount) return;
    R.line = B.bLine;
    R.col = B.bCol;
  }
}

// The block as pieces between line breaks; a block through the end of its
// last line ends with an empty piece (the line break is part of it).
static std::vector<std::string> Segments() {
  std::vector<std::string> segs;
  for (int l = B.bLine; l <= B.eLine && l <= LineCount; ++l) {
    const std::string& s = Line(l);
    size_t from = l == B.bLine ? size_t(B.bCol - 1) : 0;
    size_t to = (l == B.eLine && B.eCol != 255) ? size_t(B.eCol - 1) : s.size();
    to = std::min(to, s.size());
    segs.push_back(from < to ? s.substr(from, to - from) : std::string());
  }
  if (B.eCol == 255) segs.push_back("");
  return segs;
}

std::vector<std::string> BlockLines() {
  if (!BlockUsable()) return {};
  std::vector<std::string> segs = Segments();
  if (B.eCol == 255) segs.pop_back();
  return segs;
}

static const char* kLineTooLong = " Line too long... Only 254 Characters possible.";

// Inserts the pieces at (line, col); the inserted text becomes the block.
static bool InsertSegments(const std::vector<std::string>& segs, int line, int col) {
  std::string& l = Line(line);
  std::string left = l.substr(0, std::min<size_t>(col - 1, l.size()));
  left.resize(col - 1, ' ');
  std::string right = size_t(col - 1) < l.size() ? l.substr(col - 1) : std::string();
  int k = int(segs.size());
  if (LineCount + k - 1 > EditorCapacity) {
    Message("Block too long.");
    return false;
  }
  std::vector<std::string> out(segs);
  out.front() = left + out.front();
  out.back() += right;
  for (const std::string& s : out)
    if (int(StripRight(s).size()) > kMaxLineLength) {
      Message(kLineTooLong);
      return false;
    }
  l = StripRight(out[0]);
  for (int i = 1; i < k; ++i) InsertLine(line + i, StripRight(out[i]));
  B.bLine = line;
  B.bCol = col;
  B.eLine = line + k - 1;
  B.eCol = k == 1 ? col + int(segs[0].size()) : int(segs.back().size()) + 1;
  Normalize();
  MarkChanged();
  return true;
}

// Removes the block; (line, col) is moved with the text when it lies after it.
static bool RemoveBlock(int& line, int& col) {
  std::string left = Line(B.bLine).substr(0, std::min<size_t>(B.bCol - 1, LineLen(B.bLine)));
  std::string right;
  int last = B.eLine;
  if (B.eCol == 255) {
    if (B.eLine < LineCount) {
      last = B.eLine + 1;
      right = Line(last);
    }
  } else {
    const std::string& e = Line(B.eLine);
    if (size_t(B.eCol - 1) < e.size()) right = e.substr(B.eCol - 1);
  }
  if (!right.empty()) left.resize(B.bCol - 1, ' ');
  std::string joined = StripRight(left + right);
  if (int(joined.size()) > kMaxLineLength) {
    Message(kLineTooLong);
    return false;
  }
  // where the text after the block starts before removal
  int afterLine = B.eCol == 255 ? B.eLine + 1 : B.eLine;
  int afterCol = B.eCol == 255 ? 1 : B.eCol;
  if (InBlock(line, col)) {
    line = B.bLine;
    col = B.bCol;
  } else if (line > afterLine || (line == afterLine && col >= afterCol)) {
    if (line == afterLine) {
      col = B.bCol + (col - afterCol);
      line = B.bLine;
    } else {
      line -= (last - B.bLine);
    }
  }
  Line(B.bLine) = joined;
  for (int n = last; n > B.bLine; --n) DeleteLine(n);
  B = Block();
  MarkChanged();
  return true;
}

void CmdCopyBlock(bool move) {
  if (!EditingAllowed()) return;
  if (!BlockUsable() || !InsertMode || InBlock(R.line, R.col)) {
    ErrorTone();
    return;
  }
  std::vector<std::string> segs = Segments();
  if (!move) {
    InsertSegments(segs, R.line, R.col);
    return;
  }
  std::vector<std::string> keepLines = EditorLines;
  int keepCount = LineCount;
  Block keepBlock = B;
  int line = R.line, col = R.col;
  if (!RemoveBlock(line, col) || !InsertSegments(segs, line, col)) {
    EditorLines = keepLines;
    LineCount = keepCount;
    B = keepBlock;
    return;
  }
  R.line = line;
  R.col = col;
}

void CmdDeleteBlock() {
  if (!EditingAllowed()) return;
  if (!BlockUsable()) {
    ErrorTone();
    return;
  }
  RemoveBlock(R.line, R.col);
}

void CmdWriteBlock() {
  if (!BlockUsable()) {
    ErrorTone();
    return;
  }
  std::string name = AskFileName("Save Block To:", BlockFileName);
  if (name.empty()) return;
  BlockFileName = ShortName(name);
  std::vector<std::string> segs = BlockLines();
  if (WriteLines(name, 1, int(segs.size()), false, &segs) == 1)
    ReportWriteError("Error writing current file.");
}

void CmdReadBlock() {
  if (!EditingAllowed()) return;
  if (!InsertMode) return;
  std::string name = AskName("Load Block:", BlockFileName);
  if (name.empty()) return;
  BlockFileName = name;
  std::string path;
  if (HasWildcard(name)) {
    path = PickFile(WithDefaultDir(name));
  } else {
    // the same naming rule as writing a block
    path = FileForName(name);
    if (!FileThere(path)) {
      size_t slash = path.rfind('/');
      std::string dir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
      path = PickFile(dir + "*.*");
    }
  }
  if (path.empty()) return;
  std::vector<std::string> lines;
  bool truncated = false;
  int room = std::max(0, EditorCapacity - LineCount - 1);
  ReadFacts facts;
  if (!ReadFileLines(path, room, lines, truncated, &facts) || lines.empty()) return;
  std::string shown = ShownName(ShortName(path));
  if (facts.lossy) { // its "?" would stand in the text for the characters
    Message(shown + " holds characters that code page 437 lacks;it is not read.");
    return;
  }
  if (facts.split)
    Message(shown + " has lines longer than 254 characters;they are split in pieces.");
  // the cursor line is split; the file's lines go between the halves
  std::string& l = Line(R.line);
  int c = std::min(R.col, int(l.size()) + 1);
  std::string left = l.substr(0, c - 1), right = l.substr(c - 1);
  int at = R.line;
  if (!left.empty()) {
    l = StripRight(left);
    ++at;
    if (!right.empty()) InsertLine(at, right);
  } else if (right.empty()) {
    // an empty cursor line makes room for the file
    EditorLines.erase(EditorLines.begin() + (at - 1));
    --LineCount;
  }
  for (size_t i = 0; i < lines.size(); ++i) InsertLine(at + int(i), lines[i]);
  B.bLine = at;
  B.bCol = 1;
  B.eLine = at + int(lines.size()) - 1;
  B.eCol = 255;
  Normalize();
  R.line = at;
  R.col = 1;
  MarkChanged();
}

} // namespace editor::detail

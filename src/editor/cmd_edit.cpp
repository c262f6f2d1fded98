// Typing and the editing commands: deleting, splitting and joining lines,
// tab, literal keys and deleting all text.
#include <algorithm>
#include <cstdio>

#include "editor/internal.h"
#include "platform/keyboard.h"

namespace editor::detail {

// Changes the text at the cursor, whose R.line and R.col both count from 1. With WordWrap on, a
// paragraph's last line carries kParagraphMark as its final byte, and the commands test for it
// with HasMark so that it is not handled as text. When a line is split, joined or removed,
// MarksSplit, MarksJoin or MarksLineDeleted then moves the block ends in B to match. Tidy strips
// trailing blanks, so the cursor may stand past the end of its line; TypeChar and JoinNext pad up
// to it.
static bool HasMark(const std::string& l) {
  return WordWrap && !l.empty() && uint8_t(l.back()) == kParagraphMark;
}

// Removes trailing blanks, keeping a paragraph mark at the end.
static void Tidy(std::string& l) {
  bool mark = HasMark(l);
  if (mark) l.pop_back();
  l = StripRight(l);
  if (mark) l.push_back(char(kParagraphMark));
}

// A line number of 0 means that end is not set. Both ends at the same place enclose nothing, so
// that block counts as unmarked too.
static void FixMarked() {
  B.marked =
      B.bLine > 0 && B.eLine > 0 && (B.bLine < B.eLine || (B.bLine == B.eLine && B.bCol < B.eCol));
}

// Line n was split before column c; the part from c now starts at column
// `start` of line n + 1.
static void MarksSplit(int n, int c, int start) {
  // Column 255 stands for the end of the line, whatever its length, so such an end stays on line
  // n. With c = 7 and start = 3, an end at column 9 of line n goes to column 5 of line n + 1.
  auto fix = [&](int& l, int& col) {
    if (l > n)
      ++l;
    else if (l == n && col >= c && col != 255) {
      ++l;
      col = col - c + start;
    }
  };
  fix(B.bLine, B.bCol);
  fix(B.eLine, B.eCol);
}

// Line n + 1 was joined to line n after `offset` characters.
static void MarksJoin(int n, int offset) {
  auto fix = [&](int& l, int& col) {
    if (l == n + 1) {
      l = n;
      if (col != 255) col += offset;
    } else if (l > n + 1) {
      // Lines below the joined pair move up by one.
      --l;
    } else if (l == n && col == 255) {
      // The end of line n is now in the middle of the joined line, so 255 becomes a real column;
      // left as it was, the block would grow over the text pulled up.
      col = offset + 1;
    }
  };
  fix(B.bLine, B.bCol);
  fix(B.eLine, B.eCol);
  FixMarked();
}

// An end on the deleted line goes to column 1 of the line that takes its place. A block that lay
// wholly within line n ends up with two equal ends, and FixMarked unmarks it.
static void MarksLineDeleted(int n) {
  auto fix = [&](int& l, int& col) {
    if (l > n)
      --l;
    else if (l == n)
      col = 1;
  };
  fix(B.bLine, B.bCol);
  fix(B.eLine, B.eCol);
  FixMarked();
}

// A single empty line counts as no text at all, with nothing to save. Callers run this after
// MarkChanged, so that the cleared modified flag is what remains.
static void CheckEmptied() {
  if (LineCount == 1 && Line(1).empty()) {
    R.modified = false;
    EditorStatus = 2;
  }
}

void TypeChar(uint8_t c) {
  // a character the file's encoding lacks would come back as another one
  if (!MemoMode && !CanEncode(c, R.form)) {
    Message(std::string(1, char(c)) + " cannot be written in this file's encoding (" +
            CharsetName(R.form.charset) + ").");
    return;
  }
  std::string& l = Line(R.line);
  int len = int(l.size());
  bool mark = HasMark(l);
  int textLen = mark ? len - 1 : len;
  bool grows = InsertMode || R.col > textLen;
  if (R.col > 254 || (grows && len >= 254)) {
    RefuseTone();
    return;
  }
  if (mark) l.pop_back();
  if (int(l.size()) < R.col - 1) l.resize(R.col - 1, ' ');
  if (InsertMode || R.col > int(l.size()))
    l.insert(l.begin() + (R.col - 1), char(c));
  else
    l[R.col - 1] = char(c);
  if (mark) l.push_back(char(kParagraphMark));
  Tidy(l);
  ++R.col;
  MarkChanged();
  WrapAfterTyping();
}

void TellRefusedChar(char32_t u) {
  char hex[16];
  std::snprintf(hex, sizeof hex, "U+%04X", unsigned(u));
  // the text is held in code page 437: a UTF-8 file could take the character,
  // the editor cannot
  if (R.form.utf8 || CharsetHas(u, R.form.charset))
    Message(std::string(hex) +
            " cannot be typed: the editor holds only;the characters of code page 437.");
  else
    Message(std::string(hex) + " cannot be written in this file's encoding (" +
            CharsetName(R.form.charset) + ").");
}

void WrapAfterTyping() {
  if (!WordWrap || R.col <= WrapWidth) return;
  std::string& l = Line(R.line);
  int textLen = int(l.size()) - (HasMark(l) ? 1 : 0);
  if (textLen <= WrapWidth) return;
  if (LineCount >= EditorCapacity) return;
  // The blank left of the cursor decides the split, not the wrap column. With WrapWidth 10 and the
  // cursor behind "hello world", p is 11 and split is 6: "hello" stays, "world" moves down and the
  // cursor lands on column 6.
  int p = std::min(R.col - 1, textLen); // 0-based cursor
  int q = p;
  while (q > 0 && l[q - 1] != ' ') --q;
  int split = q == 0 ? std::min(p, WrapWidth) : q; // a word from column 1 is cut
  std::string right = l.substr(split);
  std::string left = StripRight(l.substr(0, split));
  size_t lead = right.find_first_not_of(' ');
  int skipped = lead == std::string::npos ? int(right.size()) : int(lead);
  right.erase(0, skipped);
  // No mark is added here, which tells a wrapped line from the end of a paragraph; a mark the line
  // already had went along in right.
  l = left;
  InsertLine(R.line + 1, right);
  MarksSplit(R.line, split + 1, 1);
  ++R.line;
  R.col = std::max(1, p - split - skipped + 1);
}

// Splits the cursor line at the cursor; the new line is indented like the
// line above. Returns false at the capacity limit.
static bool SplitAtCursor() {
  if (LineCount >= EditorCapacity) {
    Message("Document can contain up to " + std::to_string(EditorCapacity) + " lines.");
    return false;
  }
  std::string& l = Line(R.line);
  // A cursor past the end splits at the end, which leaves right empty.
  int c = std::min(R.col, int(l.size()) + 1);
  std::string right = l.substr(c - 1);
  std::string left = l.substr(0, c - 1);
  size_t first = left.find_first_not_of(' ');
  // Splitting "  foo bar" at column 7 gives an indent of 2, the lines "  foo" and "  bar", and
  // cursor column 3. If only blanks stand left of the cursor, the indent is 0.
  int indent = first == std::string::npos ? 0 : int(first);
  size_t lead = right.find_first_not_of(' ');
  right.erase(0, lead == std::string::npos ? right.size() : lead);
  // The indent is given up rather than any text when both do not fit.
  if (indent + int(right.size()) > kMaxLineLength) indent = 0;
  left = StripRight(left);
  if (WordWrap) left.push_back(char(kParagraphMark));
  l = left;
  InsertLine(R.line + 1, std::string(indent, ' ') + right);
  Tidy(Line(R.line + 1));
  MarksSplit(R.line, c, indent + 1);
  FixMarked();
  MarkChanged();
  R.col = indent + 1; // for New line; Insert line puts the cursor back
  return true;
}

void CmdNewLine() {
  // In overwrite mode or without editing rights the key only moves down; past the last line it
  // adds an empty line if editing is allowed.
  if (!InsertMode || R.opt.noEdit) {
    if (R.line < LineCount) {
      ++R.line;
      R.col = 1;
    } else if (!R.opt.noEdit && LineCount < EditorCapacity) {
      InsertLine(LineCount + 1, "");
      MarkChanged();
      ++R.line;
      R.col = 1;
    }
    return;
  }
  if (SplitAtCursor()) ++R.line;
}

void CmdInsertLine() {
  if (!EditingAllowed()) return;
  int col = R.col;
  if (SplitAtCursor()) R.col = std::min(col, LineLen(R.line) + 1);
}

// Pulls the next line up to the cursor, or to the end of this line if that lies further right.
// Returns false on the last line and when the result would be too long.
static bool JoinNext() {
  if (R.line >= LineCount) return false;
  std::string& l = Line(R.line);
  if (HasMark(l)) l.pop_back();
  std::string joined = l;
  if (int(joined.size()) < R.col - 1) joined.resize(R.col - 1, ' ');
  // Taken after the padding, so the block ends shift by the true distance: "ab" with the cursor on
  // column 5 gives offset 4, and column 1 of the next line becomes column 5.
  int offset = int(joined.size());
  joined += Line(R.line + 1);
  if (int(joined.size()) > kMaxLineLength) return false;
  l = joined;
  Tidy(l);
  DeleteLine(R.line + 1);
  MarksJoin(R.line, offset);
  MarkChanged();
  return true;
}

void CmdDeleteChar() {
  if (!EditingAllowed()) return;
  std::string& l = Line(R.line);
  int len = int(l.size());
  bool onMark = HasMark(l) && R.col == len;
  if (R.line < LineCount && (R.col > len || onMark)) {
    JoinNext();
    return;
  }
  if (R.col > len || onMark) return;
  l.erase(R.col - 1, 1);
  Tidy(l);
  MarkChanged();
  CheckEmptied();
}

void CmdDeleteLeft() {
  if (!EditingAllowed()) return;
  if (R.col == 1) {
    if (R.line == 1) return;
    --R.line;
    const std::string& l = Line(R.line);
    // The cursor goes behind the last character but before a paragraph mark, which is where
    // JoinNext attaches the text.
    R.col = int(l.size()) + 1 - (HasMark(l) ? 1 : 0);
    R.col = std::min(R.col, 255);
    if (!JoinNext()) return;
    CheckEmptied();
    return;
  }
  --R.col;
  // past the end there is no character to delete: joining the next line
  // from the blanks would pull it up from where the operator is not
  if (R.col > LineLen(R.line)) return;
  CmdDeleteChar();
}

// Underscore and the high bytes not listed are no word characters, so CmdDeleteWord removes them
// one at a time.
static bool WordChar(uint8_t c) {
  if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return true;
  switch (c) {
  case 0x81:
  case 0x84:
  case 0x8E:
  case 0x94:
  case 0x99:
  case 0x9A:
  case 0xE1:
    return true;
  default:
    return false;
  }
}

void CmdDeleteWord() {
  if (!EditingAllowed()) return;
  std::string& l = Line(R.line);
  int len = int(l.size());
  if (len == 0) {
    if (LineCount > 1) {
      DeleteLine(R.line);
      MarksLineDeleted(R.line);
      MarkChanged();
    }
    CheckEmptied();
    return;
  }
  if (R.col > len || (HasMark(l) && R.col == len)) {
    JoinNext();
    return;
  }
  // Deletes one run: on "foo  bar" the first call takes "foo", the second the two blanks.
  int i = R.col - 1, j = i;
  if (l[i] == ' ') {
    while (j < len && l[j] == ' ') ++j;
  } else if (WordChar(uint8_t(l[i]))) {
    while (j < len && WordChar(uint8_t(l[j]))) ++j;
  } else {
    j = i + 1;
  }
  if (HasMark(l) && j == len) --j;
  l.erase(i, j - i);
  Tidy(l);
  MarkChanged();
  CheckEmptied();
}

void CmdDeleteLine() {
  if (!EditingAllowed()) return;
  // The last line is emptied instead of removed, so the text keeps at least one line and R.line
  // stays valid.
  if (R.line == LineCount) {
    Line(R.line).clear();
    R.col = 1;
    MarkChanged();
    CheckEmptied();
    return;
  }
  DeleteLine(R.line);
  MarksLineDeleted(R.line);
  R.col = 1;
  MarkChanged();
}

void CmdTab() {
  if (!EditingAllowed()) return;
  if (!MemoMode && R.tabKeyTypesTab) {
    TypeChar('\t');
    return;
  }
  if (R.line < 2) return;
  const std::string& above = Line(R.line - 1);
  int i = R.col - 1, n = int(above.size());
  if (i >= n) return;
  while (i < n && above[i] != ' ') ++i;
  while (i < n && above[i] == ' ') ++i;
  if (i >= n || uint8_t(above[i]) == kParagraphMark) return;
  int target = i + 1;
  std::string& l = Line(R.line);
  int add = target - R.col;
  if (R.col <= int(l.size())) {
    if (int(l.size()) + add >= kMaxLineLength) {
      RefuseTone();
      return;
    }
    if (InsertMode) {
      l.insert(R.col - 1, std::string(add, ' '));
      MarkChanged();
    }
  }
  R.col = target;
}

// A key inside a paste is text: a line end starts a new line without
// indenting it, a tab is a character, other control keys are dropped.
void PasteKey(uint8_t c) {
  static bool afterCr = false; // CR LF in a paste is one line end
  bool cr = c == 13;
  if (c == 10 && afterCr) {
    afterCr = false;
    return;
  }
  afterCr = cr;
  if (c == 13 || c == 10) {
    if (LineCount >= EditorCapacity) {
      RefuseTone();
      return;
    }
    std::string& l = Line(R.line);
    int col = std::min(R.col, int(l.size()) + 1);
    std::string right = l.substr(col - 1);
    l = StripRight(l.substr(0, col - 1));
    if (WordWrap) l.push_back(char(kParagraphMark));
    InsertLine(R.line + 1, right);
    MarksSplit(R.line, col, 1);
    FixMarked();
    MarkChanged();
    ++R.line;
    R.col = 1;
    // a final line end of the paste ends the line before, no more
    R.pasteTail = R.line == LineCount && Line(R.line).empty();
    return;
  }
  if (c == 9 || c >= 32) TypeChar(c);
}

void CmdLiteral() {
  if (!EditingAllowed()) return;
  platform::KeyEvent ev = platform::ReadKeyEvent();
  if (ev.ch == 0) return;
  if (ev.ch == 7 || ev.ch == 26 || ev.ch == 13 || ev.ch == 10) return;
  TypeChar(ev.ch);
}

void CmdDeleteAll() {
  if (!EditingAllowed()) return;
  if (Ask("Do you really want to delete all text [Y/N]?", "YN") != 'Y') return;
  ClearLines();
  FileName = kNoName;
  R.modified = false;
  R.truncatedLoad = R.splitLoad = R.lossyLoad = false;
  R.source.clear();
  R.stamp = platform::FileStamp();
  R.form = TextForm();
  ForgetLoaded(); // a new text: nothing of the old file's lines is kept
  NoteReadOnly();
  EditorStatus = 2;
  B = Block();
  R.line = R.col = R.topLine = R.firstCol = 1;
}

} // namespace editor::detail

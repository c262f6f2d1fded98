// Cursor movement commands.
#include <algorithm>

#include "editor/internal.h"
#include "screen/numbers.h"

namespace editor::detail {

// Changes the cursor line and column in R, and for page moves and jumps the top line too, without
// drawing anything. Columns count from 1 and may lie past the end of a line. DrawAll scrolls
// afterwards through KeepCursorVisible, so single steps leave the view alone.
void CmdLeft() {
  if (R.col > 1) --R.col;
}
void CmdRight() {
  if (R.col < 255) ++R.col;
}
void CmdUp() {
  if (R.line > 1) --R.line;
}
void CmdDown() {
  if (R.line < LineCount) ++R.line;
}
void CmdPageUp() {
  R.line = std::max(1, R.line - R.height);
  R.topLine = std::max(1, R.topLine - R.height);
}
void CmdPageDown() {
  R.line = std::min(LineCount, R.line + R.height);
  if (R.topLine + R.height <= LineCount) R.topLine += R.height;
}
void CmdHome() { R.col = 1; }

void CmdEnd() {
  const std::string& l = Line(R.line);
  int end = int(l.size()) + 1;
  // End stops on a closing paragraph mark, not behind it: 10 bytes with the mark give column 10.
  if (WordWrap && !l.empty() && uint8_t(l.back()) == kParagraphMark) end = int(l.size());
  R.col = std::min(end, 254);
}

void CmdWordRight() {
  const std::string& l = Line(R.line);
  int len = int(l.size());
  if (R.col > len) {
    if (R.line < LineCount) {
      ++R.line;
      R.col = 1;
    }
    return;
  }
  int i = R.col - 1;
  while (i < len && l[i] != ' ') ++i;
  while (i < len && l[i] == ' ') ++i;
  int col = i + 1;
  // A jump past the wrap column is held there but does not go backwards: with width 78, column 70
  // aiming at 85 gives 78, while column 80 stays at 80.
  if (WordWrap && col > WrapWidth) col = std::max(R.col, WrapWidth);
  R.col = col;
}

void CmdWordLeft() {
  if (R.col == 1) {
    if (R.line > 1) {
      --R.line;
      R.col = std::max(1, LineLen(R.line));
    }
    return;
  }
  const std::string& l = Line(R.line);
  int len = int(l.size());
  if (R.col > len) {
    R.col = std::max(1, len);
    return;
  }
  int i = R.col - 1; // 0-based cursor
  // Inside a word: to its first character; otherwise to the first character
  // of the word before.
  if (l[i] != ' ' && i > 0 && l[i - 1] != ' ') {
    while (i > 0 && l[i - 1] != ' ') --i;
  } else {
    while (i > 0 && l[i - 1] == ' ') --i;
    while (i > 0 && l[i - 1] != ' ') --i;
    if (i > 0 && l[i] == ' ') i = 0;
  }
  R.col = i + 1;
}

void CmdGotoLine() {
  GotoText = EditorAsk("Go to Line:", GotoText);
  int n = screen::StrToInt(GotoText);
  if (n <= 0) return;
  n = std::min(n, LineCount);
  R.line = n;
  R.topLine = n;
}

} // namespace editor::detail

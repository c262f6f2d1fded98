// Word wrap: the width dialog, reformatting paragraphs, the on/off switch.
#include <algorithm>

#include "editor/internal.h"
#include "platform/keyboard.h"
#include "screen/numbers.h"

namespace editor::detail {

// The paragraph mark is stored in the text as the last byte of a line, so code that joins,
// measures or splits lines has to take it off and put it back.
static bool EndsParagraph(const std::string& l) {
  return !l.empty() && uint8_t(l.back()) == kParagraphMark;
}

void CmdToggleWrap() {
  WordWrap = !WordWrap;
  if (WordWrap) R.wrapUsed = true;
}

void CmdWrapWidth() {
  std::string text = std::to_string(WrapWidth);
  for (;;) {
    text = EditorAsk("Word Wrap Width (0=Window Width):", text);
    if (text.empty()) return;
    int w = screen::StrToInt(text);
    // 0 stands for the window width and goes through the same range check; an entry outside 2 to
    // 128 is asked for again with the typed text offered.
    if (w == 0) w = R.width;
    if (w >= 2 && w <= 128) {
      WrapWidth = w;
      break;
    }
  }
  if (WordWrap) CmdReformat();
}

// Reformats from the cursor line, paragraph after paragraph, to the end of
// the text (or the end of the block when one is marked); a key press stops.
void CmdReformat() {
  if (!WordWrap || !EditingAllowed()) return;
  if (R.opt.autoSave) SaveInPlace();
  int width = std::max(2, WrapWidth);
  int n = R.line;
  int stop = B.marked ? std::min(B.eLine, LineCount) : LineCount;
  bool changed = false;
  while (n <= stop && n <= LineCount) {
    if (platform::KeyPressed()) break;
    if (Line(n).empty()) {
      ++n;
      continue;
    }
    // join the paragraph's lines into one text, then break it again
    std::string text = Line(n);
    int last = n;
    // A mark, a blank line or the stop line ends the paragraph. The test looks at the joined text,
    // so a mark brought in by the line just added ends the loop.
    while (!EndsParagraph(text) && last < LineCount && !Line(last + 1).empty() && last < stop) {
      std::string next = Line(last + 1);
      size_t lead = next.find_first_not_of(' ');
      next.erase(0, lead == std::string::npos ? next.size() : lead);
      text = StripRight(text) + " " + next;
      ++last;
    }
    bool mark = EndsParagraph(text);
    if (mark) text.pop_back();
    std::vector<std::string> out;
    size_t lead = text.find_first_not_of(' ');
    // The cut search stays right of the indent, because a cut inside it would give an empty line.
    // Only the first output line has an indent.
    std::string indent = text.substr(0, lead == std::string::npos ? 0 : lead);
    std::string rest = text;
    bool tooLong = false;
    while (int(rest.size()) > width) {
      int cut = -1;
      // Starting at index width lets a line fill the width exactly. With width 10, "hello brave
      // new" has its last usable blank at index 5, giving "hello" and "brave new".
      for (int i = width; i > int(indent.size()) && i > 0; --i)
        if (rest[i] == ' ') {
          cut = i;
          break;
        }
      if (cut < 0) {
        tooLong = true;
        break;
      }
      out.push_back(StripRight(rest.substr(0, cut)));
      size_t nb = rest.find_first_not_of(' ', cut);
      rest = nb == std::string::npos ? std::string() : rest.substr(nb);
      indent.clear();
    }
    if (tooLong) {
      Message(" Line too long... Only 254 Characters possible.");
      break;
    }
    if (!rest.empty() || out.empty()) out.push_back(rest);
    if (mark) out.back().push_back(char(kParagraphMark));
    // Checked before anything is erased, so a paragraph that would not fit stays as it was.
    if (int(out.size()) - (last - n + 1) + LineCount > EditorCapacity) break;
    EditorLines.erase(EditorLines.begin() + (n - 1), EditorLines.begin() + last);
    LineCount -= last - n + 1;
    for (size_t i = 0; i < out.size(); ++i) InsertLine(n + int(i), out[i]);
    // The stop line moves with the text: when 3 lines become 2, it goes up by one.
    stop += int(out.size()) - (last - n + 1);
    n += int(out.size());
    changed = true;
  }
  if (changed) {
    B = Block();
    MarkChanged();
  }
  R.line = std::min(n, LineCount);
  R.col = 1;
}

} // namespace editor::detail

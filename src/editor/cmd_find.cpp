// Find, find and replace, and repeating the last of them.
#include <algorithm>
#include <climits>

#include "editor/internal.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/keyboard.h"
#include "screen/strings.h"

namespace editor::detail {

// Searches the editor's lines for a text and, for kind 15, replaces it. CmdFind asks for the text
// and options, keeps them in shared settings so that a repeat needs no questions, then calls
// NextMatch in a loop and moves start on after each match. AskReplace decides each replacement
// unless N is given. Lines and cursor columns count from 1, but start and the positions in MatchAt
// count from 0.
struct SearchOpts {
  bool back = false, count = false, global = false, noAsk = false, upcase = false, words = false;
  int times = 0;
};

// Letters count in either case and unknown characters are ignored. Digits form one number even
// with letters between them, so "2W5" gives 25; the cap on each step keeps it from overflowing.
static SearchOpts ParseSearchOptions(const std::string& text) {
  SearchOpts o;
  for (char ch : text) {
    switch (screen::UpCaseChar(uint8_t(ch))) {
    case 'B':
      o.back = true;
      break;
    case 'C':
      o.count = true;
      break;
    case 'G':
      o.global = true;
      break;
    case 'N':
      o.noAsk = true;
      break;
    case 'U':
      o.upcase = true;
      break;
    case 'W':
      o.words = true;
      break;
    default:
      if (ch >= '0' && ch <= '9') o.times = std::min(32767, o.times * 10 + (ch - '0'));
    }
  }
  return o;
}

static bool WordCharacter(uint8_t c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' ||
         c >= 128;
}

static bool MatchAt(const std::string& l, int p, const std::string& what, const SearchOpts& o) {
  int n = int(what.size());
  if (p < 0 || p + n > int(l.size())) return false;
  for (int i = 0; i < n; ++i) {
    uint8_t a = uint8_t(l[p + i]), b = uint8_t(what[i]);
    if (o.upcase) a = screen::UpCaseChar(a), b = screen::UpCaseChar(b);
    if (a != b) return false;
  }
  // W looks only at the neighbours of the match: "cat" is refused in "cats" and "_cat" but taken
  // in "cat.", and a line end counts as a boundary.
  if (o.words) {
    if (p > 0 && WordCharacter(uint8_t(l[p - 1]))) return false;
    if (p + n < int(l.size()) && WordCharacter(uint8_t(l[p + n]))) return false;
  }
  return true;
}

// Next match from (line, start): forward at start or after, backward
// strictly before start. Returns false when there is none.
static bool NextMatch(int& line, int& start, const std::string& what, const SearchOpts& o) {
  if (!o.back) {
    for (int l = line; l <= LineCount; ++l) {
      const std::string& s = Line(l);
      for (int p = l == line ? start : 0; p + int(what.size()) <= int(s.size()); ++p)
        if (MatchAt(s, p, what, o)) {
          line = l;
          start = p;
          return true;
        }
    }
  } else {
    for (int l = line; l >= 1; --l) {
      const std::string& s = Line(l);
      // On the starting line the match must lie both before start and inside the line: with start
      // 7, a line of 8 and a text of 3, from is min(6, 5) = 5. A negative from passes over the
      // line.
      int from = l == line ? std::min(start - 1, int(s.size()) - int(what.size()))
                           : int(s.size()) - int(what.size());
      for (int p = from; p >= 0; --p)
        if (MatchAt(s, p, what, o)) {
          line = l;
          start = p;
          return true;
        }
    }
  }
  return false;
}

static std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

// The replace question on the status line with the blinking cursor; the
// upper-cased answer.
static uint8_t AskReplace(int line) {
  std::string msg = Quoted(SearchText) + " found on line " + std::to_string(line);
  msg = msg.substr(0, std::max(0, R.width - 13)) + " Replace [Y/N/Q] ? ";
  if (R.statusRow == 0) return Ask(msg, "YNQ\x1b"); // no status line to ask on
  R.statusMessage = msg;
  DrawAll();
  int matchCol = R.textLeft + (ScreenCol(R.line, R.col) - R.firstCol) - 1;
  int matchRow = R.textTop + (R.line - R.topLine) - 1;
  int askCol = std::min(platform::VideoColumns() - 1, R.textLeft + int(msg.size()) - 1);
  int askRow = R.statusRow ? R.statusRow - 1 : matchRow;
  for (bool atMatch = true;; atMatch = !atMatch) {
    if (atMatch)
      platform::SetCursorPos(matchCol, matchRow);
    else
      platform::SetCursorPos(askCol, askRow);
    for (int i = 0; i < 10 && !platform::KeyPressed(); ++i) platform::Delay(27);
    if (platform::KeyPressed()) break;
  }
  platform::KeyEvent ev = platform::ReadKeyEvent();
  R.statusMessage.clear();
  // An extended key has no character and gives 0, which CmdFind takes as a skip, like other
  // answers except Y, Q and Esc.
  return ev.ch == 0 ? 0 : screen::UpCaseChar(ev.ch);
}

void CmdFind(int kind, bool repeat) {
  if (kind != 14 && kind != 15) {
    ErrorTone();
    return;
  }
  if (kind == 15 && !EditingAllowed()) return;
  if (!repeat) {
    std::string what = EditorAsk("Find:", SearchText);
    if (what.empty()) return;
    SearchText = what;
    if (kind == 15) ReplaceText = EditorAsk("Replace with:", ReplaceText);
    SearchOptions = EditorAsk("Options (BCGNUW):", SearchOptions);
    LastSearchKind = kind;
  }
  if (SearchText.empty()) return;
  SearchOpts o = ParseSearchOptions(SearchOptions);
  // tavo-edit replaces every match with G; the memo editor stops at 32767
  int limit = o.times > 0 ? o.times : (o.global ? (MemoMode ? 32767 : INT_MAX) : 1);
  int line = R.line, start = R.col - 1;
  if (o.global) {
    line = o.back ? LineCount : 1;
    // One past the end, because the backward search looks strictly before start and must still
    // find a match that closes the last line.
    start = o.back ? LineLen(line) + 1 : 0;
  }
  int n = int(SearchText.size());
  // handled counts the matches answered (a skipped one too); replaced only
  // those replaced, for the count at the end
  int found = 0, handled = 0, replaced = 0;
  while (handled < limit && NextMatch(line, start, SearchText, o)) {
    ++found;
    R.line = line;
    if (kind == 14) {
      // Forward, the cursor goes behind the match so that a repeat starts after it; backward, it
      // stays on the match and the repeat looks before it. A match of 3 at start 4 gives column 8
      // forward and 5 backward.
      R.col = std::min(255, o.back ? start + 1 : start + n + 1);
      if (!o.back) start += n;
      ++handled;
      continue;
    }
    R.col = start + 1;
    uint8_t answer = o.noAsk ? 'Y' : AskReplace(line);
    if (answer == 'Q' || answer == 27) break;
    if (answer != 'Y') {
      ++handled;
      if (!o.back) start += n;
      continue;
    }
    std::string& l = Line(line);
    std::string next = l.substr(0, start) + ReplaceText + l.substr(start + n);
    // The length is tested on the stripped text, which is what gets stored, and before the line is
    // touched; earlier replacements stay.
    if (int(StripRight(next).size()) > kMaxLineLength) {
      Message(" Line too long... Only 254 Characters possible.");
      break;
    }
    l = StripRight(next);
    MarkChanged();
    ++handled;
    ++replaced;
    // Going on behind the inserted text keeps it from being matched again: with G, "a" to "aa"
    // turns "aba" into "aabaa" and ends.
    if (!o.back) start += int(ReplaceText.size());
    R.col = std::min(255, start + 1);
  }
  if (found == 0) {
    Message(Quoted(SearchText) + " not found.");
    return;
  }
  if (!o.count) return;
  int count = kind == 14 ? found : replaced;
  std::string times = std::to_string(count) + (count == 1 ? " time." : " times.");
  if (kind == 14)
    Message("Search completed.;" + Quoted(SearchText) + " found " + times + ";");
  else
    Message("Replacing completed.;" + Quoted(SearchText) + " replaced with " + Quoted(ReplaceText) +
            " " + times + ";");
}

} // namespace editor::detail

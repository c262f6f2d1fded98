// The bytes a text file is saved as. Lines the user did not touch keep
// their bytes and line ends (a long line read in pieces goes back whole);
// edited lines lose their trailing blanks and take the file's line end; the
// file keeps the final-newline state it was read with.
#include <algorithm>
#include <unordered_map>

#include "editor/internal.h"

namespace editor::detail {

void RememberLoaded(std::vector<std::string> ends, bool finalNewline) {
  R.loaded.assign(EditorLines.begin(), EditorLines.begin() + LineCount);
  ends.resize(R.loaded.size(), "\n");
  R.loadedEnds = std::move(ends);
  R.finalNewline = finalNewline;
  R.loadedEmpty = false;
}

void ForgetLoaded() {
  R.loaded.clear();
  R.loadedEnds.clear();
  R.finalNewline = true;
  R.loadedEmpty = false;
}

// For each line of the text, the loaded line it still is (-1: edited or
// new): the common start and end, then in order each line to the next
// loaded line of the same text.
static std::vector<int> MatchLoaded() {
  int n = LineCount, m = int(R.loaded.size());
  std::vector<int> match(size_t(n), -1);
  int p = 0;
  while (p < n && p < m && Line(p + 1) == R.loaded[size_t(p)]) {
    match[size_t(p)] = p;
    ++p;
  }
  int s = 0;
  while (s < n - p && s < m - p && Line(n - s) == R.loaded[size_t(m - 1 - s)]) {
    match[size_t(n - 1 - s)] = m - 1 - s;
    ++s;
  }
  std::unordered_map<std::string, std::vector<int>> where;
  for (int k = p; k < m - s; ++k) where[R.loaded[size_t(k)]].push_back(k);
  int last = p - 1;
  for (int i = p; i < n - s; ++i) {
    auto it = where.find(Line(i + 1));
    if (it == where.end()) continue;
    auto k = std::upper_bound(it->second.begin(), it->second.end(), last);
    if (k == it->second.end()) continue;
    match[size_t(i)] = last = *k;
  }
  return match;
}

std::string TextBytes(std::vector<std::string>* writtenLines,
                      std::vector<std::string>* writtenEnds) {
  std::string eol = R.form.crlf ? "\r\n" : "\n";
  // a file whose one line end was a lone CR goes on with CR
  if (R.loadedEnds.size() == 1 && R.loadedEnds[0] == "\r") eol = "\r";
  std::string out;
  if (R.form.bom) out = "\xEF\xBB\xBF";
  int n = LineCount;
  // a paste that ended with a line end left an empty last line: that end
  // was the line end of the line before it
  if (R.pasteTail && n > 1 && Line(n).empty()) --n;
  std::vector<int> match = MatchLoaded();
  if (writtenLines) writtenLines->clear();
  if (writtenEnds) writtenEnds->clear();
  // an empty file read and left empty stays empty
  if (n == 1 && Line(1).empty() && R.loadedEmpty) return out;
  bool stripMarks = WordWrap || R.wrapUsed;
  for (int i = 0; i < n; ++i) {
    int k = match[size_t(i)];
    bool lastLine = i == n - 1;
    std::string body, end;
    if (k >= 0) {
      body = Line(i + 1);
      end = R.loadedEnds[size_t(k)];
      // a piece of a split line goes on in the next piece when that follows
      if (end.empty() && !(i + 1 < n && match[size_t(i) + 1] == k + 1)) end = eol;
      if (lastLine && k == int(R.loaded.size()) - 1)
        end = R.loadedEnds[size_t(k)];
      else if (lastLine && !R.finalNewline)
        end.clear();
    } else {
      body = StripRight(Line(i + 1));
      // the paragraph mark is shown, never written into the file
      if (stripMarks && !body.empty() && uint8_t(body.back()) == kParagraphMark)
        body = StripRight(body.substr(0, body.size() - 1));
      end = lastLine && !R.finalNewline ? std::string() : eol;
    }
    EncodeChars(body, R.form, out);
    out += end;
    if (writtenLines) writtenLines->push_back(body);
    if (writtenEnds) writtenEnds->push_back(end);
  }
  return out;
}

void RememberWritten(std::vector<std::string> lines, std::vector<std::string> ends) {
  R.finalNewline = ends.empty() || !ends.back().empty();
  R.loaded = std::move(lines);
  R.loadedEnds = std::move(ends);
  R.loadedEmpty = R.loaded.empty();
}

} // namespace editor::detail

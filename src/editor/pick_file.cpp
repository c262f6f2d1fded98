// PickFile: the directory entries matching a mask and attribute options,
// sorted, chosen from the pick list.
#include <algorithm>

#include <cstring>

#include "editor/internal.h"
#include "editor/pick.h"
#include "errors/errors.h"
#include "platform/display.h"
#include "platform/files.h"
#include "platform/heap.h"
#include "platform/keyboard.h"
#include "screen/colors.h"
#include "screen/draw.h"
#include "screen/prompt.h"
#include "screen/strings.h"
#include "screen/windows.h"

namespace editor {

// The word is looked for with a blank before it, so opts has to begin with a blank for its first
// word to be found. A found option is cut out together with that blank: HIDDEN taken from " HIDDEN
// NORMAL" leaves " NORMAL".
static bool TakeOption(std::string& opts, const std::string& word) {
  std::string key = " " + word;
  size_t p = opts.find(key);
  if (p == std::string::npos) return false;
  opts.erase(p, key.size());
  return true;
}

// Only the last point counts, so "a.tar.gz" becomes "a.tar". A point in first place is no
// extension: ".profile" stays whole.
static std::string WithoutExtension(const std::string& name) {
  size_t dot = name.rfind('.');
  return (dot == std::string::npos || dot == 0) ? name : name.substr(0, dot);
}

// Works byte for byte and keeps the length, so a position found in the upper-case copy is valid in
// the original too.
static std::string UpperAscii(const std::string& s) {
  std::string u = s;
  for (char& c : u) c = char(screen::UpCaseChar(uint8_t(c)));
  return u;
}

static void NoFiles() {
  int depth = screen::WindowStackDepth();
  screen::PushWindow(Pick.left + 1, Pick.top + 1, Pick.right + 1, Pick.top + 3);
  // The stack depth tells whether the push took place; without a saved window there is nothing to
  // pop at the end.
  bool saved = screen::WindowStackDepth() != depth;
  screen::PushColors();
  screen::SetColors(Pick.fg, Pick.bg, Pick.enhFg, Pick.enhBg);
  uint8_t rowCol = screen::RowColMode;
  // Pick's corners are 0-based and get 1 added here, so the column-first, 1-based mode is forced
  // while drawing and the caller's mode put back afterwards.
  screen::RowColMode = 0;
  screen::DrawBox(Pick.left + 1, Pick.top + 1, Pick.right + 1, Pick.top + 3, Pick.style & 0x3F,
                  "Press <Esc>");
  screen::WriteCells(Pick.top + 2, Pick.left + 2, "No Files", screen::MakeAttr(Pick.fg, Pick.bg));
  screen::RowColMode = rowCol;
  while (platform::ReadKeyEvent().ch != 27) {
  }
  screen::PopColors();
  if (saved) screen::PopWindow();
}

// Where the options start: the first blank followed by an option word, so
// that a mask whose directories have blanks in their names stays whole.
static size_t OptionsStart(const std::string& req) {
  static const char* kWords[] = {"NOEXTENSION", "READONLY", "HIDDEN", "DIRECTORY",
                                 "SYSTEM",      "ANYFILE",  "NORMAL", "SEED="};
  std::string up = UpperAscii(req);
  for (size_t p = up.find(' '); p != std::string::npos; p = up.find(' ', p + 1)) {
    size_t w = up.find_first_not_of(' ', p);
    if (w == std::string::npos) return p;
    for (const char* word : kWords) {
      size_t n = std::strlen(word);
      if (up.compare(w, n, word) == 0 &&
          (word[n - 1] == '=' || w + n == up.size() || up[w + n] == ' '))
        return p;
    }
  }
  return std::string::npos;
}

std::string PickFile(const std::string& request) {
  std::string req = screen::TrimRight(screen::TrimLeft(request));
  std::string mask = req, opts;
  size_t blank = OptionsStart(req);
  if (blank != std::string::npos) {
    mask = req.substr(0, blank);
    opts = " " + UpperAscii(req.substr(blank + 1));
  }
  // the seed name may hold lower case; take it from the original text
  std::string seed;
  size_t sp = opts.find(" SEED=");
  if (sp != std::string::npos) {
    std::string origOpts = " " + req.substr(blank + 1);
    // The 6 is the length of " SEED=". With " SEED=a.txt HIDDEN", sp is 0 and end is 11, so the
    // seed is the 5 characters from 6 on and " HIDDEN" remains.
    size_t end = origOpts.find(' ', sp + 6);
    seed = origOpts.substr(sp + 6, end == std::string::npos ? std::string::npos : end - sp - 6);
    opts.erase(sp, (end == std::string::npos ? opts.size() : end) - sp);
  }
  bool noExt = TakeOption(opts, "NOEXTENSION");
  uint8_t attrs = 0;
  if (TakeOption(opts, "READONLY")) attrs |= platform::faReadOnly;
  if (TakeOption(opts, "HIDDEN")) attrs |= platform::faHidden;
  if (TakeOption(opts, "SYSTEM")) attrs |= platform::faSysFile;
  if (TakeOption(opts, "DIRECTORY")) attrs |= platform::faDirectory;
  if (TakeOption(opts, "ANYFILE")) attrs = platform::faAnyFile;
  bool normal = TakeOption(opts, "NORMAL");

  std::string prefix;
  // The search yields bare names, so the directory is kept with its slash to be put before the
  // chosen one.
  size_t slash = mask.rfind('/');
  if (slash != std::string::npos) {
    prefix = mask.substr(0, slash + 1);
    mask = mask.substr(slash + 1);
  }
  if (mask.empty()) mask = "*.*";

  std::vector<std::string> names;
  platform::SearchRec sr;
  for (uint16_t rc = platform::FindFirst(prefix + mask, attrs, sr); rc == 0;
       rc = platform::FindNext(sr)) {
    if (sr.name == "." || sr.name == "..") continue;
    uint8_t a = sr.attr & uint8_t(~platform::faArchive);
    // Without attribute options only entries with no attribute but archive are listed. With them
    // an entry needs at least one of those asked for, so DIRECTORY alone leaves plain files out
    // unless NORMAL is given too.
    bool listed = attrs == 0 ? a == 0 : ((a & attrs) != 0 || (normal && a == 0));
    if (!listed) continue;
    if (platform::MaxAvail() < sr.name.size() + 32) {
      errors::RaiseError(217, "[PickFile]");
      break;
    }
    names.push_back(sr.name);
  }
  std::sort(names.begin(), names.end());

  PickSettings configured = Pick;
  // Holds a reference to the copy above, which is declared first and therefore outlives it.
  struct Restore { // the configured size comes back on every way out
    const PickSettings& c;
    ~Restore() {
      Pick.bottom = c.bottom;
      Pick.right = c.right;
      Pick.relayout = c.relayout;
    }
  } restore{configured};
  std::string result;
  if (names.empty()) {
    NoFiles();
  } else {
    int32_t start = 1;
    for (size_t i = 0; i < names.size(); ++i)
      if (!seed.empty() && UpperAscii(names[i]) == UpperAscii(seed)) {
        start = int32_t(i + 1);
        break;
      }
    int count = int(names.size());
    // The box only shrinks: with top 9 and bottom 19 there are 9 rows, and 4 names move the bottom
    // to 14.
    if (count < Pick.bottom - Pick.top - 1) Pick.bottom = Pick.top + count + 1;
    // Names here may be longer than 8.3: the window widens to the longest.
    size_t longest = 0;
    for (const std::string& n : names)
      longest = std::max(longest, detail::ShownName(noExt ? WithoutExtension(n) : n).size());
    // The 2 is for the blank on each side of a name.
    int inner = std::max(noExt ? 10 : 14, int(longest) + 2);
    Pick.right = std::min(platform::VideoColumns() - 1, Pick.left + inner + 1);
    // A title too long for the narrowed box brings back the configured right edge if that is
    // wider.
    if (int(Pick.title.size()) > Pick.right - Pick.left - 1 && configured.right > Pick.right)
      Pick.right = configured.right;
    // tavo-edit's list follows a resize, within the screen it has
    const int wantBottom = Pick.bottom, wantRight = Pick.right;
    // The wanted edges are captured by value, so a screen made small and then large again gets the
    // full size back.
    if (screen::PromptRelayout)
      Pick.relayout = [wantBottom, wantRight] {
        screen::PromptRelayout();
        // Done after the relayout, which may move the window; at least one row stays inside the
        // frame.
        Pick.bottom = std::max(Pick.top + 2, std::min(screen::ViewRows() - 1, wantBottom));
        Pick.right = std::max(Pick.left + 2, std::min(platform::VideoColumns() - 1, wantRight));
      };
    int32_t choice = PickList(
        [&](int32_t n) {
          // Read anew for each item because a resize can change the right edge while the list is
          // open.
          const int width = Pick.right - Pick.left - 1;
          std::string name = noExt ? WithoutExtension(names[n - 1]) : names[n - 1];
          std::string line = " " + detail::ShownName(name); // names on disk are UTF-8
          line.resize(std::max<int>(width - 1, int(line.size())), ' ');
          return line + " ";
        },
        1, count, start);
    // the entry's own name, so that names with blanks or long names survive
    if (choice > 0) result = prefix + names[choice - 1];
  }
  // Still empty when there were no files or when PickList returned 0 or a negative code.
  return result;
}

} // namespace editor

// Help: the help file's topics offered in a pick list, one topic shown at
// a time.
#include <algorithm>

#include "editor/internal.h"
#include "editor/pick.h"
#include "platform/console.h"
#include "platform/display.h"
#include "platform/files.h"
#include "platform/heap.h"
#include "platform/keyboard.h"
#include "platform/process.h"
#include "screen/colors.h"
#include "screen/draw.h"
#include "screen/prompt.h"
#include "screen/windows.h"

namespace editor::detail {

// Shows a help file as a menu of topics and the text of the chosen one. CmdHelp locates the file
// through FindHelpFile, reads it into memory, cuts it into Topics and then alternates between
// PickList and ShowTopic until the menu returns no choice. The menu works through the shared Pick
// settings, which are saved before and put back after. Both windows are placed again after a
// resize if screen::PromptRelayout is set.
std::string FindHelpFile(const std::string& name) {
  if (name.empty()) return "";
  if (FileThere(name)) return name;
  if (name.find('/') != std::string::npos) return "";
  std::string path = platform::GetEnv("PATH");
  size_t pos = 0;
  while (pos <= path.size()) {
    size_t end = path.find(':', pos);
    if (end == std::string::npos) end = path.size();
    std::string dir = path.substr(pos, end - pos);
    // An empty PATH entry is skipped, not taken as the current directory.
    if (!dir.empty()) {
      std::string candidate = dir + (dir.back() == '/' ? "" : "/") + name;
      if (FileThere(candidate)) return candidate;
    }
    pos = end + 1;
  }
  std::string data = platform::ProgramDataFile(name);
  return !data.empty() && FileThere(data) ? data : "";
}

struct Topic {
  std::string title;
  std::vector<std::string> lines;
};

// An odd blank goes to the right, so "abc" in 6 columns has one blank before it and two after; a
// text wider than width is cut.
static std::string Centered(const std::string& s, int width) {
  int pad = std::max(0, (width - int(s.size())) / 2);
  std::string out = std::string(pad, ' ') + s;
  out.resize(width, ' ');
  return out;
}

// A topic taller than the box pages with PgDn and PgUp; any other key
// returns to the menu. In tavo-edit a resize lays out the window below and
// the box again, on the same page.
static void ShowTopic(const Topic& t, int tallest) {
  int w = 18;
  for (const std::string& l : t.lines) w = std::max(w, int(l.size()));
  w = std::min(w, 76);
  const int count = int(t.lines.size());
  const Color& frame = R.colors[9];
  const Color& text = R.colors[10];
  int h = 0, page = 0, left = 0, top = 0, right = 0, bottom = 0;
  auto open = [&] {
    int rows = screen::ViewRows();
    // The frame adds two rows to h. The height follows the longest topic of all, so the box does
    // not change size between topics. With 25 rows and a longest topic of 40 lines, h is 23 and
    // page 21.
    h = std::min(tallest + 3, rows - 2); // text, a blank row, "Press any key..."
    page = h - 2;
    left = (platform::VideoColumns() - (w + 2)) / 2 + 1, top = (rows - (h + 2)) / 2 + 1;
    right = left + w + 1, bottom = top + h + 1;
    screen::PushWindow(left, top, right, bottom);
    screen::SetColors(frame.fg, frame.bg, frame.fg, frame.bg);
    screen::DrawBox(left, top, right, bottom, 1, t.title.substr(0, w));
  };
  screen::PushColors();
  open();
  uint8_t attr = screen::MakeAttr(text.fg, text.bg);
  int first = 0;
  unsigned sizes = platform::ScreenResizeCount();
  for (;;) {
    // Keeps the last page full and the index in range, also when a resize has changed page: with
    // 40 lines and a page of 21, first is at most 19.
    first = std::max(0, std::min(first, count - page));
    for (int i = 0; i < h; ++i) {
      int n = first + i;
      std::string l = i < page && n < count ? t.lines[n] : std::string();
      if (i == h - 1) l = Centered("Press any key...", w);
      l.resize(w, ' ');
      screen::WriteCells(top + 1 + i, left + 1, l.substr(0, w), attr);
    }
    if (count > page) { // where the page stands, on the bottom frame line
      std::string mark =
          std::string(first > 0 ? "\x18" : "\xC4") + (first + page < count ? "\x19" : "\xC4");
      uint8_t fattr = screen::MakeAttr(frame.fg, frame.bg);
      screen::WriteCells(bottom, right - 3, mark, fattr);
    }
    if (screen::PromptRelayout) {
      if (platform::ScreenResizeCount() == sizes && !platform::KeyPressed())
        platform::WaitForKeyOrResize(sizes);
      if (platform::ScreenResizeCount() != sizes) {
        // This box comes off before the window below is laid out again, and open then pushes a new
        // one, so the single PopWindow at the end still matches. A key already waiting stays
        // unread until the new box is drawn.
        screen::PopWindow();
        screen::PromptRelayout();
        sizes = platform::ScreenResizeCount();
        open();
        continue;
      }
    }
    platform::KeyEvent ev = platform::ReadKeyEvent(); // an extended key whole
    bool down = ev.ch == 0 && ev.scan == 81, up = ev.ch == 0 && ev.scan == 73;
    if (down && first + page < count)
      first = std::min(first + page, count - page);
    else if (up && first > 0)
      first = std::max(0, first - page);
    else if (!down && !up)
      break;
  }
  screen::PopColors();
  screen::PopWindow();
}

void CmdHelp() {
  if (platform::MaxAvail() < 4150) {
    Message("Insufficient memory to access help file.");
    return;
  }
  std::string path = FindHelpFile(HelpFile);
  if (path.empty()) {
    Message("Could not find the Help File named: " + HelpFile);
    return;
  }
  platform::File f;
  uint16_t rc = platform::FileOpen(path, f, true);
  if (rc != 0) {
    Message("Could not open the Help File, Error # " + std::to_string(rc));
    return;
  }
  uint64_t size = 0;
  std::string data;
  rc = platform::FileSize(f, size);
  if (rc == 0 && size > 0) {
    // At most 1 MiB is read, so topics beyond that are not offered.
    data.resize(std::min<uint64_t>(size, 1 << 20));
    size_t moved = 0;
    rc = platform::FileRead(f, data.data(), data.size(), &moved);
  }
  // Closed before rc is tested, so that a failed read does not leave the file open.
  platform::FileClose(f);
  if (rc != 0) {
    Message("Could not read from the Editor Help file, Error # " + std::to_string(rc));
    return;
  }
  // The menu's frame takes two rows, so 25 rows leave room for 23 topics; reading stops at the
  // first topic beyond the limit.
  int maxTopics = std::min(screen::ViewRows(), 50) - 2;
  std::vector<Topic> topics;
  bool inTopic = false;
  size_t pos = 0;
  std::string line;
  while (NextTextLine(data, pos, line)) {
    if (!line.empty() && line[0] == '*') {
      if (int(topics.size()) >= maxTopics) break;
      topics.push_back({line.substr(1, 80), {}});
      inTopic = true;
    } else if (!line.empty() && line[0] == '#') {
      inTopic = false;
    } else if (inTopic) {
      // Text before the first "*" line or after a "#" line is dropped; inTopic also keeps back()
      // from being called on an empty list.
      topics.back().lines.push_back(line.substr(0, 76));
    }
  }
  if (topics.empty()) {
    Message("Could not read from the Editor Help file, Error # 0");
    return;
  }
  int widest = 0, tallest = 0;
  for (const Topic& t : topics) {
    widest = std::max(widest, int(t.title.size()));
    tallest = std::max(tallest, int(t.lines.size()));
  }
  int width = std::min(widest + 4, 76);
  width = std::max(width, int(std::string("EDITOR HELP MENU").size()) + 2);
  int height = int(topics.size()) + 2;
  // the menu in the middle of the screen as it is now
  auto place = [width, height] {
    int rows = screen::ViewRows();
    int left = (platform::VideoColumns() - width) / 2 + 1, top = (rows - height) / 2 + 1;
    SetPickWindow(left, top, left + width - 1, top + height - 1, 0x81, "EDITOR HELP MENU");
  };
  PickSettings keep = Pick;
  place();
  // Clears a callback already held in Pick, so that none runs here when PromptRelayout is not set.
  Pick.relayout = nullptr;
  if (screen::PromptRelayout)
    Pick.relayout = [place] {
      screen::PromptRelayout();
      place();
    };
  const Color& c = R.colors[10];
  SetPickColors(c.fg, c.bg, c.bg, c.fg);
  int inner = width - 2;
  int32_t choice = 1;
  for (;;) {
    // The last choice is passed back in, so the menu returns to the topic just shown. List numbers
    // start at 1, the vector at 0.
    choice = PickList([&](int32_t n) { return Centered(topics[n - 1].title, inner); }, 1,
                      int32_t(topics.size()), choice);
    if (choice <= 0) break;
    ShowTopic(topics[choice - 1], tallest);
    place(); // a resize while the topic showed
  }
  Pick = keep;
}

} // namespace editor::detail

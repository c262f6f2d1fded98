#include "screen/prompt.h"

#include <algorithm>
#include <vector>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/display.h"
#include "platform/keyboard.h"
#include "screen/colors.h"
#include "screen/cursor.h"
#include "screen/draw.h"
#include "screen/internal.h"
#include "screen/numbers.h"
#include "screen/strings.h"
#include "screen/windows.h"

namespace screen {

uint8_t PromptRow = 12;
uint8_t PromptStyle = 1;
std::string PromptTitle;
uint8_t PromptBoxFg = 7, PromptBoxBg = 0;
uint8_t PromptTextFg = 7, PromptTextBg = 0;
uint8_t PromptLeft = 40;
uint8_t PromptTop = 12;
bool PromptOpen = false;
bool PromptCursorShown = false;
uint16_t PromptCursorShape = kColorNormal;
std::function<void()> PromptRelayout;

namespace {

// The longest message line: 76 at 80 columns.
size_t MaxLine() { return size_t(platform::VideoColumns() - 4); }

// Upper case position for position (no "SS" expansion), for finding options.
std::string UpperSameLength(const std::string& s) {
  // AskKey erases from the message at positions found in this copy, so both must keep the same
  // length.
  std::string u = s;
  for (char& c : u) c = char(UpCaseChar(uint8_t(c)));
  return u;
}

uint16_t RememberShape() { return MonoFixedShape(GetCursorShape()); }

void SetColorsKeepEnhanced(uint8_t fg, uint8_t bg) {
  uint8_t f, b, ef, eb;
  GetColors(f, b, ef, eb);
  SetColors(fg, bg, ef, eb);
}

} // namespace

void InitPrompt() {
  PromptRow = 12;
  PromptStyle = 1;
  PromptTitle.clear();
  PromptBoxFg = 7, PromptBoxBg = 0, PromptTextFg = 7, PromptTextBg = 0;
  PromptLeft = 40;
  PromptTop = 12;
  PromptOpen = false;
  PromptCursorShown = false;
  PromptCursorShape = RememberShape();
}

uint8_t AskKey(const std::string& message, const std::string& keys) {
  std::string msg = message;
  PromptLeft = 40;
  PromptTop = PromptRow;
  // An open box is closed first, its cursor shape included, so that the shape
  // remembered for this box is not the hidden one of the last.
  if (PromptOpen) ClosePrompt();

  bool centre = false;
  size_t p = UpperSameLength(msg).find("CENTERTEXT");
  if (p != std::string::npos) {
    centre = true;
    msg.erase(p, 10);
  }
  bool timed = false;
  int seconds = 0;
  p = UpperSameLength(msg).find("TIMEOUT=");
  if (p != std::string::npos) {
    std::string kept = (msg.substr(p + 8) + " ").substr(0, 6);
    size_t blank = kept.find(' ');
    if (blank != std::string::npos) kept.resize(blank + 1);
    timed = true;
    seconds = std::max(0, int(StrToInt(kept)));
    msg.erase(p, 8 + kept.size());
  }
  if (msg.empty()) return 0;

  uint8_t savedMode = RowColMode;
  RowColMode = 0;
  std::vector<std::string> lines;
  std::string framed = ";" + msg + ";";
  size_t start = 0;
  for (size_t i = 1; i < framed.size(); ++i)
    if (framed[i] == ';') {
      lines.push_back(framed.substr(start + 1, std::min(i - start - 1, MaxLine())));
      start = i;
    }
  int w = 0;
  for (const auto& l : lines) w = std::max(w, int(l.size()));

  int wl, wt, wr, wb;
  platform::GetConsoleWindow(wl, wt, wr, wb);
  int cx = platform::WhereX(), cy = platform::WhereY();
  PromptCursorShape = RememberShape();
  PushColors();
  // The box at the screen's present size; drawn again after a resize.
  auto draw = [&] {
    int rows = ViewRows();
    std::vector<std::string> shown = lines;
    int count = int(shown.size());
    // centred on the screen's width: on column 41 of 80
    int c = platform::VideoColumns() / 2 + 1 - (w + 1) / 2;
    int top = PromptRow == 255 ? (21 - count) / 2 : PromptRow;
    if (top + count + 1 > rows) top = rows - count - 1;
    if (top < 1) {
      // The box never starts above row 1; when more lines than the screen
      // holds, those below its last text row are left out.
      top = 1;
      if (count > rows - 2) {
        count = rows - 2;
        shown.resize(size_t(count));
      }
    }
    int bottom = top + count + 1;

    SetColorsKeepEnhanced(PromptBoxFg, PromptBoxBg);
    PushWindow(c - 2, top, c + w + 3, bottom + 1);
    DrawBox(c - 2, top, c + w + 1, bottom, PromptStyle, PromptTitle);
    PromptLeft = uint8_t(c - 2);
    PromptTop = uint8_t(top);

    CursorOff();
    SetColorsKeepEnhanced(PromptTextFg, PromptTextBg);
    platform::ConsoleWindow(1, 1, platform::VideoColumns(), ScreenRows());
    for (int i = 0; i < count; ++i) {
      const std::string& l = shown[size_t(i)];
      std::string pad = (centre || count == 1) ? Spaces((w - int(l.size())) / 2) : std::string();
      WriteAt(c, top + 1 + i, pad + l);
    }
    platform::ConsoleWindow(wl, wt, wr, wb);
  };
  draw();

  // The leave-open lists are the control characters 0 and 1 only; the
  // digits "0" and "1" are ordinary lists, so a box can wait for the key 1.
  if (keys == kLeaveOpen || keys == kLeaveOpenHidden) {
    PromptCursorShown = keys == kLeaveOpen;
    if (PromptCursorShown) SetCursorShape(PromptCursorShape);
    platform::GotoXY(cx, cy);
    PopColors();
    PromptOpen = true;
    RowColMode = savedMode;
    return 0;
  }

  // Ticks from seconds in 64 bits: any number of seconds waits that long.
  uint64_t limit = uint64_t(seconds) * 182 / 10;
  std::string accepted = UpperSameLength(keys);
  detail::TickWatch deadline = detail::StartWatch();
  uint8_t key = 0;
  unsigned sizes = platform::ScreenResizeCount();
  for (;;) {
    key = 0;
    bool got;
    if (PromptRelayout) {
      // polled, so that a resize is seen while the box waits
      got = true;
      while (!platform::KeyPressed() && platform::ScreenResizeCount() == sizes) {
        if (timed && detail::Elapsed(deadline) >= limit) {
          got = false;
          break;
        }
        platform::Delay(10);
      }
      if (got && platform::ScreenResizeCount() != sizes) {
        sizes = platform::ScreenResizeCount();
        PopWindow();
        PromptRelayout();
        sizes = platform::ScreenResizeCount();
        draw();
        continue;
      }
    } else {
      got = detail::WaitForKey(timed ? &deadline : nullptr, limit, nullptr);
    }
    if (got) {
      bool extended = false;
      uint8_t k = detail::ReadWholeKey(extended);
      key = extended ? 0 : UpCaseChar(k);
    }
    if (!got || accepted.empty() || accepted.find(char(key)) != std::string::npos) break;
  }

  SetCursorShape(PromptCursorShape);
  platform::GotoXY(cx, cy);
  PopColors();
  PopWindow();
  PromptOpen = false;
  RowColMode = savedMode;
  return key;
}

// Pops only while a box is open, so a second call takes no other window. Windows pushed after the
// box must be popped first.
void ClosePrompt() {
  if (PromptOpen) {
    PopWindow();
    PromptOpen = false;
  }
  SetCursorShape(PromptCursorShape);
}

void SetPromptBox(uint8_t row, uint8_t style, const std::string& title) {
  if (RowColMode && row != 255) row = uint8_t(row + 1);
  PromptRow = row;
  PromptStyle = style;
  PromptTitle = title.substr(0, 80);
}

void SetPromptColors(uint8_t boxFg, uint8_t boxBg, uint8_t textFg, uint8_t textBg) {
  PromptBoxFg = boxFg;
  PromptBoxBg = boxBg;
  PromptTextFg = textFg;
  PromptTextBg = textBg;
}

void ErrorBox(uint16_t code, const std::string& text) {
  platform::GotoXY(1, 1);
  platform::ClrEol();
  platform::ConsoleWrite("\a");
  platform::ConsoleWriteLn("Error # " + IntToText(code, 3) + " " + text + " Press any key...");
  // An extended key arrives as 0 and a second code; both are read so that none is left for the
  // next reader.
  if (platform::ReadKey() == 0) platform::ReadKey();
}

} // namespace screen

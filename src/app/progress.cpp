// Progress of a long command (Print, Submit, Pack) on the message row:
// records done of all, drawn at most every 100 ms, the row given back after.
#include "app/progress.h"

#include <cstring>

#include "forms/forms.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "screen/colors.h"
#include "screen/draw.h"

namespace app {

namespace {

constexpr uint64_t kEveryMs = 100;

struct Shown {
  bool active = false, drawn = false;
  std::string what;
  uint64_t lastMs = 0;
  int row = 1;
  uint8_t saved[160];
};
Shown P;

} // namespace

void BeginProgress(const std::string& what) {
  P.active = true;
  P.drawn = false;
  P.what = what;
  P.row = forms::MessageRow < 1 ? 1 : forms::MessageRow;
  if (P.row > screen::ViewRows()) P.row = screen::ViewRows();
  screen::CopyFromScreen(P.row, 1, 80, P.saved);
}

void ShowProgress(int32_t done, int32_t all) {
  if (!P.active) return;
  const uint64_t now = platform::MonotonicMs();
  if (P.drawn && now - P.lastMs < kEveryMs) return;
  P.drawn = true;
  P.lastMs = now;
  std::string text = " " + P.what + " " + std::to_string(done) + " of " + std::to_string(all) + " ";
  text.resize(80, ' ');
  screen::WriteCells(P.row, 1, text, screen::StdAttr);
  platform::FlushScreen();
}

void EndProgress() {
  if (!P.active) return;
  P.active = false;
  screen::CopyToScreen(P.row, 1, 80, P.saved);
}

} // namespace app

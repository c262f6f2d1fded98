// Moving and resizing the editor window while Scroll Lock is on: plain
// arrows move it, Shift+arrows grow it, Ctrl+arrows shrink it.
#include <algorithm>

#include "editor/internal.h"
#include "platform/display.h"
#include "platform/keyboard.h"
#include "screen/draw.h"
#include "screen/prompt.h"

namespace editor::detail {

// Lets the keyboard move, grow or shrink the editor window until Scroll Lock goes off or Esc
// clears it. Each key becomes a direction and a kind of change; Step tries it on a copy of R.win,
// and only an accepted change leads to a full Redraw. On leaving, the new window is stored for the
// memo or file editor, and a changed width may lead to reformatting the text.
bool WindowModeAllowed() { return !R.opt.noResize && R.haveScreen; }

enum Dir { kNone, kUp, kDown, kLeft, kRight };

// Digits 8, 2, 4 and 6 count as arrows too. ctrlScan reports the scan codes that mean shrinking by
// themselves, whatever the shift flags say.
static Dir DirectionOf(const platform::KeyEvent& ev, bool& ctrlScan) {
  ctrlScan = false;
  if (ev.ch == '8') return kUp;
  if (ev.ch == '2') return kDown;
  if (ev.ch == '4') return kLeft;
  if (ev.ch == '6') return kRight;
  if (ev.ch != 0) return kNone;
  switch (ev.scan) {
  case 72:
    return kUp;
  case 80:
    return kDown;
  case 75:
    return kLeft;
  case 77:
    return kRight;
  case 141:
    ctrlScan = true;
    return kUp;
  case 145:
    ctrlScan = true;
    return kDown;
  case 115:
    ctrlScan = true;
    return kLeft;
  case 116:
    ctrlScan = true;
    return kRight;
  default:
    return kNone;
  }
}

static void Redraw() {
  ScreenRestore();
  ComputeGeometry();
  DrawFrame();
  DrawAll();
}

// One step; false when the window cannot change that way.
static bool Step(WindowRec& w, int kind, Dir d) {
  int rows = screen::ViewRows(), cols = platform::VideoColumns();
  WindowRec n = w;
  int dx = d == kLeft ? -1 : d == kRight ? 1 : 0;
  int dy = d == kUp ? -1 : d == kDown ? 1 : 0;
  // A move shifts both opposite edges and is refused as a whole at the screen border, so the size
  // never changes.
  if (kind == 3) { // move
    n.left += dx, n.right += dx, n.top += dy, n.bottom += dy;
    if (n.left < 1 || n.right > cols || n.top < 1 || n.bottom > rows) return false;
  } else if (kind == 1) { // grow
    if (d == kUp) n.top = std::max(1, n.top - 1);
    if (d == kDown) n.bottom = std::min(rows, n.bottom + 1);
    if (d == kLeft) n.left = std::max(1, n.left - 1);
    if (d == kRight) n.right = std::min(cols, n.right + 1);
  } else { // shrink
    // Height 4 may still shrink to 3, but height 3 is refused, since 3 - 1 is not above 2.
    if ((d == kUp || d == kDown) && R.height - 1 <= 2) return false;
    if ((d == kLeft || d == kRight) && R.width - 1 < R.minWidth) return false;
    // Shrinking pulls in the edge opposite the arrow: Up raises the bottom edge, Left brings in
    // the right one.
    if (d == kUp) --n.bottom;
    if (d == kDown) ++n.top;
    if (d == kLeft) --n.right;
    if (d == kRight) ++n.left;
  }
  // Growing against the screen border is clamped to no change, which is reported as a refusal and
  // spares the redraw.
  if (n.left == w.left && n.right == w.right && n.top == w.top && n.bottom == w.bottom)
    return false;
  w = n;
  return true;
}

void WindowMode() {
  uint8_t explode = screen::ExplodeMode;
  screen::ExplodeMode = 1;
  int oldWidth = R.width;
  R.blockState = 3;
  DrawStatus();
  for (;;) {
    platform::KeyEvent ev;
    if (!NextKeyEvent(ev, true)) break; // Scroll Lock went off
    if (ev.ch == 27) {
      platform::SetShiftFlags(platform::ShiftFlags() & ~platform::kScrollLock);
      break;
    }
    bool ctrlScan = false;
    Dir d = DirectionOf(ev, ctrlScan);
    int kind = 3;
    // Ctrl is tested first, so Ctrl and Shift together shrink.
    if (ctrlScan || (ev.shift & platform::kCtrl))
      kind = 2;
    else if (ev.shift & (platform::kShift | platform::kRightShift))
      kind = 1;
    R.blockState = kind;
    if (d != kNone && Step(R.win, kind, d))
      Redraw();
    else
      DrawStatus();
  }
  R.blockState = 0;
  screen::ExplodeMode = explode;
  // A full-screen window is not kept as the memo or file window.
  if (!R.opt.fullScreen) (MemoMode ? MemoWindow : FileWindow) = R.win;
  Redraw();
  if (R.width != oldWidth && WordWrap) {
    if (Ask("Reformat text? y/N", "yn") == 'Y') {
      WrapWidth = R.width;
      CmdReformat();
    }
    Redraw();
  }
}

} // namespace editor::detail

#include "screen/windows.h"

#include <new>

#include "platform/console.h"
#include "platform/display.h"
#include "platform/heap.h"
#include "screen/draw.h"
#include "screen/internal.h"
#include "screen/prompt.h"

namespace screen {

uint8_t RestoreCol = 0xFF;
uint8_t RestoreRow = 0xFF;

namespace {

struct WindowNode {
  uint8_t left, top, right, bottom;
  uint8_t* cells; // row by row, two bytes a cell
  uint32_t size;  // bytes in cells
  uint8_t keep;   // keep-buffer flag
  // Pushes that failed while this node was the top: the pops paired with
  // them must not take this node.
  uint16_t lostAbove;
  WindowNode* below;
};
WindowNode* windowTop = nullptr;
uint16_t lostOnEmpty = 0; // failed pushes onto the empty stack

uint16_t& LostCount() { return windowTop ? windowTop->lostAbove : lostOnEmpty; }

} // namespace

void detail::ResetWindowStack() {
  windowTop = nullptr;
  lostOnEmpty = 0;
  RestoreCol = RestoreRow = 0xFF;
}

void PushWindow(int left, int top, int right, int bottom) {
  if (platform::MaxAvail() <= 15 || platform::MaxAvail() < sizeof(WindowNode)) {
    ErrorBox(217, "Insufficient Memory [PushWindow]");
    ++LostCount();
    return;
  }
  if (left == 255 || top == 255 || right == 255 || bottom == 255)
    platform::GetConsoleWindow(left, top, right, bottom);
  // Cells beyond the screen's edges are not saved; a rectangle with nothing
  // on the screen saves nothing but still pairs with its pop.
  if (left < 1) left = 1;
  if (top < 1) top = 1;
  if (right > platform::VideoColumns()) right = platform::VideoColumns();
  if (bottom > 255) bottom = 255;
  bool valid = left <= right && top <= bottom;
  void* mem = platform::GetMem(sizeof(WindowNode));
  if (!mem) {
    ErrorBox(217, "Insufficient Memory [PushWindow]");
    ++LostCount();
    return;
  }
  WindowNode* n = new (mem) WindowNode{};
  if (valid) {
    n->left = uint8_t(left);
    n->top = uint8_t(top);
    n->right = uint8_t(right);
    n->bottom = uint8_t(bottom);
    size_t size = size_t(right - left + 1) * 2 * size_t(bottom - top + 1);
    if (platform::MaxAvail() <= size) {
      // Only the save buffer does not fit: no message, nothing saved.
      platform::FreeMem(n);
      ++LostCount();
      return;
    }
    n->cells = static_cast<uint8_t*>(platform::GetMem(size));
    if (!n->cells) {
      platform::FreeMem(n);
      ++LostCount();
      return;
    }
    n->size = uint32_t(size);
    int width = right - left + 1;
    for (int r = top; r <= bottom; ++r)
      CopyFromScreen(r, left, width, n->cells + size_t(r - top) * size_t(width) * 2);
  }
  n->below = windowTop;
  windowTop = n;
}

void PopWindow() {
  uint16_t& lost = LostCount();
  if (lost > 0) {
    --lost;
    return;
  }
  if (!windowTop) {
    ErrorBox(218, "Empty Window Stack [PopWindow]");
    return;
  }
  WindowNode* n = windowTop;
  if (n->cells) {
    n->keep = 0;
    int left = n->left, top = n->top;
    int width = n->right - n->left + 1, height = n->bottom - n->top + 1;
    if (RestoreCol != 0xFF && RestoreRow != 0xFF) {
      left = RestoreCol;
      top = RestoreRow;
    }
    for (int r = 0; r < height; ++r)
      CopyToScreen(top + r, left, width, n->cells + size_t(r) * size_t(width) * 2);
    platform::FreeMem(n->cells);
    n->cells = nullptr;
    RestoreCol = RestoreRow = 0xFF;
  }
  windowTop = n->below;
  platform::FreeMem(n);
}

int WindowStackDepth() {
  int d = 0;
  for (WindowNode* n = windowTop; n; n = n->below) ++d;
  return d;
}

} // namespace screen

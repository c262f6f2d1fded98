/*
 * Changes the cursor's shape through the platform layer, with CursorOn using the shapes that
 * ResetCursorShapes picked by video mode and CursorVisible recording whether the last change left
 * it showing.
 */
#include "screen/cursor.h"

#include "platform/display.h"
#include "screen/internal.h"

namespace screen {

uint16_t NormalCursor = kColorNormal;
uint16_t InsertCursor = kColorInsert;
uint16_t RememberedCursor = kColorNormal;
bool CursorVisible = true;
bool (*InsertModeOn)() = nullptr;

uint16_t MonoFixedShape(uint16_t shape) {
  // Only the colour default is replaced; in mode 7 another shape comes back unchanged.
  if (platform::VideoMode() == 7 && shape == kColorNormal) return kMonoNormal;
  return shape;
}

void detail::ResetCursorShapes() {
  bool mono = platform::VideoMode() == 7;
  NormalCursor = mono ? kMonoNormal : kColorNormal;
  InsertCursor = mono ? kMonoInsert : kColorInsert;
  RememberedCursor = MonoFixedShape(platform::GetCursorShape());
}

void CursorOff() {
  platform::SetCursorShape(kCursorHidden);
  CursorVisible = false;
}

void CursorOn() {
  // The slot is tested before the call, since it starts empty.
  bool insert = InsertModeOn && InsertModeOn();
  platform::SetCursorShape(insert ? InsertCursor : NormalCursor);
  CursorVisible = true;
}

void SetCursorShape(uint16_t shape) {
  platform::SetCursorShape(shape);
  CursorVisible = (shape & 0x2000) == 0; // start-line bit 5 hides the cursor
}

uint16_t GetCursorShape() { return platform::GetCursorShape(); }

} // namespace screen

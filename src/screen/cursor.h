// Cursor shapes (start/end scan lines).
#pragma once
#include <cstdint>

namespace screen {

constexpr uint16_t kCursorHidden = 0x2020;
constexpr uint16_t kMonoNormal = 0x0C0D, kMonoInsert = 0x070D;
constexpr uint16_t kColorNormal = 0x0607, kColorInsert = 0x0407;

extern uint16_t NormalCursor; // by display type, set by InitScreen
extern uint16_t InsertCursor;
extern uint16_t RememberedCursor; // shape found at start-up
extern bool CursorVisible;        // records the last of the calls below

// Slot: tells CursorOn whether the form engine's insert mode is on. Empty
// means off.
extern bool (*InsertModeOn)();

void CursorOff(); // shape 0x2020
void CursorOn();  // normal, or insert shape in insert mode
void SetCursorShape(uint16_t shape);
uint16_t GetCursorShape();
// A remembered 0x0607 on a monochrome display becomes 0x0C0D.
uint16_t MonoFixedShape(uint16_t shape);

} // namespace screen

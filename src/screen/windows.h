// The window stack: saved screen rectangles on the heap.
#pragma once
#include <cstdint>

namespace screen {

// Restore-position override: when both are not 0xFF, the next PopWindow puts
// the rectangle back with its top left corner here; both return to 0xFF.
extern uint8_t RestoreCol;
extern uint8_t RestoreRow;

// Saves the rectangle (1-based, inclusive) and pushes it; if any coordinate
// is 255 the console's current window is saved instead; cells beyond the
// screen are not saved. A full heap shows error box 217 (no room for the
// node) or saves nothing silently (no room for the cells); either way the
// PopWindow paired with this push restores nothing and pops nothing else.
void PushWindow(int left, int top, int right, int bottom);
// Writes the top rectangle back and pops it; an empty stack shows error box 218.
void PopWindow();
int WindowStackDepth();

} // namespace screen

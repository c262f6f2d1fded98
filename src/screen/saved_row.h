// One screen row of display memory and the cursor, saved before a message
// is drawn over the row and put back after it.
#pragma once
#include <cstdint>

#include "platform/display.h"

namespace screen {

struct SavedRow {
  int row = -1; // 0-based; -1 while nothing is saved
  int col = 0, cursorRow = 0;
  int cols = 0; // the row's width when it was saved
  uint8_t cells[platform::kMaxColumns * 2];

  bool Saved() const { return row >= 0; }
  void Save(int screenRow);
  // The row (when the screen still has it) and the cursor come back; nothing
  // stays saved.
  void Restore();
};

} // namespace screen

#include "screen/saved_row.h"

#include <cstring>

namespace screen {

void SavedRow::Save(int screenRow) {
  row = screenRow;
  std::memcpy(cells, platform::VideoMemory() + size_t(row) * platform::kColumns * 2, sizeof cells);
  platform::GetCursorPos(col, cursorRow);
}

void SavedRow::Restore() {
  if (!Saved()) return;
  if (row < platform::VideoRows())
    std::memcpy(platform::VideoMemory() + size_t(row) * platform::kColumns * 2, cells,
                sizeof cells);
  platform::SetCursorPos(col, cursorRow);
  row = -1;
}

} // namespace screen

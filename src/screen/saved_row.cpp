#include "screen/saved_row.h"

#include <algorithm>
#include <cstring>

namespace screen {

void SavedRow::Save(int screenRow) {
  row = screenRow;
  cols = platform::VideoColumns();
  std::memcpy(cells, platform::VideoMemory() + size_t(row) * cols * 2, size_t(cols) * 2);
  platform::GetCursorPos(col, cursorRow);
}

void SavedRow::Restore() {
  if (!Saved()) return;
  // at another width the cells the row still has come back
  if (row < platform::VideoRows())
    std::memcpy(platform::VideoMemory() + size_t(row) * platform::VideoColumns() * 2, cells,
                size_t(std::min(cols, platform::VideoColumns())) * 2);
  platform::SetCursorPos(col, cursorRow);
  row = -1;
}

} // namespace screen

// Module state, start-up and the column layout.
#include <algorithm>

#include "browse/browse.h"
#include "browse/internal.h"
#include "screen/colors.h"
#include "table/fields.h"

namespace browse {

Geometry Geo;
Options Opt;
Colours Col;
Grid G;
EnterMoveState EnterMove;
std::string BrowseExitKeys = "\r\x1b";

void InitBrowse() {
  ResetGeometry();
  if (screen::IsColorDisplay())
    Col = Colours{};
  else
    Col = Colours{8, 0, 7, 0, 0, 7};
  BrowseExitKeys = "\r\x1b";
  EnterMove = EnterMoveState{};
  // The list is dropped without being freed, so this must run before ReadOptions has built one;
  // FreeHeadings is what releases it.
  G.headings = nullptr;
}

void SetBrowseColors(uint8_t deletedFg, uint8_t deletedBg, uint8_t deletedCursorFg,
                     uint8_t deletedCursorBg, uint8_t barFg, uint8_t barBg) {
  Col = Colours{deletedFg, deletedBg, deletedCursorFg, deletedCursorBg, barFg, barBg};
}

bool IsExitKey(uint8_t ch) { return BrowseExitKeys.find(char(ch)) != std::string::npos; }

static int FieldWidth(uint8_t field) {
  // A memo column shows 4 characters, whatever the field's stored length.
  return table::FieldType(field) == 'M' ? 4 : table::FieldLen(field);
}

// Positions are laid out as if nothing were scrolled, with one cell between columns: widths 10 and
// 5 from 0 put the third column at 17.
void LayOutColumns() {
  for (int c = 1; c <= G.columnCount; ++c) {
    BrowseColumn& col = G.columns[c];
    int width = FieldWidth(col.field);
    width = std::max<int>(width, int(HeadingOf(c).size()));
    width = std::min<int>(width, Geo.width);
    if (G.LockCount > 0 && c > G.LockCount) {
      const BrowseColumn& lock = G.columns[G.LockCount];
      // A scrolling column must fit beside the locked ones: a lock ending after 10 cells leaves 80
      // - 11 = 69. The lock's own position is ready because columns are handled in order.
      width = std::min(width, Geo.width - (lock.left + lock.width - Geo.left + 1));
    }
    col.width = uint8_t(std::max(width, 1));
    if (c == 1) col.left = Geo.left;
    if (c < G.columnCount) G.columns[c + 1].left = int16_t(col.left + col.width + 1);
  }
}

// With columns at 0, 11 and 17 and the third one first, the offset is 17, or 6 when the first
// column is locked.
int ScrollOffset() {
  int offset = G.LockCount == 0 ? G.columns[G.FirstScrolled].left - Geo.left
                                : G.columns[G.FirstScrolled].left - G.columns[G.LockCount + 1].left;
  return std::max(offset, 0);
}

int ColumnPos(int column) {
  return column <= G.LockCount ? G.columns[column].left : G.columns[column].left - ScrollOffset();
}

// A long heading can make the column wider than its field.
int DisplayWidth(int column) {
  return std::min<int>(G.columns[column].width, FieldWidth(G.columns[column].field));
}

} // namespace browse

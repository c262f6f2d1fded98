// Module state, start-up and the column layout.
#include <algorithm>

#include "browse/browse.h"
#include "browse/internal.h"
#include "screen/colors.h"
#include "table/fields.h"

namespace browse {

BrowseGeometry Geometry;
BrowseOptions Options;
BrowseColours Colours;
BrowseGrid Grid;
EnterMoveState EnterMove;
std::string BrowseExitKeys = "\r\x1b";

void InitBrowse() {
  ResetGeometry();
  if (screen::IsColorDisplay())
    Colours = BrowseColours{};
  else
    Colours = BrowseColours{8, 0, 7, 0, 0, 7};
  BrowseExitKeys = "\r\x1b";
  EnterMove = EnterMoveState{};
  Grid.headings = nullptr;
}

void SetBrowseColors(uint8_t deletedFg, uint8_t deletedBg, uint8_t deletedCursorFg,
                     uint8_t deletedCursorBg, uint8_t barFg, uint8_t barBg) {
  Colours = BrowseColours{deletedFg, deletedBg, deletedCursorFg, deletedCursorBg, barFg, barBg};
}

bool IsExitKey(uint8_t ch) { return BrowseExitKeys.find(char(ch)) != std::string::npos; }

// A memo field takes 4 cells whatever its stored length.
static int FieldWidth(uint8_t field) {
  return table::FieldType(field) == 'M' ? 4 : table::FieldLen(field);
}

// Goes left to right, as each column's place follows from the one before plus a separator cell: a
// 10-wide column at 0 puts the next at 11. A column is as wide as its field or its heading,
// whichever is longer, within the limits below.
void LayOutColumns() {
  for (int c = 1; c <= Grid.columnCount; ++c) {
    BrowseColumn& col = Grid.columns[c];
    int width = FieldWidth(col.field);
    width = std::max<int>(width, int(HeadingOf(c).size()));
    width = std::min<int>(width, Geometry.width);
    // A scrolled column must fit beside the locked ones. With locks ending after 10 cells of 80,
    // one more goes to the separator and 69 remain.
    if (Grid.LockCount > 0 && c > Grid.LockCount) {
      const BrowseColumn& lock = Grid.columns[Grid.LockCount];
      width = std::min(width, Geometry.width - (lock.left + lock.width - Geometry.left + 1));
    }
    col.width = uint8_t(std::max(width, 1));
    if (c == 1) col.left = Geometry.left;
    if (c < Grid.columnCount) Grid.columns[c + 1].left = int16_t(col.left + col.width + 1);
  }
}

// Gives how far the scrolled columns shift left. With columns at 0, 11, 22 and 33 and
// FirstScrolled 3, the shift is 22 without locks; with one locked it is 11, so column 3 is drawn
// at 11, right after the lock.
int ScrollOffset() {
  int offset = Grid.LockCount == 0
                   ? Grid.columns[Grid.FirstScrolled].left - Geometry.left
                   : Grid.columns[Grid.FirstScrolled].left - Grid.columns[Grid.LockCount + 1].left;
  return std::max(offset, 0);
}

// Locked columns never shift. The result is a real screen position only for columns now shown; one
// scrolled away gives a place further left.
int ColumnPos(int column) {
  return column <= Grid.LockCount ? Grid.columns[column].left
                                  : Grid.columns[column].left - ScrollOffset();
}

// A heading can make the column wider than its field, and colours should cover just the field's
// part.
int DisplayWidth(int column) {
  return std::min<int>(Grid.columns[column].width, FieldWidth(Grid.columns[column].field));
}

} // namespace browse

// Browse itself: the saves and restores around a run, the view set-up and
// the resume point that a pack emptying the table unwinds to.
#include "browse/browse.h"

#include <algorithm>

#include "browse/internal.h"
#include "forms/forms.h"
#include "index/index.h"
#include "platform/console.h"
#include "platform/display.h"
#include "screen/colors.h"
#include "screen/cursor.h"
#include "screen/draw.h"
#include "table/fields.h"
#include "table/navigate.h"
#include "table/workarea.h"

namespace browse {

namespace {

// DrawBox is called with its clear flag forced to 1, and the flag is put back afterwards, so other
// users of ClearBoxInterior keep their own setting.
void ClearScreen() {
  const uint8_t clear = screen::ClearBoxInterior;
  screen::ClearBoxInterior = 1;
  screen::DrawBox(0, 0, screen::ViewRows() - 1, 79, 0, "");
  screen::ClearBoxInterior = clear;
}

} // namespace

// The order matters. Defaults go in before ReadOptions, so nothing from the previous browse
// lingers, and the columns are laid out only once their count is known. DrawPage must come before
// ShowCursorCell, which recolours a cell that is already drawn.
void SetUpView() {
  Options = BrowseOptions{};
  ResetGeometry();
  Grid.hasIndex = !ndx::IndexFileName(1).empty();
  for (int c = 1; c <= kMaxColumns; ++c) Grid.columns[c] = BrowseColumn{uint8_t(c), 1, 0, 0};
  Grid.RowRecords.fill(0);
  Grid.columnCount = 0;
  Grid.FirstScrolled = 1;

  ReadOptions();
  Grid.frameMarked = true;
  ClearScreen();
  // A count still at 0 after the options means that every field gets a column, using the
  // column-to-field numbering set above.
  if (Grid.columnCount == 0) Grid.columnCount = table::FieldCount();
  LayOutColumns();
  platform::ConsoleWindow(1, 1, platform::kLeastColumns, screen::ViewRows());
  if (!Options.firstFieldSet) {
    Grid.CurrentColumn = 1;
    // The scrolled part starts right after the locked columns: with two locked it starts at column
    // 3.
    Grid.FirstScrolled = int16_t(Grid.LockCount + 1);
  } else {
    Grid.CurrentColumn = Grid.FirstScrolled;
  }
  DrawPage();
  ShowCursorCell();
  EndEnterMoveOverride();
}

bool FollowResize() {
  if (platform::ScreenResizeCount() == Grid.resizes) return false;
  const int offset = RowOffset();
  LayOutRows();
  Grid.frameMarked = true;
  ClearScreen();
  platform::ConsoleWindow(1, 1, platform::kLeastColumns, screen::ViewRows());
  // The page starts `above` records before the current one.
  const int keep = std::clamp(offset, 0, Geometry.dataRows - 1);
  const int32_t current = table::RecNo();
  int above = 0;
  // Skips that hit the beginning of the table are not counted. With offset 15 and only 10 data
  // rows left, keep is 9; if just 4 records come before the current one, above ends at 4.
  while (above < keep) {
    table::Skip(-1);
    if (table::dBOF()) break;
    ++above;
  }
  const int32_t top = table::RecNo();
  table::Go(current);
  Grid.RowRecords.fill(0);
  // RedrawKeepingPage takes the page's first record from this entry, so it is set after the fill.
  // The ordinals 0 and `above` then put the current record on row `above`.
  Grid.RowRecords[0] = top;
  Grid.TopOrdinal = 0;
  Grid.CurrentOrdinal = above;
  RedrawKeepingPage();
  Grid.frameMarked = false;
  return true;
}

void Browse(const std::string& options) {
  if (table::CurrentDbfName().empty() || table::RecCount() == 0 || table::dEOF()) return;
  Grid.optionText = options.substr(0, 255);
  const platform::FullScreenView view;

  screen::GetColors(Grid.fg, Grid.bg, Grid.enhFg, Grid.enhBg);
  const uint8_t rowColMode = screen::RowColMode;
  screen::RowColMode = 1;
  const bool escape = forms::EscapeEnabled;
  forms::EscapeEnabled = false;
  uint16_t shape = screen::GetCursorShape();
  if (platform::VideoMode() == 7 && shape == 0x0607) shape = 0x0C0D;
  int cursorCol, cursorRow;
  platform::GetCursorPos(cursorCol, cursorRow);
  int winLeft, winTop, winRight, winBottom;
  platform::GetConsoleWindow(winLeft, winTop, winRight, winBottom);

  Grid.LockCount = 0;
  FreeHeadings();
  // PackTable throws from inside MainLoop when no record is left. The empty handler lets both ways
  // out run the same restores below.
  try {
    SetUpView();
    MainLoop();
  } catch (const PackEmptied&) {
  }

  UseCallerColours();
  platform::ConsoleWindow(winLeft, winTop, winRight, winBottom);
  platform::SetCursorPos(cursorCol, cursorRow);
  screen::RowColMode = rowColMode;
  forms::EscapeEnabled = escape;
  screen::SetCursorShape(shape);
  FreeHeadings();
}

} // namespace browse

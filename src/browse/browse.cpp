// Browse itself: the saves and restores around a run, the view set-up and
// the resume point that a pack emptying the table unwinds to.
#include "browse/browse.h"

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

void SetUpView() {
  Opt = Options{};
  ResetGeometry();
  G.hasIndex = !ndx::IndexFileName(1).empty();
  for (int c = 1; c <= kMaxColumns; ++c) G.columns[c] = BrowseColumn{uint8_t(c), 1, 0, 0};
  G.RowRecords.fill(0);
  G.columnCount = 0;
  G.FirstScrolled = 1;

  ReadOptions();
  G.frameMarked = true;
  const uint8_t clear = screen::ClearBoxInterior;
  screen::ClearBoxInterior = 1;
  screen::DrawBox(0, 0, screen::ViewRows() - 1, 79, 0, "");
  screen::ClearBoxInterior = clear;
  if (G.columnCount == 0) G.columnCount = table::FieldCount();
  LayOutColumns();
  platform::ConsoleWindow(1, 1, platform::kColumns, screen::ViewRows());
  if (!Opt.firstFieldSet) {
    G.CurrentColumn = 1;
    G.FirstScrolled = int16_t(G.LockCount + 1);
  } else {
    G.CurrentColumn = G.FirstScrolled;
  }
  DrawPage();
  ShowCursorCell();
  EndEnterMoveOverride();
}

void Browse(const std::string& options) {
  if (table::CurrentDbfName().empty() || table::RecCount() == 0 || table::dEOF()) return;
  G.optionText = options.substr(0, 255);

  screen::GetColors(G.fg, G.bg, G.enhFg, G.enhBg);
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

  G.LockCount = 0;
  FreeHeadings();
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

// Drawing the grid: the frame (key help, headings, status), rows, pages,
// one-row scrolls through the console and the cursor cell.
#include <algorithm>
#include <cstdio>

#include "browse/internal.h"
#include "index/index.h"
#include "platform/console.h"
#include "platform/display.h"
#include "platform/files.h"
#include "screen/colors.h"
#include "screen/cursor.h"
#include "screen/draw.h"
#include "screen/strings.h"
#include "table/fields.h"
#include "table/navigate.h"
#include "table/workarea.h"

namespace browse {

namespace {

constexpr char kHorizontal = char(196), kVertical = char(179), kDouble = char(186);
constexpr uint8_t kSeparatorFg = 8;

// The result has exactly `width` characters: "abc" at width 5 gets two spaces, at width 2 it
// becomes "ab", and a negative width gives an empty string.
std::string Fit(const std::string& s, int width) {
  if (int(s.size()) >= width) return s.substr(0, size_t(std::max(width, 0)));
  return s + std::string(size_t(width - int(s.size())), ' ');
}

// Commands that the options forbid are left out. The exit keys are sorted by character code, so
// the default pair reads "Enter/ESC=Quit". On a narrow grid the end of the line is cut, losing the
// last commands first.
std::string KeyHelpText() {
  std::string quit;
  std::string keys = BrowseExitKeys;
  std::sort(keys.begin(), keys.end());
  for (char k : keys) {
    if (!quit.empty()) quit += "/";
    quit += k == '\r' ? "Enter" : k == '\x1b' ? "ESC" : std::string(1, k);
  }
  quit += "=Quit  ";
  std::string t;
  if (!Options.noDelete && !Options.noModify) t += "^U=Delete  ";
  t += quit;
  if (!Options.noModify) t += "F2=Edit  ";
  if (!Options.noAppend && !Options.noModify) t += "F3=Append  ";
  if (!Options.noPack && !Options.noModify) t += "F4=Pack  ";
  t += "F5=GoTo  ";
  if (Grid.hasIndex) t += "F6=Find  ";
  if (Options.command) t += "F7=Command  ";
  return t.substr(0, size_t(Geometry.width));
}

// Columns between the locked ones and FirstScrolled are scrolled away: with LockCount 1,
// FirstScrolled 4 and LastShown 6, columns 1, 4, 5 and 6 are on the screen.
bool ShownColumn(int c) {
  return (c >= 1 && c <= Grid.LockCount) || (c >= Grid.FirstScrolled && c <= Grid.LastShown);
}

} // namespace

void UseCallerColours() { screen::SetColors(Grid.fg, Grid.bg, Grid.enhFg, Grid.enhBg); }

int RowOffset() { return int(Grid.CurrentOrdinal - Grid.TopOrdinal); }

// The key is built from the current record's values, so it follows edits at once. It is empty when
// there is no key maker and cut at 100 characters.
std::string CurrentKey() {
  ndx::KeyMaker km = ndx::IndexKeyMaker(1);
  if (!km) return "";
  return km().substr(0, 100);
}

// Besides drawing, this works out LastShown, which DrawRow and DrawSeparators rely on. It
// therefore has to run before them whenever the scroll position, the locks or the widths change.
void DrawFrame() {
  if (!Options.noMenu) {
    screen::WriteAt(Geometry.keyHelpRow, Geometry.left, KeyHelpText());
    screen::ColorArea(Geometry.keyHelpRow, Geometry.left, Geometry.width, Colours.barFg,
                      Colours.barBg);
  }

  screen::WriteAt(Geometry.headingRow, Geometry.left,
                  std::string(size_t(Geometry.width), kHorizontal));
  Grid.LastShown = Grid.columnCount;
  bool stopped = false;
  for (int c = 1; c <= Grid.LockCount; ++c) {
    const BrowseColumn& col = Grid.columns[c];
    // A locked column must leave at least one cell free at its right, while a scrolled one may end
    // on the edge itself. With right at 79, a 10-wide column at 70 fits below but not here. If a
    // locked column does not fit, no scrolled column is drawn at all.
    if (col.left + col.width > Geometry.right) {
      Grid.LastShown = int16_t(c - 1);
      stopped = true;
      break;
    }
    screen::WriteAt(Geometry.headingRow, col.left, HeadingOf(c).substr(0, col.width));
  }
  if (!stopped) {
    const int offset = ScrollOffset();
    for (int c = Grid.FirstScrolled; c <= Grid.columnCount; ++c) {
      const BrowseColumn& col = Grid.columns[c];
      if (col.left - offset + col.width - 1 <= Geometry.right) {
        screen::WriteAt(Geometry.headingRow, col.left - offset, HeadingOf(c).substr(0, col.width));
      } else {
        Grid.LastShown = int16_t(c - 1);
        break;
      }
    }
  }
  // The cursor column is pulled back when it no longer fits, but never below 1, even if not one
  // column could be shown.
  if (Grid.CurrentColumn > Grid.LastShown)
    Grid.CurrentColumn = std::max<int16_t>(Grid.LastShown, 1);
  screen::ColorArea(Geometry.headingRow, Geometry.left, Geometry.width, Colours.barFg,
                    Colours.barBg);

  if (!Options.noStatus) {
    std::string s = "BROWSE ";
    s += kDouble;
    s += "< :>";
    s += kDouble;
    // The blanks are slots at fixed places: drive at 9, alias at 13, index name at 26, key length
    // at 42, key at 46 and record number at 60. WriteStatusTexts writes to those last three
    // columns directly, so a change of any width here must be made there too.
    s += screen::Spaces(12) + kDouble + screen::Spaces(12) + kDouble + "KL:   " + kDouble +
         screen::Spaces(9) + kDouble + "Rec:" + screen::Spaces(15) + kDouble;
    const std::string dir = platform::CurrentDir();
    if (!dir.empty()) s[9] = dir[0];
    const std::string alias = table::CurrentAlias().substr(0, 12);
    // The replacement is as long as the blanks it covers, so the later slots keep their places;
    // hence the cut to 12 characters.
    s.replace(13, alias.size(), alias);
    if (Grid.hasIndex) {
      // The file's own name: the start of a Linux path says nothing.
      std::string name = ndx::IndexFileName(1);
      name = name.substr(name.rfind('/') + 1).substr(0, 12);
      s.replace(26, name.size(), name);
    }
    screen::WriteAt(Geometry.statusRow, Geometry.left, s.substr(0, size_t(Geometry.width)));
    screen::ColorArea(Geometry.statusRow, Geometry.left, Geometry.width, Colours.barFg,
                      Colours.barBg);
    WriteStatusTexts();
  }
}

void WriteStatusTexts() {
  if (Options.noStatus) return;
  // WriteAt uses the colours in force, so the bar's are set for these writes and the caller's put
  // back at the end.
  screen::SetColors(Colours.barFg, Colours.barBg, Grid.enhFg, Grid.enhBg);
  std::string rec = std::to_string(table::RecNo()) + "/" + std::to_string(table::RecCount());
  // Padding to at least 13 cells wipes what a longer number left behind: "5/120" is followed by
  // eight spaces.
  screen::WriteAt(Geometry.statusRow, 60, Fit(rec.substr(0, 14), std::max<int>(13, rec.size())));
  screen::WriteAt(Geometry.statusRow, 76, table::Deleted() ? "Del" : "   ");
  if (Grid.hasIndex) {
    const std::string key = CurrentKey();
    char len[8];
    std::snprintf(len, sizeof len, "%3d", int(key.size()));
    screen::WriteAt(Geometry.statusRow, 42, len);
    screen::WriteAt(Geometry.statusRow, 46, Fit(key.substr(0, 9), 9));
  }
  UseCallerColours();
}

// Draws the current record on the row its ordinal gives and notes its number in RowRecords. A
// record outside the page is ignored, so the ordinals must be right before the call.
void DrawRow() {
  const int offset = RowOffset();
  if (offset < 0 || offset >= Geometry.dataRows) return;
  Grid.RowRecords[size_t(offset)] = table::RecNo();
  screen::CursorOff();
  const int row = Geometry.firstDataRow + offset;
  const bool deleted = table::Deleted();
  auto cell = [&](int c) {
    const BrowseColumn& col = Grid.columns[c];
    const int pos = ColumnPos(c);
    screen::WriteAt(row, pos, Fit(table::FieldText(col.field), col.width));
    // The text is padded to the column's full width, but only the field's own width is coloured:
    // under an 8-wide heading a 3-wide field writes 8 cells and colours 3.
    if (deleted) screen::ColorArea(row, pos, DisplayWidth(c), Colours.deletedFg, Colours.deletedBg);
  };
  // LastShown can be smaller than LockCount when the locked columns do not all fit, hence the
  // smaller of the two.
  for (int c = 1; c <= std::min<int>(Grid.LockCount, Grid.LastShown); ++c) cell(c);
  for (int c = Grid.FirstScrolled; c <= Grid.LastShown; ++c) cell(c);
}

// The line goes into the one free cell between neighbouring columns, so the last shown column gets
// none.
void DrawSeparators(int firstRow, int lastRow) {
  for (int c = 1; c <= Grid.LastShown; ++c) {
    if (!ShownColumn(c) || c == Grid.LastShown || c == Grid.columnCount) continue;
    const int col = ColumnPos(c) + Grid.columns[c].width;
    if (col > Geometry.right) continue;
    for (int r = firstRow; r <= lastRow; ++r) {
      // The background already on the screen is kept, so a separator blends into its row. The
      // attribute is read with 0-based positions and the cell written with 1-based ones.
      const uint8_t bg = (platform::AttrAt(col, r) >> 4) & 7;
      screen::WriteCells(r + 1, col + 1, std::string(1, kVertical),
                         screen::MakeAttr(kSeparatorFg, bg));
    }
  }
}

namespace {

// Runs work with the console window set to the data rows (so that clearing
// and scrolling stay inside them), then puts the window back.
template <class Work> void InDataArea(Work&& work) {
  int l, t, r, b;
  platform::GetConsoleWindow(l, t, r, b);
  // Window coordinates count from 1, hence the added ones; the work itself then addresses rows
  // relative to this window.
  platform::ConsoleWindow(1, Geometry.firstDataRow + 1, platform::kLeastColumns,
                          Geometry.lastDataRow + 1);
  work();
  platform::ConsoleWindow(l, t, r, b);
}

void ClearDataArea() {
  screen::CursorOff();
  InDataArea([] { platform::ClrScr(); });
  // An entry of 0 means a screen row without a record, so the list is emptied together with the
  // rows.
  Grid.RowRecords.fill(0);
}

// Rows from the current record down to the end of the table or the page.
void DrawRowsFromCurrent() {
  // Both the record and CurrentOrdinal run ahead here, ending past the last row drawn. Callers
  // have to put both back.
  while (!table::dEOF() && RowOffset() < Geometry.dataRows) {
    DrawRow();
    table::Skip(1);
    ++Grid.CurrentOrdinal;
  }
}

} // namespace

// Starts a page with the current record in the first row and leaves it current with both ordinals
// at 0; a caller wanting another row must move the record and CurrentOrdinal afterwards. The frame
// comes first because separators and rows need its LastShown.
void DrawPage() {
  ClearDataArea();
  if (Grid.frameMarked) {
    DrawFrame();
    Grid.frameMarked = false;
  }
  DrawSeparators(Geometry.firstDataRow, Geometry.lastDataRow);
  Grid.CurrentOrdinal = Grid.TopOrdinal = 0;
  const int32_t current = table::RecNo();
  DrawRowsFromCurrent();
  table::Go(current);
  Grid.CurrentOrdinal = Grid.TopOrdinal = 0;
  DrawRow();
}

// Unlike DrawPage this keeps the page's first record and the cursor's row, and it draws the frame
// every time. The first record must be read before ClearDataArea zeroes the list; if it was 0, the
// page starts at the current record.
void RedrawKeepingPage() {
  const int32_t top = Grid.RowRecords[0];
  ClearDataArea();
  DrawFrame();
  DrawSeparators(Geometry.firstDataRow, Geometry.lastDataRow);
  const int32_t current = table::RecNo();
  const int32_t currentOrdinal = Grid.CurrentOrdinal, topOrdinal = Grid.TopOrdinal;
  // Rows are drawn counting from 0, and the real ordinals are put back once the current record is
  // selected again.
  Grid.CurrentOrdinal = Grid.TopOrdinal = 0;
  table::Go(top != 0 ? top : current);
  DrawRowsFromCurrent();
  table::Go(current);
  Grid.CurrentOrdinal = currentOrdinal;
  Grid.TopOrdinal = topOrdinal;
}

// Called with the record and CurrentOrdinal already moved. One row past the bottom is scrolled;
// anything further redraws the page with the current record on top. With 21 rows and TopOrdinal 0,
// ordinal 21 scrolls, makes TopOrdinal 1 and draws on row 20.
void ScrollAfterDown() {
  if (RowOffset() < Geometry.dataRows) return;
  if (RowOffset() == Geometry.dataRows) {
    InDataArea([] {
      // A line feed on the window's last line moves its contents up by one, and the window keeps
      // the frame out of it.
      platform::GotoXY(platform::kLeastColumns, Geometry.dataRows);
      platform::ConsoleWrite("\n");
    });
    // The record numbers move up with the rows they describe, and the last entry is cleared until
    // DrawRow fills it.
    std::move(Grid.RowRecords.begin() + 1, Grid.RowRecords.begin() + Geometry.dataRows,
              Grid.RowRecords.begin());
    Grid.RowRecords[size_t(Geometry.dataRows - 1)] = 0;
    DrawSeparators(Geometry.lastDataRow, Geometry.lastDataRow);
    Grid.TopOrdinal = Grid.CurrentOrdinal - Geometry.dataRows + 1;
    DrawRow();
  } else {
    Grid.TopOrdinal = Grid.CurrentOrdinal - Geometry.dataRows + 1;
    DrawPage();
  }
}

// The mirror of ScrollAfterDown: one row above the top inserts a line there, and a longer jump
// redraws the page.
void ScrollAfterUp() {
  if (Grid.CurrentOrdinal >= Grid.TopOrdinal) return;
  if (Grid.TopOrdinal - Grid.CurrentOrdinal == 1) {
    InDataArea([] {
      platform::GotoXY(1, 1);
      platform::InsLine();
    });
    // Copied from the end backwards, since the target overlaps the source one place further on.
    std::move_backward(Grid.RowRecords.begin(), Grid.RowRecords.begin() + Geometry.dataRows - 1,
                       Grid.RowRecords.begin() + Geometry.dataRows);
    Grid.RowRecords[0] = 0;
    DrawSeparators(Geometry.firstDataRow, Geometry.firstDataRow);
    Grid.TopOrdinal = Grid.CurrentOrdinal;
    DrawRow();
  } else {
    Grid.TopOrdinal = Grid.CurrentOrdinal;
    DrawPage();
  }
}

namespace {
bool FrozenOut() {
  return Options.freezeField != 0 && Grid.columns[Grid.CurrentColumn].field != Options.freezeField;
}
} // namespace

// Colours the current cell and notes what was there for HideCursorCell. The two work as a pair:
// hiding must happen before the record, row or column changes, or another cell would be repainted.
void ShowCursorCell() {
  const int row = Geometry.firstDataRow + RowOffset();
  const int col = ColumnPos(Grid.CurrentColumn);
  platform::SetCursorPos(col, row);
  screen::CursorOn();
  // Read before the cell is recoloured; afterwards it would give the cursor's own colours.
  Grid.restoreAttr = platform::AttrAt(col, row);
  if (FrozenOut()) return;
  if (table::Deleted())
    screen::ColorArea(row, col, DisplayWidth(Grid.CurrentColumn), Colours.deletedCursorFg,
                      Colours.deletedCursorBg);
  else
    screen::ColorArea(row, col, DisplayWidth(Grid.CurrentColumn), Grid.enhFg, Grid.enhBg);
}

// A cell outside the frozen field was never coloured, so there is nothing to undo. For a record
// not marked deleted the saved attribute is split in two: 0x17 gives foreground 7 and background
// 1.
void HideCursorCell() {
  if (FrozenOut()) return;
  const int row = Geometry.firstDataRow + RowOffset();
  const int col = ColumnPos(Grid.CurrentColumn);
  if (table::Deleted())
    screen::ColorArea(row, col, DisplayWidth(Grid.CurrentColumn), Colours.deletedFg,
                      Colours.deletedBg);
  else
    screen::ColorArea(row, col, DisplayWidth(Grid.CurrentColumn), Grid.restoreAttr & 0x0F,
                      (Grid.restoreAttr >> 4) & 0x0F);
}

} // namespace browse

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

std::string Fit(const std::string& s, int width) {
  if (int(s.size()) >= width) return s.substr(0, size_t(std::max(width, 0)));
  return s + std::string(size_t(width - int(s.size())), ' ');
}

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
  if (!Opt.noDelete && !Opt.noModify) t += "^U=Delete  ";
  t += quit;
  if (!Opt.noModify) t += "F2=Edit  ";
  if (!Opt.noAppend && !Opt.noModify) t += "F3=Append  ";
  if (!Opt.noPack && !Opt.noModify) t += "F4=Pack  ";
  t += "F5=GoTo  ";
  if (G.hasIndex) t += "F6=Find  ";
  if (Opt.command) t += "F7=Command  ";
  return t.substr(0, size_t(Geo.width));
}

bool ShownColumn(int c) {
  return (c >= 1 && c <= G.LockCount) || (c >= G.FirstScrolled && c <= G.LastShown);
}

} // namespace

void UseCallerColours() { screen::SetColors(G.fg, G.bg, G.enhFg, G.enhBg); }

int RowOffset() { return int(G.CurrentOrdinal - G.TopOrdinal); }

std::string CurrentKey() {
  ndx::KeyMaker km = ndx::IndexKeyMaker(1);
  if (!km) return "";
  return km().substr(0, 100);
}

void DrawFrame() {
  if (!Opt.noMenu) {
    screen::WriteAt(Geo.keyHelpRow, Geo.left, KeyHelpText());
    screen::ColorArea(Geo.keyHelpRow, Geo.left, Geo.width, Col.barFg, Col.barBg);
  }

  screen::WriteAt(Geo.headingRow, Geo.left, std::string(size_t(Geo.width), kHorizontal));
  G.LastShown = G.columnCount;
  bool stopped = false;
  for (int c = 1; c <= G.LockCount; ++c) {
    const BrowseColumn& col = G.columns[c];
    if (col.left + col.width > Geo.right) {
      G.LastShown = int16_t(c - 1);
      stopped = true;
      break;
    }
    screen::WriteAt(Geo.headingRow, col.left, HeadingOf(c).substr(0, col.width));
  }
  if (!stopped) {
    const int offset = ScrollOffset();
    for (int c = G.FirstScrolled; c <= G.columnCount; ++c) {
      const BrowseColumn& col = G.columns[c];
      if (col.left - offset + col.width - 1 <= Geo.right) {
        screen::WriteAt(Geo.headingRow, col.left - offset, HeadingOf(c).substr(0, col.width));
      } else {
        G.LastShown = int16_t(c - 1);
        break;
      }
    }
  }
  if (G.CurrentColumn > G.LastShown) G.CurrentColumn = std::max<int16_t>(G.LastShown, 1);
  screen::ColorArea(Geo.headingRow, Geo.left, Geo.width, Col.barFg, Col.barBg);

  if (!Opt.noStatus) {
    std::string s = "BROWSE ";
    s += kDouble;
    s += "< :>";
    s += kDouble;
    s += screen::Spaces(12) + kDouble + screen::Spaces(12) + kDouble + "KL:   " + kDouble +
         screen::Spaces(9) + kDouble + "Rec:" + screen::Spaces(15) + kDouble;
    const std::string dir = platform::CurrentDir();
    if (!dir.empty()) s[9] = dir[0];
    const std::string alias = table::CurrentAlias().substr(0, 12);
    s.replace(13, alias.size(), alias);
    if (G.hasIndex) {
      // The file's own name: the start of a Linux path says nothing.
      std::string name = ndx::IndexFileName(1);
      name = name.substr(name.rfind('/') + 1).substr(0, 12);
      s.replace(26, name.size(), name);
    }
    screen::WriteAt(Geo.statusRow, Geo.left, s.substr(0, size_t(Geo.width)));
    screen::ColorArea(Geo.statusRow, Geo.left, Geo.width, Col.barFg, Col.barBg);
    WriteStatusTexts();
  }
}

void WriteStatusTexts() {
  if (Opt.noStatus) return;
  screen::SetColors(Col.barFg, Col.barBg, G.enhFg, G.enhBg);
  std::string rec = std::to_string(table::RecNo()) + "/" + std::to_string(table::RecCount());
  screen::WriteAt(Geo.statusRow, 60, Fit(rec.substr(0, 14), std::max<int>(13, rec.size())));
  screen::WriteAt(Geo.statusRow, 76, table::Deleted() ? "Del" : "   ");
  if (G.hasIndex) {
    const std::string key = CurrentKey();
    char len[8];
    std::snprintf(len, sizeof len, "%3d", int(key.size()));
    screen::WriteAt(Geo.statusRow, 42, len);
    screen::WriteAt(Geo.statusRow, 46, Fit(key.substr(0, 9), 9));
  }
  UseCallerColours();
}

void DrawRow() {
  const int offset = RowOffset();
  if (offset < 0 || offset >= Geo.dataRows) return;
  G.RowRecords[size_t(offset)] = table::RecNo();
  screen::CursorOff();
  const int row = Geo.firstDataRow + offset;
  const bool deleted = table::Deleted();
  auto cell = [&](int c) {
    const BrowseColumn& col = G.columns[c];
    const int pos = ColumnPos(c);
    screen::WriteAt(row, pos, Fit(table::FieldText(col.field), col.width));
    if (deleted) screen::ColorArea(row, pos, DisplayWidth(c), Col.deletedFg, Col.deletedBg);
  };
  for (int c = 1; c <= std::min<int>(G.LockCount, G.LastShown); ++c) cell(c);
  for (int c = G.FirstScrolled; c <= G.LastShown; ++c) cell(c);
}

void DrawSeparators(int firstRow, int lastRow) {
  for (int c = 1; c <= G.LastShown; ++c) {
    if (!ShownColumn(c) || c == G.LastShown || c == G.columnCount) continue;
    const int col = ColumnPos(c) + G.columns[c].width;
    if (col > Geo.right) continue;
    for (int r = firstRow; r <= lastRow; ++r) {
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
  platform::ConsoleWindow(1, Geo.firstDataRow + 1, platform::kColumns, Geo.lastDataRow + 1);
  work();
  platform::ConsoleWindow(l, t, r, b);
}

void ClearDataArea() {
  screen::CursorOff();
  InDataArea([] { platform::ClrScr(); });
  G.RowRecords.fill(0);
}

// Rows from the current record down to the end of the table or the page.
void DrawRowsFromCurrent() {
  while (!table::dEOF() && RowOffset() < Geo.dataRows) {
    DrawRow();
    table::Skip(1);
    ++G.CurrentOrdinal;
  }
}

} // namespace

void DrawPage() {
  ClearDataArea();
  if (G.frameMarked) {
    DrawFrame();
    G.frameMarked = false;
  }
  DrawSeparators(Geo.firstDataRow, Geo.lastDataRow);
  G.CurrentOrdinal = G.TopOrdinal = 0;
  const int32_t current = table::RecNo();
  DrawRowsFromCurrent();
  table::Go(current);
  G.CurrentOrdinal = G.TopOrdinal = 0;
  DrawRow();
}

void RedrawKeepingPage() {
  const int32_t top = G.RowRecords[0];
  ClearDataArea();
  DrawFrame();
  DrawSeparators(Geo.firstDataRow, Geo.lastDataRow);
  const int32_t current = table::RecNo();
  const int32_t currentOrdinal = G.CurrentOrdinal, topOrdinal = G.TopOrdinal;
  G.CurrentOrdinal = G.TopOrdinal = 0;
  table::Go(top != 0 ? top : current);
  DrawRowsFromCurrent();
  table::Go(current);
  G.CurrentOrdinal = currentOrdinal;
  G.TopOrdinal = topOrdinal;
}

void ScrollAfterDown() {
  if (RowOffset() < Geo.dataRows) return;
  if (RowOffset() == Geo.dataRows) {
    InDataArea([] {
      platform::GotoXY(platform::kColumns, Geo.dataRows);
      platform::ConsoleWrite("\n");
    });
    std::move(G.RowRecords.begin() + 1, G.RowRecords.begin() + Geo.dataRows, G.RowRecords.begin());
    G.RowRecords[size_t(Geo.dataRows - 1)] = 0;
    DrawSeparators(Geo.lastDataRow, Geo.lastDataRow);
    G.TopOrdinal = G.CurrentOrdinal - Geo.dataRows + 1;
    DrawRow();
  } else {
    G.TopOrdinal = G.CurrentOrdinal - Geo.dataRows + 1;
    DrawPage();
  }
}

void ScrollAfterUp() {
  if (G.CurrentOrdinal >= G.TopOrdinal) return;
  if (G.TopOrdinal - G.CurrentOrdinal == 1) {
    InDataArea([] {
      platform::GotoXY(1, 1);
      platform::InsLine();
    });
    std::move_backward(G.RowRecords.begin(), G.RowRecords.begin() + Geo.dataRows - 1,
                       G.RowRecords.begin() + Geo.dataRows);
    G.RowRecords[0] = 0;
    DrawSeparators(Geo.firstDataRow, Geo.firstDataRow);
    G.TopOrdinal = G.CurrentOrdinal;
    DrawRow();
  } else {
    G.TopOrdinal = G.CurrentOrdinal;
    DrawPage();
  }
}

namespace {
bool FrozenOut() {
  return Opt.freezeField != 0 && G.columns[G.CurrentColumn].field != Opt.freezeField;
}
} // namespace

void ShowCursorCell() {
  const int row = Geo.firstDataRow + RowOffset();
  const int col = ColumnPos(G.CurrentColumn);
  platform::SetCursorPos(col, row);
  screen::CursorOn();
  G.restoreAttr = platform::AttrAt(col, row);
  if (FrozenOut()) return;
  if (table::Deleted())
    screen::ColorArea(row, col, DisplayWidth(G.CurrentColumn), Col.deletedCursorFg,
                      Col.deletedCursorBg);
  else
    screen::ColorArea(row, col, DisplayWidth(G.CurrentColumn), G.enhFg, G.enhBg);
}

void HideCursorCell() {
  if (FrozenOut()) return;
  const int row = Geo.firstDataRow + RowOffset();
  const int col = ColumnPos(G.CurrentColumn);
  if (table::Deleted())
    screen::ColorArea(row, col, DisplayWidth(G.CurrentColumn), Col.deletedFg, Col.deletedBg);
  else
    screen::ColorArea(row, col, DisplayWidth(G.CurrentColumn), G.restoreAttr & 0x0F,
                      (G.restoreAttr >> 4) & 0x0F);
}

} // namespace browse

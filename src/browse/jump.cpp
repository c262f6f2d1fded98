// Commands that move to another record by what the operator types: go to a
// record number, find by key, search for a text.
#include "browse/internal.h"
#include "forms/forms.h"
#include "index/index.h"
#include "screen/draw.h"
#include "screen/strings.h"
#include "screen/windows.h"
#include "table/navigate.h"
#include "table/pack.h"

namespace browse {

// The form starts with the current number, so accepting it unchanged stays on the record. The
// target becomes the first row of a new page.
void GoToRecord() {
  int32_t rec = table::RecNo();
  OpenMessageRow();
  forms::SayGet(Geometry.messageRow, Geometry.left,
                std::string("Go to record ").substr(0, size_t(Geometry.width - 6)),
                forms::LongIntVar{&rec}, 6);
  forms::SetGetRange("1", std::to_string(table::RecCount()));
  forms::ReadGets();
  table::Go(rec);
  DrawPage();
  CloseMessageRow();
}

// Expects the message row to be open already and leaves closing it to the caller. The record
// current before the attempt is selected again, so the page on the screen still matches.
static void ReportNotFound(const std::string& text, int32_t back) {
  screen::WriteAt(Geometry.messageRow, Geometry.left, screen::Spaces(Geometry.width));
  screen::WriteAt(Geometry.messageRow, Geometry.left,
                  (text + " NOT found. Press any key...").substr(0, size_t(Geometry.width)));
  screen::PauseKey("");
  table::Go(back);
}

// The current record's key is offered as a start, cut to 70 characters. Trailing spaces are
// trimmed before FIND, and a hit becomes the first row of a new page.
void FindByKey() {
  if (!Grid.hasIndex) {
    NotPermitted("No Open Index. Finding records");
    return;
  }
  const int32_t back = table::RecNo();
  std::string key = CurrentKey().substr(0, 70);
  OpenMessageRow();
  forms::SayGet(Geometry.messageRow, Geometry.left, "Find: ", forms::StringVar{&key, 70},
                int(key.size()));
  forms::SetGetClearFirst();
  forms::ReadGets();
  const std::string text = screen::TrimRight(key);
  ndx::FIND(text);
  if (ndx::Found)
    DrawPage();
  else
    ReportNotFound(text, back);
  CloseMessageRow();
}

void SearchText() {
  const int32_t back = table::RecNo();
  // The prompt takes 12 cells, so 60 more need 72. At width 80 the field gets 60; at width 60 it
  // gets 47, which leaves one cell free at the right.
  const int width = Geometry.width - 1 < 72 ? Geometry.width - 13 : 60;
  std::string text;
  OpenMessageRow();
  forms::SayGet(Geometry.messageRow, Geometry.left, "Search for: ", forms::StringVar{&text, 100},
                width);
  forms::ReadGets();
  // the field's padding is not part of the text looked for
  text = screen::TrimRight(text.substr(0, 100));
  if (text.empty()) {
    CloseMessageRow();
    return;
  }
  screen::WriteAt(Geometry.messageRow, Geometry.left, screen::Spaces(Geometry.width));
  screen::WriteAt(Geometry.messageRow, Geometry.left,
                  ("Searching for " + text + "...").substr(0, size_t(Geometry.width - 1)));
  int column = 0;
  // A hit in a field that has no column on the grid could not be shown, so the search is called
  // again until a hit has a column or field comes back as 0.
  for (;;) {
    uint8_t field = 0;
    table::Search(text, field, false);
    if (field == 0) break;
    for (int c = 1; c <= Grid.columnCount && column == 0; ++c)
      if (Grid.columns[c].field == field) column = c;
    if (column != 0) break;
  }
  if (column == 0) {
    ReportNotFound(text, back);
  } else {
    // A locked column is on the screen already: the scrolled part stays.
    if (column > Grid.LockCount) Grid.FirstScrolled = int16_t(column);
    Grid.CurrentColumn = int16_t(column);
    // The found record becomes the first row: RedrawKeepingPage reads it from RowRecords[0] and,
    // with both ordinals at 0, the cursor lands there. It also draws the frame anew, which a
    // changed FirstScrolled needs.
    Grid.CurrentOrdinal = Grid.TopOrdinal = 0;
    Grid.RowRecords[0] = table::RecNo();
    RedrawKeepingPage();
  }
  CloseMessageRow();
}

} // namespace browse

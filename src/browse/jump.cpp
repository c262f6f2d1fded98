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

void GoToRecord() {
  int32_t rec = table::RecNo();
  OpenMessageRow();
  forms::SayGet(Geo.messageRow, Geo.left,
                std::string("Go to record ").substr(0, size_t(Geo.width - 6)),
                forms::LongIntVar{&rec}, 6);
  forms::SetGetRange("1", std::to_string(table::RecCount()));
  forms::ReadGets();
  table::Go(rec);
  DrawPage();
  CloseMessageRow();
}

static void ReportNotFound(const std::string& text, int32_t back) {
  screen::WriteAt(Geo.messageRow, Geo.left, screen::Spaces(Geo.width));
  screen::WriteAt(Geo.messageRow, Geo.left,
                  (text + " NOT found. Press any key...").substr(0, size_t(Geo.width)));
  screen::PauseKey("");
  table::Go(back);
}

void FindByKey() {
  if (!G.hasIndex) {
    NotPermitted("No Open Index. Finding records");
    return;
  }
  const int32_t back = table::RecNo();
  std::string key = CurrentKey().substr(0, 70);
  OpenMessageRow();
  forms::SayGet(Geo.messageRow, Geo.left, "Find: ", forms::StringVar{&key, 70}, int(key.size()));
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
  const int width = Geo.width - 1 < 72 ? Geo.width - 13 : 60;
  std::string text;
  OpenMessageRow();
  forms::SayGet(Geo.messageRow, Geo.left, "Search for: ", forms::StringVar{&text, 100}, width);
  forms::ReadGets();
  // the field's padding is not part of the text looked for
  text = screen::TrimRight(text.substr(0, 100));
  if (text.empty()) {
    CloseMessageRow();
    return;
  }
  screen::WriteAt(Geo.messageRow, Geo.left, screen::Spaces(Geo.width));
  screen::WriteAt(Geo.messageRow, Geo.left,
                  ("Searching for " + text + "...").substr(0, size_t(Geo.width - 1)));
  int column = 0;
  for (;;) {
    uint8_t field = 0;
    table::Search(text, field, false);
    if (field == 0) break;
    for (int c = 1; c <= G.columnCount && column == 0; ++c)
      if (G.columns[c].field == field) column = c;
    if (column != 0) break;
  }
  if (column == 0) {
    ReportNotFound(text, back);
  } else {
    // A locked column is on the screen already: the scrolled part stays.
    if (column > G.LockCount) G.FirstScrolled = int16_t(column);
    G.CurrentColumn = int16_t(column);
    G.CurrentOrdinal = G.TopOrdinal = 0;
    G.RowRecords[0] = table::RecNo();
    RedrawKeepingPage();
  }
  CloseMessageRow();
}

} // namespace browse

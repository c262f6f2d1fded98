// The commands on the current record: edit a cell, append, delete or
// recall, pack; the message row they ask and report on.
#include <cstring>

#include "browse/internal.h"
#include "errors/errors.h"
#include "forms/forms.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/keyboard.h"
#include "screen/colors.h"
#include "screen/draw.h"
#include "screen/numbers.h"
#include "screen/strings.h"
#include "screen/windows.h"
#include "table/fields.h"
#include "table/navigate.h"
#include "table/pack.h"
#include "table/record_buffer.h"
#include "table/slots.h"

namespace browse {

// The window call counts rows from 1 and WriteAt from 0, so message row 24 is window row 25. Each
// call needs a matching CloseMessageRow, which pops the window pushed here.
void OpenMessageRow() {
  screen::PushWindow(1, Geometry.messageRow + 1, 80, Geometry.messageRow + 1);
  screen::WriteAt(Geometry.messageRow, Geometry.left, screen::Spaces(Geometry.width));
}

void CloseMessageRow() { screen::PopWindow(); }

void DiscardKeys() {
  while (errors::KeyWaiting()) errors::WaitKey();
}

// Keys typed ahead go first, otherwise one of them would dismiss the message before it could be
// read. With noPrompt the keys are still dropped but nothing is shown.
void NotPermitted(const std::string& title) {
  DiscardKeys();
  if (Options.noPrompt) return;
  OpenMessageRow();
  screen::WriteAt(Geometry.messageRow, Geometry.left,
                  (title + " not permitted. Press any key...").substr(0, size_t(Geometry.width)));
  screen::ColorArea(Geometry.messageRow, Geometry.left, Geometry.width, 14, 0);
  screen::PauseKey("");
  CloseMessageRow();
}

namespace {

// Text into a counted-string entry of the record buffer (C and D fields).
void StoreText(uint8_t field, const std::string& text) {
  auto* e = static_cast<uint8_t*>(table::FieldAddress(field));
  // One byte of the entry holds the length, so an entry of 11 bytes takes at most 10 characters
  // and longer text is cut.
  const size_t capacity = table::EntrySize(table::FieldType(field), table::FieldLen(field), 0) - 1u;
  const size_t n = std::min(text.size(), capacity);
  e[0] = uint8_t(n);
  std::memcpy(e + 1, text.data(), n);
}

// Whether the current record has a different predecessor in key order than
// `before` (0: it had none). Leaves the record current.
bool MovedInKeyOrder(int32_t before) {
  const int32_t current = table::RecNo();
  table::Skip(-1);
  bool moved;
  // A step back that lands on a record is undone by one step forward. At the beginning of the
  // table there was no step to undo, so the record is selected again by number. With `before` 7,
  // finding 12 in front means moved; with `before` 0, finding nothing in front means not moved.
  if (!table::dBOF()) {
    moved = table::RecNo() != before;
    table::Skip(1);
  } else {
    moved = before != 0;
    table::Go(current);
  }
  return moved;
}

} // namespace

// The cell is edited through a form field of its type, stored in the record buffer and written
// with Replace. If the key changed and the record now has another predecessor, the page is rebuilt
// around it. The key that ended the form then decides where the cursor goes.
void Edit(bool withF2) {
  if (Options.noModify) {
    NotPermitted("Editing Records");
    return;
  }
  const BrowseColumn& col = Grid.columns[Grid.CurrentColumn];
  if (!col.editable) {
    NotPermitted("Editing this field");
    return;
  }
  // In a browse frozen to one field the other columns ignore the edit silently, dropping the typed
  // keys without a message.
  if (Options.freezeField != 0 && col.field != Options.freezeField) {
    DiscardKeys();
    return;
  }
  const uint8_t field = col.field;

  std::string oldKey;
  int32_t anchor = Grid.RowRecords[0], predecessor = 0;
  const int32_t edited = table::RecNo();
  // The old key and the neighbour in key order have to be noted before the edit, because after
  // Replace the record may already stand elsewhere in the index.
  if (Grid.hasIndex) {
    oldKey = CurrentKey();
    // The page is anchored on its first record, but if that is the one being edited it may move
    // away, so the second row's record takes over when there is one.
    if (edited == anchor && Grid.RowRecords[1] != 0) anchor = Grid.RowRecords[1];
    table::Skip(-1);
    if (!table::dBOF()) {
      predecessor = table::RecNo();
      table::Skip(1);
    } else {
      table::Go(edited);
    }
  }

  const std::string text = table::FieldText(field);
  const int row = Geometry.firstDataRow + RowOffset();
  const int pos = ColumnPos(Grid.CurrentColumn);
  const int width = DisplayWidth(Grid.CurrentColumn);
  const char type = table::FieldType(field);
  const uint8_t decimals = table::FieldDec(field);

  // The value is prepared in every form a field type may need; the form below edits just the one
  // that matches, and only that one is stored.
  std::string str = text;
  uint8_t logical = text.size() == 1 && text[0] == forms::LogicalLetter(true);
  int32_t whole = screen::StrToLong(text);
  screen::Real48 real = screen::StrToReal(text);
  bool stored = true;
  switch (type) {
  case 'C':
    forms::SayGet(row, pos, "", forms::StringVar{&str, table::FieldLen(field)}, width);
    break;
  case 'D':
    forms::SayGet(row, pos, "", forms::DateVar{&str, 10}, width);
    break;
  case 'L':
    forms::SayGet(row, pos, "", forms::LogicalVar{&logical}, 1);
    break;
  case 'N':
    if (decimals == 0)
      forms::SayGet(row, pos, "", forms::LongIntVar{&whole}, width);
    else
      forms::SayGet(row, pos, "", forms::RealVar{&real}, width, decimals);
    break;
  case 'M':
  default:
    break;
  }
  // The memo editor works on the block number held in the record, and the number it leaves is put
  // back for Replace to write. Without an editor nothing is stored, and the last key is set to 0,
  // which further down counts as Enter.
  if (type == 'M') {
    if (forms::MemoEditor) {
      auto* e = static_cast<table::Integer*>(table::FieldAddress(field));
      int32_t block = e->get();
      forms::MemoEditor(block, "");
      e->set(block);
    } else {
      screen::WriteAt(row, pos, text.substr(0, size_t(width)));
      DiscardKeys();
      forms::SGLastKey = 0;
      stored = false;
    }
  } else {
    if (withF2) forms::PICTURE("@E");
    forms::ReadGets();
  }

  // When the form hands back less text than the field held, the old tail is kept: "ABCDEF" edited
  // to "XY" is stored as "XYCDEF".
  if (type == 'C' && str.size() < text.size()) str += text.substr(str.size());
  if (table::Deleted()) screen::ColorArea(row, pos, width, Colours.deletedFg, Colours.deletedBg);

  if (stored) {
    switch (type) {
    case 'C':
    case 'D':
      StoreText(field, str);
      break;
    case 'L':
      static_cast<table::Logical*>(table::FieldAddress(field))->set(logical != 0);
      break;
    case 'N':
      if (decimals == 0)
        static_cast<table::Integer*>(table::FieldAddress(field))->set(whole);
      else
        std::memcpy(table::FieldAddress(field), real.b, 6);
      break;
    default:
      break;
    }
    table::Replace();
  }
  // The cell shows the stored value in the grid's own form.
  DrawRow();

  // A changed key alone is not enough to redraw: if the same record still comes before this one,
  // its place in the order is unchanged and the page stands.
  if (Grid.hasIndex && CurrentKey() != oldKey && MovedInKeyOrder(predecessor)) {
    if (!Options.noFollow) {
      // The record should stay on its screen row, so the new page starts up to n records before
      // it. On row 5 with only 2 records ahead in the new order, steps ends at 2 and the record
      // lands on row 2.
      const int n = RowOffset();
      int steps = 0;
      for (int i = 0; i < n; ++i) {
        const int32_t at = table::RecNo();
        table::Skip(-1);
        // An unchanged record number after stepping back means the beginning of the table was
        // reached.
        if (table::RecNo() == at) break;
        ++steps;
      }
      DrawPage();
      // DrawPage leaves the page's first record current with both ordinals at 0, so the edited
      // record is selected again and the ordinal moved down by the rows between.
      table::Go(edited);
      Grid.CurrentOrdinal += steps;
    } else {
      // With noFollow the page stays where it was in the table. The anchor becomes its first row
      // and the current record, and the edited record may drop out of view.
      table::Go(anchor);
      DrawPage();
    }
  }

  uint8_t key = forms::SGLastKey;
  // Keys other than the four moves count as Enter, and Enter is then translated by EnterMove: 'R'
  // gives 4 (next column), 'D' gives 24 (next row) and other values leave the cursor on the cell.
  if (key != 4 && key != 5 && key != 13 && key != 19 && key != 24) key = 13;
  if (key == 13) key = EnterMove.value == 'R' ? 4 : EnterMove.value == 'D' ? 24 : 0;
  switch (key) {
  case 5:
    WriteStatusTexts();
    RowUp();
    break;
  case 24:
    WriteStatusTexts();
    RowDown();
    break;
  case 19:
    ColumnLeft();
    break;
  case 4:
    ColumnRight();
    break;
  default:
    break;
  }
}

// Appending goes straight on into Edit on the first column, which is why noModify forbids it as
// well as noAppend.
void AppendRecord() {
  if (Options.noAppend || Options.noModify) {
    NotPermitted("Appending Records");
    return;
  }
  uint8_t answer = 0;
  if (!Options.noPrompt) {
    screen::SetColors(14, 0, 0, 7);
    OpenMessageRow();
    forms::SayGet(Geometry.messageRow, Geometry.left,
                  std::string("Proceed to append record? ").substr(0, size_t(Geometry.width - 1)),
                  forms::LogicalVar{&answer}, 1);
    forms::ReadGets();
    CloseMessageRow();
    UseCallerColours();
  } else {
    answer = 1;
  }
  if (!answer) return;
  table::ClearRecord();
  table::Append();
  Grid.FirstScrolled = int16_t(Grid.LockCount + 1);
  Grid.CurrentColumn = 1;
  // The return to the first scrolled column may change which headings show, so DrawPage is told to
  // redraw the frame too.
  Grid.frameMarked = true;
  // Without an index the new record is the last one. With 21 data rows the skip is -20, so the
  // page ends on the new record. The loop then runs off the end, counting 21 steps, and one step
  // back leaves ordinal 20, the bottom row. With an index the new record is simply drawn as the
  // first row.
  if (!Grid.hasIndex) {
    table::Skip(1 - Geometry.dataRows);
    DrawPage();
    while (!table::dEOF()) {
      table::Skip(1);
      ++Grid.CurrentOrdinal;
    }
    table::Skip(-1);
    --Grid.CurrentOrdinal;
  } else {
    DrawPage();
  }
  // The operator's EnterMove is saved only on the first append of a run. A second append would
  // otherwise save the temporary 'R' in its place. During the override Enter goes from column to
  // column.
  if (!EnterMove.overridden) {
    EnterMove.saved = EnterMove.value;
    EnterMove.overridden = true;
  }
  EnterMove.value = 'R';
  Edit(false);
}

void DeleteOrRecall() {
  const bool marked = table::Deleted();
  if (Options.noDelete || Options.noModify) {
    NotPermitted(marked ? "Recalling Records" : "Deleting Records");
    return;
  }
  if (marked)
    table::RecallRec();
  else
    table::DeleteRec();
  // The mark shows in both the row's colours and the status line, so both are written again.
  DrawRow();
  WriteStatusTexts();
}

// With noPrompt the pack runs unasked. Otherwise the answer starts as no, so only an explicit yes
// packs. Either way, unless the table was emptied, the browse goes on from the first record with a
// fresh page.
void PackTable() {
  if (Options.noPack || Options.noModify) {
    NotPermitted("Packing");
    return;
  }
  uint8_t answer = 1;
  if (!Options.noPrompt) {
    answer = 0;
    screen::SetColors(14, 0, 0, 7);
    OpenMessageRow();
    forms::SayGet(Geometry.messageRow, Geometry.left,
                  std::string("Confirm remove all records marked for deletion? (Pack) ")
                      .substr(0, size_t(Geometry.width - 1)),
                  forms::LogicalVar{&answer}, 1);
    forms::ReadGets();
    UseCallerColours();
    CloseMessageRow();
  }
  if (answer) {
    OpenMessageRow();
    screen::WriteAt(Geometry.messageRow, Geometry.left,
                    std::string("Packing...").substr(0, size_t(Geometry.width)));
    // Shown now, not at the next key wait: the pack may take a while.
    platform::FlushScreen();
    // Static storage lets the progress callback reach the time without capturing it.
    static uint64_t shownMs;
    shownMs = platform::MonotonicMs();
    table::Settings.Progress = [](int32_t done, int32_t all) {
      // Progress is rewritten at most every 100 ms, counted from just before the pack, so a pack
      // that finishes sooner never shows numbers.
      if (platform::MonotonicMs() - shownMs < 100) return;
      shownMs = platform::MonotonicMs();
      std::string text = "Packing... " + std::to_string(done) + " of " + std::to_string(all);
      screen::WriteAt(Geometry.messageRow, Geometry.left, text.substr(0, size_t(Geometry.width)));
      platform::FlushScreen();
    };
    table::Pack();
    // The callback writes to the message row, so it is taken away before that row is closed.
    table::Settings.Progress = nullptr;
    CloseMessageRow();
    // Thrown only after the message window is popped and the callback removed, so the unwinding
    // leaves neither behind. It also skips GoTop and DrawPage, which would have no record to show.
    if (table::RecCount() == 0) throw PackEmptied{};
  }
  UseCallerColours();
  table::GoTop();
  DrawPage();
}

} // namespace browse

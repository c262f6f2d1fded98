// The main loop: one key at a time, looked at before it is taken so that a
// typed character stays for the field editor; the navigation commands.
#include <algorithm>

#include "browse/internal.h"
#include "errors/errors.h"
#include "platform/display.h"
#include "platform/keyboard.h"
#include "table/fields.h"
#include "table/navigate.h"

namespace browse {

// Turns keys into moves over the table's records and the grid's columns, looping until an exit key
// or the shared Grid.quit flag ends it. ReadKeyCommand reduces a key to a character or a command
// code, MainLoop hands codes to Carry, and Carry calls the matching command. Row and page moves
// shift the table's record pointer first and redraw only once the move is known to have succeeded.
// Column moves change Grid.CurrentColumn and Grid.FirstScrolled, then redraw with the page kept.
void EndEnterMoveOverride() {
  if (!EnterMove.overridden) return;
  EnterMove.value = EnterMove.saved;
  EnterMove.overridden = false;
}

void RowUp() {
  table::Skip(-1);
  if (table::dBOF()) return;
  --Grid.CurrentOrdinal;
  EndEnterMoveOverride();
  ScrollAfterUp();
}

void RowDown() {
  table::Skip(1);
  if (!table::dEOF()) {
    ++Grid.CurrentOrdinal;
    ScrollAfterDown();
    EndEnterMoveOverride();
  } else {
    // The skip ran past the last record, so step back onto it; the row ordinal was not touched.
    table::Skip(-1);
  }
}

void PageUp() {
  const int32_t before = table::RecNo();
  // With 20 data rows and a row offset of 5 this goes back 24 records; PageDown goes forward 14
  // from the same place.
  table::Skip(-(RowOffset() + Geometry.dataRows - 1));
  if (table::RecNo() == before) return;
  DrawPage();
  EndEnterMoveOverride();
}

void PageDown() {
  const int32_t before = table::RecNo();
  table::Skip(Geometry.dataRows - RowOffset() - 1);
  if (table::dEOF()) {
    // Running off the end cancels the whole move, so the record pointer must return to where it
    // was.
    table::Go(before);
    return;
  }
  DrawPage();
  EndEnterMoveOverride();
}

void FirstRecord() {
  table::GoTop();
  DrawPage();
  EndEnterMoveOverride();
}

void LastRecord() {
  table::GoBottom();
  DrawPage();
  EndEnterMoveOverride();
}

void ColumnRight() {
  Grid.CurrentColumn = int16_t(std::min<int>(Grid.CurrentColumn + 1, Grid.columnCount));
  if (Grid.CurrentColumn <= Grid.LastShown) return;
  Grid.FirstScrolled = int16_t(std::min<int>(Grid.FirstScrolled + 1, Grid.columnCount));
  // Starts at -1 because the last column needs no separator: widths 10 and 12 give -1 + 11 + 13 =
  // 23.
  int total = -1;
  for (int c = Grid.FirstScrolled; c <= Grid.CurrentColumn; ++c) total += Grid.columns[c].width + 1;
  if (Grid.LockCount > 0) total += Grid.columns[Grid.LockCount + 1].left - Geometry.left;
  // Scrolling by one column did not make the new column fit, so this key press scrolls only and
  // the cursor column stays.
  if (total > Geometry.width) --Grid.CurrentColumn;
  RedrawKeepingPage();
}

void ColumnLeft() {
  Grid.CurrentColumn = int16_t(std::max(Grid.CurrentColumn - 1, 1));
  if (Grid.LockCount == 0) {
    if (Grid.CurrentColumn < Grid.FirstScrolled) {
      --Grid.FirstScrolled;
      RedrawKeepingPage();
    }
  } else if (Grid.CurrentColumn > Grid.LockCount && Grid.CurrentColumn < Grid.FirstScrolled) {
    --Grid.FirstScrolled;
    RedrawKeepingPage();
  }
}

void PageRight() {
  if (Grid.LastShown >= Grid.columnCount) return;
  Grid.FirstScrolled = int16_t(Grid.LastShown + 1);
  Grid.CurrentColumn = Grid.FirstScrolled;
  RedrawKeepingPage();
}

void PageLeft() {
  if (Grid.FirstScrolled == Grid.LockCount + 1) return;
  int total = 0, leftmost = Grid.FirstScrolled;
  for (int c = Grid.FirstScrolled - 1; c >= Grid.LockCount + 1; --c) {
    total += Grid.columns[c].width + 1;
    // With a width of 78 and three preceding columns of 30, the totals run 31, 62, 93, so the view
    // goes back two columns.
    if (total > Geometry.width) break;
    leftmost = c;
  }
  Grid.FirstScrolled = int16_t(leftmost);
  Grid.CurrentColumn = Grid.FirstScrolled;
  RedrawKeepingPage();
}

namespace {

// A nonzero ch is a plain character and code is then unused; with ch 0, code selects the command
// in Carry.
struct KeyCommand {
  uint8_t ch = 0, code = 0;
};

bool TypingCandidate(uint8_t c) {
  if (IsExitKey(c)) return false;
  switch (c) {
  case 5:
  case 7:
  case 9:
  case 13:
  case 21:
  case 22:
  case 24:
    return false;
  case 129:
  case 132:
  case 142:
  case 148:
  case 153:
  case 154:
    return true;
  default:
    return (c >= 32 && c <= 126) || (c >= 1 && c <= 26);
  }
}

KeyCommand ReadKeyCommand() {
  platform::KeyEvent head;
  // A resize lays the view out again before the next key is looked at.
  for (;;) {
    const bool key = platform::PeekKeyEvent(head);
    if (FollowResize()) {
      ShowCursorCell();
      continue;
    }
    if (key) break;
    platform::WaitForKeyOrResize(Grid.resizes);
  }
  if (head.ch != 0 && IsExitKey(head.ch)) {
    DiscardKeys();
    return {head.ch, 0};
  }
  if (head.ch == 0 && head.scan == 15) {
    platform::ReadKeyEvent();
    return {0, 75};
  }
  // The key is only peeked at here, so it is still queued when code 188 starts Edit(false). Fields
  // of type 'M' skip this and have the key read below.
  if (table::FieldType(Grid.columns[Grid.CurrentColumn].field) != 'M' && TypingCandidate(head.ch))
    return {0, 188};
  const platform::KeyEvent ev = platform::ReadKeyEvent();
  switch (ev.ch) {
  case 21:
    return {0, 21};
  case 9:
    return {0, 77};
  case 5:
    return {0, 72};
  case 24:
    return {0, 80};
  case 0:
    // Code 0 matches no case in Carry, so under PLAIN these keys are consumed without effect.
    if (Options.plain && ev.scan >= 59 && ev.scan <= 68) return {0, 0};
    return {0, ev.scan};
  default:
    return {ev.ch, 0};
  }
}

void Carry(uint8_t code) {
  switch (code) {
  case 72:
    RowUp();
    break;
  case 80:
    RowDown();
    break;
  case 75:
    ColumnLeft();
    break;
  case 77:
    ColumnRight();
    break;
  case 115:
    PageLeft();
    break;
  case 116:
    PageRight();
    break;
  case 73:
    PageUp();
    break;
  case 81:
    PageDown();
    break;
  case 71:
    FirstRecord();
    break;
  case 79:
    LastRecord();
    break;
  case 21:
    DeleteOrRecall();
    break;
  case 60:
    Edit(true);
    break;
  case 188:
    Edit(false);
    break;
  case 61:
    AppendRecord();
    break;
  case 62:
    PackTable();
    // No record is left to show after the pack, so MainLoop ends.
    if (table::RecCount() == 0) Grid.quit = true;
    break;
  case 63:
    GoToRecord();
    break;
  case 64:
    FindByKey();
    break;
  case 65:
    ChangeOptions();
    break;
  case 66:
    SearchText();
    break;
  default:
    break;
  }
}

} // namespace

void MainLoop() {
  Grid.quit = false;
  for (;;) {
    const KeyCommand k = ReadKeyCommand();
    HideCursorCell();
    if (k.ch == 0) Carry(k.code);
    WriteStatusTexts();
    ShowCursorCell();
    // Tested after the redraw, so the status texts and cursor cell are current even on the last
    // pass.
    if ((k.ch != 0 && IsExitKey(k.ch)) || Grid.quit) break;
  }
}

} // namespace browse

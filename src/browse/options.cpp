// The option text: quoting, the FIELDS list with read-only marks and
// headings, the option words that shape the view, and the command that
// edits the text.
#include <cstring>

#include "browse/internal.h"
#include "errors/errors.h"
#include "forms/forms.h"
#include "platform/display.h"
#include "platform/heap.h"
#include "screen/draw.h"
#include "screen/numbers.h"
#include "screen/strings.h"
#include "screen/windows.h"
#include "table/fields.h"
#include "table/navigate.h"
#include "table/workarea.h"

namespace browse {

void ResetGeometry() {
  Geometry = BrowseGeometry{};
  Geometry.messageRow = int16_t(screen::ViewRows() - 1);
  Geometry.statusRow = int16_t(Geometry.messageRow - 1);
  Geometry.lastDataRow = int16_t(Geometry.statusRow - 1);
  Geometry.dataRows = int16_t(Geometry.lastDataRow - Geometry.firstDataRow + 1);
}

// The rows from the screen's size and the option words, in the order the
// words act: NOMENU, NOSTATUS, NOPROMPT.
void LayOutRows() {
  ResetGeometry();
  if (Options.noMenu) {
    Geometry.headingRow = Geometry.keyHelpRow;
    Geometry.firstDataRow = int16_t(Geometry.headingRow + 1);
  }
  if (Options.noStatus) Geometry.lastDataRow = int16_t(Geometry.messageRow - 1);
  if (Options.noPrompt) {
    Geometry.lastDataRow = int16_t(Geometry.lastDataRow + 1);
    Geometry.statusRow = int16_t(Geometry.lastDataRow + 1);
  }
  Geometry.dataRows = int16_t(Geometry.lastDataRow - Geometry.firstDataRow + 1);
  if (Geometry.dataRows > kMaxDataRows) {
    Geometry.dataRows = kMaxDataRows;
    Geometry.lastDataRow = int16_t(Geometry.firstDataRow + kMaxDataRows - 1);
  }
  Grid.resizes = platform::ScreenResizeCount();
}

void FreeHeadings() {
  while (Grid.headings) {
    BrowseHeading* next = Grid.headings->next;
    platform::FreeMem(Grid.headings);
    Grid.headings = next;
  }
}

std::string HeadingOf(int column) {
  for (BrowseHeading* h = Grid.headings; h; h = h->next)
    if (h->column == column) return std::string(h->Text(), h->length);
  return table::Field(Grid.columns[column].field);
}

namespace {

void AddHeading(int column, const std::string& text) {
  const std::string t = text.substr(0, 255);
  const size_t size = sizeof(BrowseHeading) + t.size();
  if (platform::MaxAvail() < size) {
    errors::RaiseError(217, "For heading " + t + " [Browse]");
    return;
  }
  auto* h = static_cast<BrowseHeading*>(platform::GetMem(size));
  h->next = nullptr;
  h->column = uint8_t(column);
  h->length = uint8_t(t.size());
  std::memcpy(h->Text(), t.data(), t.size());
  // kept in the order the columns were named
  BrowseHeading** tail = &Grid.headings;
  while (*tail) tail = &(*tail)->next;
  *tail = h;
}

// The text after `word`, up to the next blank.
std::string WordAfter(const std::string& text, size_t at) {
  size_t end = text.find(' ', at);
  return text.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

// The list text: commas and runs of blanks to one blank, one blank at the
// end, the blanks of quoted headings given back.
std::string NormaliseList(const std::string& raw) {
  std::string s;
  for (char c : raw) {
    if (c == ',') c = ' ';
    if (c == ' ' && (s.empty() || s.back() == ' ')) continue;
    s += c;
  }
  while (!s.empty() && s.back() == ' ') s.pop_back();
  s += ' ';
  // The zeros that ReadOptions put into headings become blanks only now, after runs of blanks were
  // reduced, so the spacing inside a heading survives.
  for (char& c : s)
    if (c == '\0') c = ' ';
  return s;
}

void ReadFieldList(std::string list) {
  int count = 0;
  while (!list.empty() && count < kMaxColumns) {
    size_t blank = list.find(' ');
    std::string word = list.substr(0, blank);
    list.erase(0, blank == std::string::npos ? list.size() : blank + 1);
    if (word.empty()) continue;
    bool readOnly = false;
    if (word[0] == '-') {
      readOnly = true;
      word.erase(0, 1);
    }
    std::string heading;
    bool hasHeading = false;
    if (!list.empty() && list[0] == '"') {
      size_t close = list.find('"', 1);
      if (close != std::string::npos) {
        heading = list.substr(1, close - 1);
        hasHeading = true;
        list.erase(0, close + 1);
        if (!list.empty() && list[0] == ' ') list.erase(0, 1);
      }
    }
    const uint8_t field = word.empty() ? 0 : table::FieldNo(word);
    if (field == 0) continue;
    bool shown = false;
    for (int c = 1; c <= count; ++c) shown |= Grid.columns[c].field == field;
    if (shown) continue;
    ++count;
    Grid.columns[count].field = field;
    Grid.columns[count].editable = readOnly ? 0 : 1;
    if (hasHeading) AddHeading(count, heading);
  }
  Grid.columnCount = int16_t(count);
}

// "FIELDS " without its bracket: the list is the run of words after it that
// name fields (each maybe read-only, maybe followed by a quoted heading).
size_t BareListEnd(const std::string& text, size_t at) {
  // The result is where the first word that is no field begins, or the end of the text. For NAME
  // CITY NOMENU from position 0 it is 10, so NOMENU remains for the option search.
  size_t pos = at;
  for (;;) {
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == ',')) ++pos;
    size_t end = pos;
    while (end < text.size() && text[end] != ' ' && text[end] != ',') ++end;
    std::string word = text.substr(pos, end - pos);
    if (!word.empty() && word[0] == '-') word.erase(0, 1);
    if (word.empty() || table::FieldNo(word) == 0) return pos;
    pos = end;
    size_t q = pos;
    while (q < text.size() && text[q] == ' ') ++q;
    if (q < text.size() && text[q] == '"') {
      // Without a closing quote the position stays before the quote, and the next word, which
      // starts with it, ends the list.
      size_t close = text.find('"', q + 1);
      if (close != std::string::npos) pos = close + 1;
    }
  }
}

} // namespace

void ReadOptions() {
  // Quoting: a double quote switches the quoted state and stays; outside it
  // letters go to upper case, inside it blanks become 0 so that a heading is
  // one word.
  std::string text;
  bool quoted = false;
  for (char ch : Grid.optionText) {
    auto c = uint8_t(ch);
    if (c == '"')
      quoted = !quoted;
    else if (!quoted)
      c = screen::UpCaseChar(c);
    else if (c == ' ')
      c = 0;
    text += char(c);
  }
  FreeHeadings();

  size_t fields = text.find("FIELDS ");
  if (fields != std::string::npos) {
    size_t open = text.find("FIELDS [");
    if (open != std::string::npos) {
      size_t from = open + 8;
      size_t close = text.find(']', from);
      std::string list =
          text.substr(from, close == std::string::npos ? std::string::npos : close - from);
      text.erase(open, close == std::string::npos ? std::string::npos : close + 1 - open);
      ReadFieldList(NormaliseList(list));
    } else {
      size_t from = fields + 7;
      size_t end = BareListEnd(text, from);
      std::string list = text.substr(from, end - from);
      text.erase(fields, end - fields);
      ReadFieldList(NormaliseList(list));
    }
  }

  auto has = [&](const char* w) { return text.find(w) != std::string::npos; };
  Options.plain = has("PLAIN");
  Options.noMenu = has("NOMENU") || Options.plain;
  Options.noStatus = has("NOSTATUS") || Options.plain;
  size_t at = text.find("FREEZE ");
  if (at != std::string::npos) Options.freezeField = table::FieldNo(WordAfter(text, at + 7));
  Options.noModify = has("NOMODIFY") || Options.plain;
  Options.noAppend = has("NOAPPEND");
  Options.noPack = has("NOPACK");
  Options.noDelete = has("NODELETE");
  Options.noFollow = has("NOFOLLOW");
  Options.noPrompt = has("NOPROMPT") || Options.plain;
  LayOutRows();
  Options.command = has("COMMAND");

  const int columns = Grid.columnCount ? Grid.columnCount : table::FieldCount();
  Grid.LockCount = 0;
  at = text.find("LOCK ");
  if (at != std::string::npos) {
    const int n = screen::StrToInt(WordAfter(text, at + 5));
    if (n >= 0 && n <= table::FieldCount()) Grid.LockCount = int16_t(n);
    // Locking every column shown would leave nothing to scroll: no lock.
    if (Grid.LockCount >= columns) Grid.LockCount = 0;
  }
  at = text.find("FIRSTFIELD=");
  if (at != std::string::npos) {
    const uint8_t field = table::FieldNo(WordAfter(text, at + 11));
    for (int c = 1; field != 0 && c <= columns; ++c) {
      const uint8_t shows = Grid.columnCount ? Grid.columns[c].field : uint8_t(c);
      if (shows == field && c > Grid.LockCount) {
        Grid.FirstScrolled = int16_t(c);
        Options.firstFieldSet = true;
        break;
      }
    }
  }
}

// The operator edits the option text; the view is then set up anew.
void ChangeOptions() {
  if (!Options.command) {
    NotPermitted("Altering BROWSE Command");
    return;
  }
  int top = Geometry.firstDataRow;
  const int rows = screen::ViewRows();
  if (top + 5 > rows - 1) top = rows - 6;
  screen::PushWindow(1, top + 1, 80, top + 6);
  screen::DrawBox(top, 0, top + 5, 79, 2, "Browse Command");
  std::string text = Grid.optionText;
  forms::SayGet(top + 1, 0, "", forms::StringVar{&text, 255}, 255);
  forms::ReadGets();
  screen::PopWindow();
  Grid.optionText = text.substr(0, 255);
  if (Grid.RowRecords[0] != 0) table::Go(Grid.RowRecords[0]);
  SetUpView();
}

} // namespace browse

// The field editor: keys edit one field's text under its template until the
// field is left; the checks, the exit hook and storing follow.
#include <algorithm>

#include "errors/errors.h"
#include "forms/forms_internal.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/display.h"
#include "platform/keyboard.h"
#include "screen/cursor.h"
#include "screen/strings.h"

namespace forms::detail {

// Reads one field per call of EditField, working on a copy of the value that is stored only when
// the field is left. ReadCommand turns keys into characters or command codes, Editor applies them
// to the text and answers with a Way, and the loop in EditField turns that into another key, or
// into checks, exit hook, store and the number of the next field. While a field is being read,
// readingField and readingText point at its live text, so a relayout can size the field by what
// has been typed. A result of -1 ends the reading, and the keys that end it set SGReadResult
// first.
void Beep() {
  for (int i = 0; i < SGBeepCount; ++i) {
    if (i > 0) platform::Delay(SGBeepTime);
    platform::ConsoleWrite("\a");
    platform::Delay(SGBeepTime);
  }
}

namespace {

struct Key {
  uint8_t code = 0;
  bool command = false; // a command code rather than a typed character
  bool functionKey = false;
};

// An extended key takes two reads, 0 and then the scan code. SGLastKey receives the translated
// command, not the raw scan code.
Key ReadCommand() {
  for (;;) {
    uint8_t c = errors::WaitKey();
    if (c == 0) {
      const uint8_t scan = errors::WaitKey();
      const uint8_t cmd = CommandCode(scan);
      if (cmd == 0) continue; // an extended key without a command
      SGLastKey = cmd;
      return {cmd, true, cmd == scan}; // function keys keep their scan code
    }
    // Tab shares the command of the down key, which moves to the next field.
    if (c == 9) c = 24;
    SGLastKey = c;
    return {c, c < 32, false};
  }
}

bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }

// Finish still goes through the checks and the exit hook before the reading ends; Abort skips
// both.
enum class Way { Stay, Forward, Backward, Finish, Abort };

// The methods index text by pos and len without further tests, so text must keep at least len
// characters, and pos must be back under len before the next key.
struct Editor {
  GetField& f;
  int len;
  std::string text;
  std::string loaded;
  bool overflow = false; // the loaded text is a number shown as '*'
  int pos = 0;           // cursor, 0-based in the input area
  bool typedInto = false;
  bool firstKey = true;
  bool prevWasMove = false;

  explicit Editor(GetField& field) : f(field), len(AreaLength(field)) {}

  void Load() {
    text = ValueText(f, &overflow, true);
    // Kept so that Store can tell an untouched text from an edited one.
    loaded = text;
  }
  void Draw() { DrawEdit(f, text); }

  int SepIndex() const { return f.width - f.decimals - 1; } // template separator of a real

  // Only the stretch up to the next literal shifts left, so the template stays in place: deleting
  // at 0 in "12-345" gives "2 -345".
  void Delete(int at) {
    if (at < 0 || at >= len || IsLiteral(f, at) || f.type == kMemo) return;
    int end = len; // one past the segment that shifts
    for (int j = at + 1; j < len; ++j)
      if (IsLiteral(f, j)) {
        end = j;
        break;
      }
    for (int i = at; i < end - 1; ++i) text[size_t(i)] = text[size_t(i + 1)];
    text[size_t(end - 1)] = ' ';
  }

  // Shifts right within the same stretch and drops its last character: inserting 9 at 0 in
  // "12-345" gives "91-345".
  void Insert(int at, char ch) {
    int end = len;
    for (int j = at + 1; j < len; ++j)
      if (IsLiteral(f, j)) {
        end = j;
        break;
      }
    for (int i = end - 1; i > at; --i) text[size_t(i)] = text[size_t(i - 1)];
    text[size_t(at)] = ch;
  }

  void ToEnd() {
    // Ends just after the last character, so "AB" in a five-wide area gives position 2. A full
    // area leaves the cursor on its last cell, as there is none after it.
    pos = std::max(len - 1, 0);
    while (pos > 0 && text[size_t(pos - 1)] == ' ') --pos;
    while (pos > 0 && IsLiteral(f, pos)) --pos;
  }

  bool AcceptedByType(uint8_t ch) const {
    const uint8_t sep = DecimalSep();
    switch (f.type) {
    case kLogical:
      return IsLogicalLetter(ch);
    case kByte:
    case kWord:
      return IsDigit(ch) || ch == ' ';
    case kInteger:
    case kShortInt:
    case kLongInt:
      return IsDigit(ch) || ch == ' ' || ch == '-';
    case kReal:
      return IsDigit(ch) || ch == ' ' || ch == '-' || ch == sep;
    default:
      return ch >= 32;
    }
  }

  // The separator and minus rules of number entry.
  bool AcceptedAsNumber(uint8_t ch) const {
    const bool signedType =
        f.type == kReal || f.type == kInteger || f.type == kShortInt || f.type == kLongInt;
    // The separator may be typed anywhere before its template place, on it or one past it; with
    // width 8 and 2 decimals that is up to position 6.
    if (f.type == kReal && ch == DecimalSep()) return f.decimals > 0 && pos <= SepIndex() + 1;
    if (signedType && ch == '-') {
      if (f.type == kReal && f.decimals > 0 && pos > SepIndex()) return false;
      if (pos == 0) return true;
      // Past the first column a minus is accepted only if one is already in the text, and then up
      // to one position after it, so that it can be typed over but not put among the digits.
      const size_t minus = text.find('-');
      return minus != std::string::npos && pos <= int(minus) + 1;
    }
    return true;
  }

  bool AcceptedByTemplate(uint8_t ch) const {
    const std::string tpl = Template(f);
    if (pos >= int(tpl.size())) return true;
    switch (uint8_t(tpl[size_t(pos)])) {
    case '9':
      return IsDigit(ch) || ch == ' ';
    case '#':
      return IsDigit(ch) || ch == ' ' || ch == '-' || ch == DecimalSep();
    case 'A':
    case 'a':
      return IsLetter(ch);
    case 'L':
      return IsLogicalLetter(ch);
    case 'Y':
      return Classes.displayPair.find(char(screen::UpCaseChar(ch))) != std::string::npos;
    case 'X':
    case 'x':
    case '!':
      return true;
    default:
      return false; // a literal is never overwritten
    }
  }

  // After the separator of a real: the whole part is formatted again.
  void SeparatorTyped() {
    // Typing 12 and the separator over a blank whole part leaves "12.  .  ", with two separators.
    // The text before the first one is the whole part to be formatted again.
    const size_t first = text.find(char(DecimalSep()));
    const std::string whole = screen::TrimLeft(screen::TrimRight(text.substr(0, first)));
    const double v = TextToNumber(whole);
    bool over = false;
    std::string s = FormatNumber(f, v, &over);
    if (!over) {
      PutLiterals(f, s);
      const int sep = SepIndex();
      // The value of "-0" carries no sign, so the minus is put back by hand; otherwise -0.50 could
      // not be typed.
      if (!whole.empty() && whole[0] == '-' && v == 0 && f.decimals > 0 && sep >= 1)
        s[size_t(sep - 1)] = '-';
      text = s;
    }
    // Puts the cursor on the separator's own place; the loop in EditField then steps over it as
    // over other literals.
    pos = std::clamp(len - 1 - f.decimals, 0, std::max(len - 1, 0));
  }

  Way Type(uint8_t ch) {
    if (f.type == kMemo) return Way::Stay;
    // The tests come before the text is touched, so a refused key changes nothing.
    if (len == 0 || !AcceptedByType(ch) || !AcceptedAsNumber(ch) || !AcceptedByTemplate(ch)) {
      Beep();
      return Way::Stay;
    }
    typedInto = true;
    const std::string tpl = Template(f);
    const uint8_t t = pos < int(tpl.size()) ? uint8_t(tpl[size_t(pos)]) : 0;
    if (t == '!' || t == 'A' || t == 'Y' || f.funcLetter == '!') ch = screen::UpCaseChar(ch);
    if (SGInsert)
      Insert(pos, char(ch));
    else
      text[size_t(pos)] = char(ch);
    // Handled before the cursor advances, because SeparatorTyped sets the position itself.
    if (f.type == kReal && ch == DecimalSep()) {
      SeparatorTyped();
      Draw();
      return Way::Stay;
    }
    Draw();
    ++pos;
    while (pos < len && IsLiteral(f, pos)) ++pos;
    // Filling the last position leaves the field without Enter.
    return pos >= len ? Way::Forward : Way::Stay;
  }

  // Enter in a number field that was typed into.
  void NumberEnter() {
    // Right after typing, only the text left of the cursor counts: 12 typed over 12345 reads as
    // 12. After a move key the whole text is taken, since the cursor no longer marks the end of
    // what was typed.
    const std::string s =
        prevWasMove
            ? text
            : screen::TrimLeft(screen::TrimRight(text.substr(0, size_t(std::min(pos, len)))));
    bool over = false;
    std::string formatted = FormatNumber(f, TextToNumber(s), &over);
    if (over) return; // the typed text stays; it still reads as the number typed
    PutLiterals(f, formatted);
    text = formatted;
    Draw();
  }

  Way Command(uint8_t cmd, int& fieldNo, int count) {
    const bool memo = f.type == kMemo;
    switch (cmd) {
    case 13:
      if (!memo && IsNumberType(f.type) && f.width >= 2 && typedInto) NumberEnter();
      return Way::Forward;
    case 10:
    case 24:
      return Way::Forward;
    case 5:
      return Way::Backward;
    case 19: {
      int p = pos - 1;
      while (p >= 0 && IsLiteral(f, p)) --p;
      if (p < 0) return Way::Backward;
      pos = p;
      return Way::Stay;
    }
    case 4: {
      if (memo) return Way::Forward;
      int p = pos + 1;
      while (p < len && IsLiteral(f, p)) ++p;
      if (p >= len) return Way::Forward;
      pos = p;
      return Way::Stay;
    }
    case 18:
      // One step back from 2 gives the first field, and in the case below one step forward from
      // count - 1 gives the last. EditField restores the number if the checks fail.
      fieldNo = 2;
      return Way::Backward;
    case 3:
      fieldNo = count - 1;
      return Way::Forward;
    case 23:
      SGReadResult = 0;
      return Way::Finish;
    case 241:
      SGReadResult = -1;
      return Way::Finish;
    case 242:
      SGReadResult = -2;
      return Way::Finish;
    case 17:
      SGReadResult = 1;
      return Way::Abort;
    case 27:
      if (!EscapeEnabled) return Way::Stay;
      SGReadResult = 2;
      return Way::Abort;
    case 8:
      if (pos > 0) {
        --pos;
        while (pos > 0 && IsLiteral(f, pos)) --pos;
        Delete(pos);
        Draw();
      }
      return Way::Stay;
    case 7:
      Delete(pos);
      Draw();
      return Way::Stay;
    case 20:
      if (memo || len == 0) return Way::Stay;
      if (text[size_t(pos)] == ' ') {
        while (text[size_t(pos)] == ' ') {
          const std::string old = text;
          Delete(pos);
          // Delete fills up with blanks from the right, so on a blank remainder the text stops
          // changing and this ends the loop.
          if (text == old) break;
        }
      } else {
        while (IsLetter(uint8_t(text[size_t(pos)])) || IsDigit(uint8_t(text[size_t(pos)]))) {
          const std::string old = text;
          Delete(pos);
          // Delete refuses literals, so a letter belonging to the template would otherwise keep
          // the loop running.
          if (text == old) break;
        }
      }
      Draw();
      return Way::Stay;
    case 25:
      if (memo) return Way::Stay;
      for (int i = pos; i < len; ++i) text[size_t(i)] = ' ';
      // The blanking above also wiped the template's literals.
      PutLiterals(f, text);
      Draw();
      return Way::Stay;
    case 21:
      // Drops the edits by reading the variable again.
      Load();
      Draw();
      pos = 0;
      return Way::Stay;
    case 22:
      SGInsert = !SGInsert;
      screen::CursorOn();
      return Way::Stay;
    case 11:
      pos = 0;
      return Way::Stay;
    case 240:
      if (!memo) ToEnd();
      return Way::Stay;
    case 6:
      if (!memo && !f.picture && pos < len - 1) {
        int p = pos;
        while (p < len && text[size_t(p)] != ' ') ++p;
        while (p < len && text[size_t(p)] == ' ') ++p;
        // With no further word the cursor goes just past the last character: from position 3 in
        // "AB CD   " to 5. It never moves left of where it was.
        if (p >= len) {
          const size_t last = text.find_last_not_of(' ');
          p = last == std::string::npos ? 0 : int(last) + 1;
          p = std::clamp(p, pos, len - 1);
        }
        pos = p;
      }
      return Way::Stay;
    case 1:
      if (!memo && !f.picture && pos > 0) {
        // Starts one cell to the left, so from the beginning of a word it reaches the one before:
        // in "AB CD" position 3 leads to 0.
        int p = pos - 1;
        while (p > 0 && text[size_t(p)] == ' ') --p;
        while (p > 0 && text[size_t(p - 1)] != ' ') --p;
        pos = p;
      }
      return Way::Stay;
    case 12:
      if (memo) {
        CallMemoEditor(f);
        Load();
        Draw();
      }
      return Way::Stay;
    case 2:
    case 26:
      return Way::Stay;
    default:
      Beep(); // a control character that is no command
      return Way::Stay;
    }
  }

  // After the field was moved: its area may have another length (never
  // shorter than the text typed).
  void Refit() {
    const int n = AreaLength(f);
    if (n == len) return;
    text.resize(size_t(n), ' ');
    // Padded together with text, or an untouched overflowing number would look edited and Store
    // would write its asterisks.
    loaded.resize(size_t(n), ' ');
    len = n;
    pos = std::clamp(pos, 0, std::max(0, len - 1));
  }

  void Store() {
    if (overflow && text == loaded) return; // never replace a number by its '*' picture
    StoreText(f, text);
  }
};

// Backspace counts as a move, so Enter after it reads the whole text of a number and not just the
// part before the cursor.
bool IsMove(uint8_t cmd) { return cmd == 4 || cmd == 8 || cmd == 11 || cmd == 19 || cmd == 240; }

// The field being read and its edit text, for a relayout.
const GetField* readingField = nullptr;
const std::string* readingText = nullptr;

std::string Trimmed(const std::string& s) {
  const size_t end = s.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : s.substr(0, end + 1);
}

// With ReadRelayout set: waits for a key or a change of the screen's size
// since `sizes`; true when the size changed (and `sizes` is the new count).
bool ResizedBeforeKey(unsigned& sizes) {
  // Without a relayout callback nothing waits here, and ReadCommand does the waiting for a key.
  if (!ReadRelayout) return false;
  if (platform::ScreenResizeCount() == sizes && !platform::KeyPressed())
    platform::WaitForKeyOrResize(sizes);
  if (platform::ScreenResizeCount() == sizes) return false;
  sizes = platform::ScreenResizeCount();
  return true;
}

} // namespace

// Gives an empty text for a field other than the one being read, so PlaceGet then sizes that field
// by the requested width alone.
std::string ReadingTextOf(const GetField& f) {
  return &f == readingField && readingText ? Trimmed(*readingText) : std::string();
}

// Needs an open level and a fieldNo between 1 and its count. Returns the number of the next field,
// or -1 when the reading ends.
int EditField(int& fieldNo) {
  Level& L = *Current();
  const int count = L.count;
  const int saved = fieldNo;
  GetField& f = *L.table[fieldNo - 1];
  Editor e(f);
  e.Load();
  e.Draw();
  if (f.when) {
    RunHook(f.when, e.text, e.len);
    // The hook may have changed the variable, so the value is loaded anew.
    e.Load();
    e.Draw();
  }
  if (f.funcLetter == 'E') e.ToEnd();

  // The pointers refer to the local editor's text. The destructor clears them on whichever return
  // is taken, so they never outlive it.
  struct Reading {
    Reading(const GetField& f, const std::string& t) { readingField = &f, readingText = &t; }
    ~Reading() { readingField = nullptr, readingText = nullptr; }
  } reading(f, e.text);
  unsigned sizes = platform::ScreenResizeCount();
  bool finishing = false;
  for (;;) {
    while (e.pos < e.len - 1 && IsLiteral(f, e.pos)) ++e.pos;
    PlaceCursor(f.row, f.startCol + e.pos);
    if (ResizedBeforeKey(sizes)) {
      ReadRelayout();
      // Read again after the callback, so a size change during the relayout does not trigger
      // another one.
      sizes = platform::ScreenResizeCount();
      e.Refit();
      e.Draw();
      screen::CursorOn();
      continue;
    }
    const Key k = ReadCommand();
    const bool first = e.firstKey;
    e.firstKey = false;

    Way way;
    if (k.command) {
      way = k.functionKey ? Way::Stay : e.Command(k.code, fieldNo, count);
      e.prevWasMove = IsMove(k.code) && !k.functionKey;
    } else {
      // Only a character as the very first key empties the field. A command first, such as a
      // cursor key, keeps the old text for editing.
      if (first && f.type != kMemo && (f.funcLetter == 'K' || f.clearFirst)) {
        e.text.assign(size_t(e.len), ' ');
        PutLiterals(f, e.text);
        e.Draw();
      }
      way = e.Type(k.code);
      e.prevWasMove = false;
    }
    if (way == Way::Stay) continue;
    if (way == Way::Abort) { // Esc, Ctrl-Q: no checks, no exit hook
      // a date field's text that is not a date is not stored
      if (!f.dateText || TextDateValid(e.text)) e.Store();
      DrawGet(f);
      return -1;
    }
    // Kept apart from `way` because it outlasts a failed check: once the text passes, the reading
    // ends whichever key was used.
    if (way == Way::Finish) finishing = true;
    if (!CheckField(f, e.text, way == Way::Finish)) {
      // TimeValid may have filled in zeros even though the check failed, so the text is drawn
      // again.
      e.Draw();
      e.pos = 0;
      fieldNo = saved;
      continue;
    }
    if (f.valid) {
      // Runs before Store, so the text as the hook leaves it is what gets stored.
      RunHook(f.valid, e.text, e.len);
      e.Draw();
    }
    e.Store();
    if (finishing) return -1;
    DrawGet(f);
    // With a single field the jumps to the first and last field give 2 and 0 here, and the reading
    // ends.
    if (fieldNo < 1 || fieldNo > count) return -1;
    const int next = way == Way::Forward ? fieldNo + 1 : fieldNo - 1;
    // Going back from the first field ends the reading with the same result as command 242.
    if (next == 0) {
      SGReadResult = -2;
      return -1;
    }
    return next > count ? -1 : next;
  }
}

} // namespace forms::detail

namespace forms {

std::string ReadingText() {
  return detail::readingText ? detail::Trimmed(*detail::readingText) : std::string();
}

} // namespace forms

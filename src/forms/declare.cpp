// Declaring fields: SayGet and the calls that refine the last field, the
// per-level field tables, start-up and the exit procedure.
#include <algorithm>
#include <cstring>
#include <new>

#include "errors/dates.h"
#include "errors/errors.h"
#include "forms/forms_internal.h"
#include "platform/console.h"
#include "platform/display.h"
#include "platform/heap.h"
#include "platform/process.h"
#include "screen/colors.h"
#include "screen/cursor.h"
#include "screen/draw.h"
#include "screen/numbers.h"
#include "screen/strings.h"

namespace forms {

// Builds and owns the fields that the editor reads, kept as a stack of levels with one table of
// field pointers per level. InitForms opens level 1, SayGet appends a field and draws its label,
// and calls such as PICTURE or SetGetRange then refine the last field of the current level, so
// they belong directly after its SayGet. Records, labels, templates and tables come from the
// platform heap, with MaxAvail asked before GetMem. ClearGets frees the fields; CloseLevel and the
// exit procedure also free the tables.
bool SGInsert = false;
uint16_t SGBeepFreq = 550;
uint16_t SGBeepTime = 100;
uint8_t SGBeepCount = 0;
bool EscapeEnabled = false;
uint8_t MessageRow = 1;
int8_t SGReadResult = 0;
uint8_t SGLastKey = 0;
std::string* SGEditText = nullptr;
std::function<void()> ReadRelayout;

namespace detail {

// Levels count from 1 and slot 0 stays unused. CurrentLevel 0 means no table exists, and Current
// then returns null, which makes the declaring calls do nothing.
Level Levels[kMaxLevels + 1];
int CurrentLevel = 0;

namespace {

constexpr size_t kTableBytes = kMaxGets * sizeof(GetField*);
uint16_t StartCursorShape = 0;
unsigned InitGeneration = 0; // only the exit procedure of the last start-up acts

Level* LastLevelWithField() {
  Level* L = Current();
  return (L && L->count > 0) ? L : nullptr;
}

GetField* LastField() {
  Level* L = LastLevelWithField();
  return L ? L->table[L->count - 1] : nullptr;
}

// `bytes` includes the length byte, so 6 bytes hold at most 5 characters. Returns null when the
// heap cannot supply them; the caller owns the block.
uint8_t* TakeCounted(const std::string& text, size_t bytes) {
  if (bytes == 0 || platform::MaxAvail() < bytes) return nullptr;
  auto* p = static_cast<uint8_t*>(platform::GetMem(bytes));
  if (p) PutCounted(p, text, int(bytes) - 1);
  return p;
}

void FreeField(GetField* f) {
  if (f->picture) platform::FreeMem(f->picture);
  if (f->label) platform::FreeMem(f->label);
  // SayGet builds the record with placement new, so the destructor must be called by hand before
  // its memory goes back, or the strings and hooks inside would leak.
  f->~GetField();
  platform::FreeMem(f);
}

std::string Nines(int n) { return std::string(size_t(std::max(n, 0)), '9'); }

void SetRange(GetField& f, const std::string& lo, const std::string& hi) {
  f.ranged = true;
  f.rangeMin = lo.substr(0, kRangeText);
  f.rangeMax = hi.substr(0, kRangeText);
}

// The digit positions must agree with SplitDate and TextDateValid: year first for format 1,
// otherwise year last from position 6.
std::string DateTemplate(bool four) {
  const char* y = four ? "9999" : "99";
  switch (errors::DateFormat) {
  case 1:
    return std::string(y) + ".99.99";
  case 3:
    return std::string("99-99-") + y;
  case 0:
  case 2:
    return std::string("99/99/") + y;
  default:
    return std::string("99.99.") + y;
  }
}

// Width, decimals, automatic template and range of a new field.
std::string ApplyTypeRules(GetField& f, int width, int decimals) {
  width = std::clamp(width, 0, 255);
  std::string tpl;
  switch (f.type) {
  case kLogical:
  case kChar:
    width = 1;
    break;
  case kByte:
    if (width == 0) width = 3;
    // A width of 2 cannot show more than 99, so the range shrinks with it. Width 1 needs no range,
    // as one digit always fits a byte.
    if (width == 2) SetRange(f, "0", "99");
    if (width > 2) SetRange(f, "0", "255");
    break;
  case kDate:
    width = errors::FourDigitYears ? 10 : 8;
    tpl = DateTemplate(width == 10);
    break;
  case kTime:
    width = width == 5 ? 5 : 8;
    decimals = 0;
    tpl = width == 5 ? "99:99" : "99:99:99";
    break;
  case kReal:
    // Leaves room for the separator. With width 8 and 2 decimals it lands at index 8 - 2 - 1 = 5,
    // giving "#####.##"; without the limit the index could go negative.
    decimals = std::clamp(decimals, 0, std::max(width - 1, 0));
    tpl = std::string(size_t(width), '#');
    if (decimals > 0) tpl[size_t(width - decimals - 1)] = char(DecimalSep());
    break;
  case kString:
    // Width 0 takes the present length of the variable's text, held to its capacity and to 255.
    if (width == 0) {
      const auto& sv = std::get<StringVar>(f.var);
      width = int(std::min<size_t>(sv.v->size(), 255));
      width = std::min(width, std::max(sv.capacity, 0));
    }
    break;
  case kWord:
    if (width == 0) width = 5;
    // Width 3 gives 0 to 999; from width 5 the limit is that of the type, 65535.
    if (width >= 2) SetRange(f, "0", width >= 5 ? "65535" : Nines(width));
    break;
  case kInteger:
    if (width == 0) width = 6;
    // The minus takes a column, so width 5 allows -9999 at the low end. Narrower fields cannot
    // hold a number outside the type and get no range.
    if (width >= 5) SetRange(f, width >= 6 ? "-32768" : "-" + Nines(width - 1), "32767");
    break;
  case kShortInt:
    if (width == 0) width = 3;
    if (width >= 3) SetRange(f, width == 3 ? "-99" : "-128", "127");
    break;
  case kLongInt:
    if (width == 0) width = 11;
    // Width 10 gives nine nines after the minus, -999999999; from 11 the type's own minimum fits.
    if (width >= 10)
      SetRange(f, width >= 11 ? "-2147483648" : "-" + Nines(width - 1), "2147483647");
    break;
  case kMemo:
    width = 4;
    break;
  }
  f.width = width;
  f.decimals = std::clamp(decimals, -128, 127);
  return tpl;
}

bool VarMissing(const FieldVar& var) {
  return std::visit([](const auto& r) { return r.v == nullptr; }, var);
}

} // namespace

Level* Current() { return CurrentLevel >= 1 ? &Levels[CurrentLevel] : nullptr; }

std::string CountedText(const uint8_t* cs) {
  if (!cs) return {};
  return std::string(reinterpret_cast<const char*>(cs + 1), cs[0]);
}

// The block behind cs must have capacity + 1 bytes. Longer text is cut, and 255 is the ceiling
// because the length is kept in one byte.
void PutCounted(uint8_t* cs, const std::string& text, int capacity) {
  size_t n = std::min<size_t>(text.size(), size_t(std::clamp(capacity, 0, 255)));
  cs[0] = uint8_t(n);
  std::memcpy(cs + 1, text.data(), n);
}

// The table is allocated before CurrentLevel goes up, so on failure the level in use stays as it
// was.
bool OpenLevel() {
  if (CurrentLevel >= kMaxLevels) {
    errors::RaiseError(220, "Attempting to nest GETS beyond " + std::to_string(CurrentLevel) +
                                " levels [ReadGets]");
    return false;
  }
  void* t = platform::MaxAvail() >= kTableBytes ? platform::GetMem(kTableBytes) : nullptr;
  if (!t) {
    errors::RaiseError(217, "Preparing for level " + std::to_string(CurrentLevel + 1) +
                                " of nested GETS [ReadGets]");
    return false;
  }
  ++CurrentLevel;
  Levels[CurrentLevel] = Level{static_cast<GetField**>(t), 0, nullptr};
  return true;
}

void CloseLevel() {
  // Level 1 stays open until the exit procedure, which frees its table itself.
  if (CurrentLevel <= 1) return;
  // ClearGets works on the current level, so it has to run before the table is freed and the level
  // number drops.
  ClearGets();
  platform::FreeMem(Levels[CurrentLevel].table);
  Levels[CurrentLevel] = Level{};
  --CurrentLevel;
}

} // namespace detail

using namespace detail;

void SayGet(int col, int row, const std::string& labelIn, FieldVar var, int width, int decimals) {
  Level* L = Current();
  if (!L) return;
  const std::string label = labelIn.substr(0, 255);
  if (L->count >= kMaxGets) {
    screen::WriteAt(col, row, "Too many GETs");
    return;
  }
  const TypeCode type = TypeOf(var);
  if (type == kMemo && !MemoEditor) {
    errors::RaiseError(220, "Memo unit not linked into program. [SayGet]");
    return;
  }
  if (VarMissing(var)) {
    errors::RaiseError(220, "No variable for " + label + " [SayGet]");
    return;
  }

  int c = col, r = row;
  if (screen::RowColMode) screen::ConvertPosition(col, row, c, r);
  int wl, wt, wr, wb;
  platform::GetConsoleWindow(wl, wt, wr, wb);
  // Positions are relative to the console window, fields are kept in screen positions: in a window
  // starting at column 5, column 3 becomes 7.
  c += wl - 1;
  r += wt - 1;

  // The field record, the label copy and (dates, times, reals) the template.
  GetField probe;
  // Width and template are worked out on a local record first, since the size of the template
  // block depends on them and nothing has to be undone yet.
  probe.type = type;
  probe.var = var;
  const std::string tpl = ApplyTypeRules(probe, width, decimals);
  const bool needsTemplate = type == kDate || type == kTime || type == kReal;
  void* rec =
      platform::MaxAvail() >= sizeof(GetField) ? platform::GetMem(sizeof(GetField)) : nullptr;
  // Each block is requested only if the one before it was obtained, so on failure only the label
  // and the record can need freeing. The record is still raw memory at that point and gets no
  // destructor call.
  uint8_t* lab = rec ? TakeCounted(label, label.size() + 1) : nullptr;
  uint8_t* pic = (lab && needsTemplate) ? TakeCounted(tpl, size_t(probe.width) + 1) : nullptr;
  if (!rec || !lab || (needsTemplate && !pic)) {
    if (lab) platform::FreeMem(lab);
    if (rec) platform::FreeMem(rec);
    PlaceCursor(r, c);
    errors::RaiseError(217, "[SayGet]");
    return;
  }

  GetField* f = new (rec) GetField(std::move(probe));
  f->label = lab;
  f->picture = pic;
  f->pictureSize = pic ? f->width + 1 : 0;
  f->row = r;
  f->col = c;
  f->sayAttr = screen::StdAttr;
  f->getAttr = screen::EnhAttr;
  // The input area follows the label directly: a six-character label at column 10 puts an
  // eight-wide area in columns 16 to 23.
  f->startCol = c + int(label.size());
  f->endCol = f->startCol + f->width - 1;
  L->table[L->count++] = f;
  // Numbers start at 1, so field n sits at table index n - 1.
  f->number = L->count;

  DrawSay(*f);
  if (f->endCol < platform::VideoColumns()) PlaceCursor(f->row, f->endCol + 2);
}

// What a picture may change depends on the type. Dates ignore it, times look only for a leading H,
// reals only for Z as the second character; the remaining types take a full template or an at sign
// with a function letter.
void PICTURE(const std::string& textIn) {
  GetField* f = LastField();
  if (!f) return;
  const std::string text = textIn.substr(0, 255);
  if (f->type == kDate) return;
  if (f->type == kTime) {
    if (!text.empty() && (text[0] == 'H' || text[0] == 'h')) f->decimals = 1;
    return;
  }
  if (f->type == kReal) {
    if (text.size() >= 2 && (text[1] == 'Z' || text[1] == 'z')) {
      f->funcLetter = 'Z';
      DrawSay(*f);
    }
    return;
  }

  if (text.empty() && f->type != kMemo) return; // an empty template would leave no position
  const bool at = !text.empty() && text[0] == '@' && f->type != kMemo;
  if (at && text.size() < 2) return; // a lone at sign names no letter
  // The block must hold the longer of the template and the field's width, plus the length byte.
  // "@R 99-99" has a template of 8 - 3 = 5 characters and so needs at least 6 bytes.
  size_t bytes;
  if (!at)
    bytes = text.size() + 1;
  else if (text.size() == 2)
    bytes = size_t(f->width) + 1;
  else
    bytes = std::max(text.size() - 3, size_t(f->width)) + 1;

  if (f->picture) {
    platform::FreeMem(f->picture);
    // Cleared at once, because the request below can fail and FreeField would otherwise free the
    // old block a second time.
    f->picture = nullptr;
    f->pictureSize = 0;
  }
  uint8_t* pic = TakeCounted("", bytes);
  if (!pic) {
    PlaceCursor(f->row, f->col);
    errors::RaiseError(217, "[PICTURE]");
    return;
  }
  f->picture = pic;
  f->pictureSize = int(bytes);

  if (at) {
    const uint8_t letter = uint8_t(text[1]);
    const uint8_t up = screen::UpCaseChar(letter);
    f->funcLetter = letter;
    if (up == 'R') f->required = true;
    std::string tpl;
    // E, K, R and Z only set behaviour and imply no template. Another letter is repeated over the
    // field's width, so "@!" on a five-wide field gives "!!!!!".
    if (up != 'E' && up != 'K' && up != 'R' && up != 'Z')
      tpl.assign(size_t(f->width), char(letter));
    if (text.size() > 3) tpl = text.substr(3);
    // A bare function letter such as "@K" leaves the field without a template, and its input area
    // keeps the width it had.
    if (tpl.empty()) {
      platform::FreeMem(f->picture);
      f->picture = nullptr;
      f->pictureSize = 0;
    } else {
      PutCounted(f->picture, tpl, f->pictureSize - 1);
      // From here on the template's length, not the declared width, sets where the input area
      // ends.
      f->endCol = f->startCol + int(tpl.size()) - 1;
    }
  } else {
    PutCounted(f->picture, text, f->pictureSize - 1);
    if (f->type != kMemo) f->endCol = f->startCol + int(text.size()) - 1;
  }
  if (f->funcLetter == 'Z') DrawSay(*f);
}

void SetGetRange(const std::string& minimum, const std::string& maximum) {
  GetField* f = LastField();
  if (!f) return;
  struct Limit {
    double lo, hi;
    const char *loText, *hiText;
  };
  Limit lim{};
  bool narrow = true;
  switch (f->type) {
  case kByte:
    lim = {0, 255, "0", "255"};
    break;
  case kWord:
    lim = {0, 65535, "0", "65535"};
    break;
  case kInteger:
    lim = {-32768, 32767, "-32768", "32767"};
    break;
  case kShortInt:
    lim = {-128, 127, "-128", "127"};
    break;
  case kLongInt:
    // Shown with thousands separators where the comma is one; under a
    // decimal comma that text would read as -2.147, so it goes plain there.
    if (DecimalSep() == '.')
      lim = {-2147483648.0, 2147483647.0, "-2,147,483,648", "2,147,483,647"};
    else
      lim = {-2147483648.0, 2147483647.0, "-2147483648", "2147483647"};
    break;
  case kChar:
  case kDate:
  case kTime:
  case kReal:
    // For characters the first text is a set, and dates, times and reals have no fixed type limits
    // to hold them to.
    narrow = false;
    break;
  default:
    return;
  }
  // Replaces the range that SayGet derived from the width.
  SetRange(*f, minimum, maximum);
  if (!narrow) return;
  // Limits outside the type are pulled back to it: -5 and 300 on a byte field become 0 and 255.
  // The comparison works on the stored, possibly shortened texts.
  if (TextToNumber(f->rangeMin) < lim.lo) f->rangeMin = lim.loText;
  if (TextToNumber(f->rangeMax) > lim.hi) f->rangeMax = lim.hiText;
}

void SetGetRequired() {
  if (GetField* f = LastField()) f->required = true;
}

// `col` is the column of the input area, not of the label. Fields with a template are left alone,
// since their length is tied to it. The editor picks up a new width through Refit.
void PlaceGet(int n, int col, int row, int width) {
  Level* L = Current();
  if (!L || n < 1 || n > L->count) return;
  GetField& f = *L->table[n - 1];
  if (f.type != kString || f.picture) return;
  // room for the typed text and the cursor after it
  const int area = std::max(width, int(ReadingTextOf(f).size()) + 1);
  // The label moves by the same distance, which needs the old startCol: a label at 10 with its
  // area at 16 moves to 14 when the area goes to 20.
  f.col += col - f.startCol;
  f.startCol = col;
  f.row = row;
  f.width = area;
  f.endCol = col + area - 1;
}

// Draws labels and values at the new place but does not blank the old one.
void MoveGets(int dCol, int dRow) {
  Level* L = Current();
  if (!L) return;
  for (int i = 0; i < L->count; ++i) {
    GetField& f = *L->table[i];
    f.col += dCol, f.startCol += dCol, f.endCol += dCol, f.row += dRow;
    PutText(f.row, f.col, CountedText(f.label), f.sayAttr);
    DrawGet(f);
  }
}

void SetGetClearFirst() {
  if (GetField* f = LastField()) f->clearFirst = true;
}

void SetGetDateCheck() {
  if (GetField* f = LastField(); f && f->type == kString) f->dateText = true;
}

// The hook runs when editing of the field begins, before the first key is read; the value is
// loaded again afterwards.
void SetGetWhen(GetHook hook) {
  if (GetField* f = LastField()) f->when = std::move(hook);
}

// The hook runs after CheckField has passed and before the text is stored. Leaving by an abort key
// skips it.
void SetGetValid(GetHook hook) {
  if (GetField* f = LastField()) f->valid = std::move(hook);
}

void ClearGets() {
  Level* L = Current();
  if (!L) return;
  // Goes from the last field down and keeps count in step, so the table holds no pointer to a
  // freed record. The table itself stays for new fields.
  while (L->count > 0) {
    FreeField(L->table[L->count - 1]);
    L->table[--L->count] = nullptr;
  }
}

int GetLevel() { return CurrentLevel; }

int PendingGets() {
  Level* L = Current();
  return L ? L->count : 0;
}

namespace {

void ExitForms() {
  while (CurrentLevel > 1) CloseLevel();
  // CloseLevel refuses to close level 1, so its fields and table are released here.
  if (CurrentLevel == 1) {
    ClearGets();
    platform::FreeMem(Levels[1].table);
    Levels[1] = Level{};
    CurrentLevel = 0;
  }
  SGEditText = nullptr;
  screen::SetCursorShape(StartCursorShape);
}

} // namespace

void InitForms() {
  // Tables of an earlier run belong to an arena that may have been
  // re-initialised since; they are forgotten, not freed.
  for (auto& L : Levels) L = Level{};
  CurrentLevel = 0;
  SGEditText = nullptr;
  void* t = platform::MaxAvail() >= kTableBytes ? platform::GetMem(kTableBytes) : nullptr;
  // On failure CurrentLevel is still 0, so later declaring calls return without touching a table.
  if (!t) {
    errors::RaiseError(217, "For GET table [SAYGET4]");
    return;
  }
  Levels[1].table = static_cast<GetField**>(t);
  CurrentLevel = 1;
  SGInsert = false;
  SGBeepFreq = 550;
  SGBeepTime = 100;
  SGBeepCount = 0;
  EscapeEnabled = false;
  MessageRow = 1;
  SGReadResult = 0;
  SGLastKey = 0;
  LoadCountryClasses();
  screen::InsertModeOn = [] { return SGInsert; };
  StartCursorShape = screen::GetCursorShape();
  // After two start-ups the first exit procedure holds 1 while InitGeneration is 2, so it does
  // nothing and only the second one cleans up.
  const unsigned generation = ++InitGeneration;
  platform::AddExitProc([generation] {
    if (generation == InitGeneration) ExitForms();
  });
}

} // namespace forms

// Value texts of fields, loading the edit text and storing it back into the
// caller's variable.
#include <algorithm>
#include <cmath>

#include "forms/forms_internal.h"
#include "screen/colors.h"
#include "screen/numbers.h"
#include "screen/strings.h"

namespace forms::detail {

// Converts between a caller's variable and the text of its field on screen. ValueText picks a text
// by field type, sends numbers through FormatNumber, fits the result to the input area and lays
// the picture's literals over it; the Draw functions put such texts on the screen. StoreText goes
// the other way, parsing the edited text and writing through the pointer held in `f.var`. The
// `std::get` calls rely on `f.type` matching the alternative held in `f.var`; a mismatch throws
// `std::bad_variant_access`.
int AreaLength(const GetField& f) { return std::max(f.endCol - f.startCol + 1, 0); }

std::string Template(const GetField& f) {
  if (f.type == kMemo) return {};
  return CountedText(f.picture);
}

bool IsTemplateChar(uint8_t c) {
  switch (c) {
  case '9':
  case '#':
  case 'A':
  case 'a':
  case 'L':
  case 'Y':
  case 'X':
  case 'x':
  case '!':
    return true;
  default:
    return false;
  }
}

// `pos` counts from 0, while byte 0 of the picture is its length, hence the `1 + pos`. Positions
// past the picture's end are not literals.
bool IsLiteral(const GetField& f, int pos) {
  if (f.type == kMemo || !f.picture || pos < 0 || pos >= f.picture[0]) return false;
  return !IsTemplateChar(f.picture[1 + pos]);
}

// Overwrites in place and never lengthens the text: with picture 99/99, "12345" becomes "12/45".
void PutLiterals(const GetField& f, std::string& text) {
  for (int i = 0; i < int(text.size()); ++i)
    if (IsLiteral(f, i)) text[size_t(i)] = char(f.picture[1 + i]);
}

bool IsNumberType(TypeCode t) {
  return t == kByte || t == kReal || t == kWord || t == kInteger || t == kShortInt || t == kLongInt;
}

// Goes through the Real type, the same conversion StoreText uses for a real field.
double TextToNumber(const std::string& text) {
  return screen::RealToDouble(screen::StrToReal(text));
}

namespace {

std::string Fit(std::string s, int len) {
  s.resize(size_t(std::max(len, 0)), ' ');
  return s;
}

std::string Stars(int len) { return std::string(size_t(std::max(len, 0)), '*'); }

double NumberValue(const GetField& f) {
  return std::visit(
      [](const auto& r) -> double {
        using T = std::decay_t<decltype(r)>;
        if constexpr (std::is_same_v<T, RealVar>)
          return screen::RealToDouble(*r.v);
        else if constexpr (std::is_same_v<T, ByteVar> || std::is_same_v<T, WordVar> ||
                           std::is_same_v<T, IntegerVar> || std::is_same_v<T, ShortIntVar> ||
                           std::is_same_v<T, LongIntVar>)
          return double(*r.v);
        else
          return 0;
      },
      f.var);
}

// Returns a reference, so the fallback is static and outlives the call.
const std::string& TextOf(const GetField& f) {
  static const std::string empty;
  if (auto* d = std::get_if<DateVar>(&f.var)) return *d->v;
  if (auto* t = std::get_if<TimeVar>(&f.var)) return *t->v;
  if (auto* s = std::get_if<StringVar>(&f.var)) return *s->v;
  return empty;
}

// Cuts to the variable's capacity, at most 255 characters; a shorter text is not padded.
void StoreCounted(std::string* v, int capacity, std::string text) {
  text.resize(std::min(text.size(), size_t(std::clamp(capacity, 0, 255))));
  *v = std::move(text);
}

} // namespace

// A number that doesn't fit is shown as stars, never cut: 1234 in an area of 3 gives "***" and
// sets `overflow`. `overflow` may be null.
std::string FormatNumber(const GetField& f, double value, bool* overflow) {
  const int len = AreaLength(f);
  std::string s;
  if (f.type == kReal)
    s = screen::RealToText(screen::MakeReal(value), len, f.decimals);
  else if (std::isfinite(value) && std::fabs(value) < 1e18) {
    // Not clamped to the variable's type: a typed value beyond it must reach
    // the range check as typed.
    s = std::to_string(int64_t(std::trunc(value)));
    // Right-aligns whole numbers: -5.7 in an area of 4 is truncated to -5 and gives "  -5".
    if (int(s.size()) < len) s.insert(0, size_t(len) - s.size(), ' ');
  } else {
    s = Stars(len + 1); // overflows any input area
  }
  const bool over = int(s.size()) > len;
  if (overflow) *overflow = over;
  return over ? Stars(len) : Fit(s, len);
}

std::string ValueText(const GetField& f, bool* overflow, bool forEdit) {
  const int len = AreaLength(f);
  if (overflow) *overflow = false;
  std::string s;
  switch (f.type) {
  case kLogical:
    s = std::string(1, Classes.displayPair[*std::get<LogicalVar>(f.var).v ? 1 : 0]);
    break;
  case kChar:
    s = std::string(1, char(*std::get<CharVar>(f.var).v));
    break;
  case kMemo:
    // Only the case of the word tells whether the memo variable is nonzero.
    s = *std::get<MemoVar>(f.var).v != 0 ? "MEMO" : "memo";
    break;
  case kDate:
  case kTime:
  case kString:
    s = TextOf(f);
    break;
  default: {
    const double v = NumberValue(f);
    // A zero shown as blanks skips FormatNumber, so `overflow` keeps the false set at the start.
    if (f.funcLetter == 'Z' && v == 0)
      s = std::string(size_t(len), ' ');
    else
      s = FormatNumber(f, v, overflow);
    break;
  }
  }
  // Must come before PutLiterals, which reaches only positions the text already has; a short value
  // would otherwise lose its later literals.
  s = Fit(s, len);
  // Shown numbers carry no template literals; a loaded real gets its
  // separator back even when its value shows as blanks.
  if (forEdit || !IsNumberType(f.type)) PutLiterals(f, s);
  return s;
}

void StoreText(GetField& f, const std::string& text) {
  switch (f.type) {
  case kLogical: {
    // Empty text counts as a blank. A character in neither letter list leaves the variable
    // unchanged, and the false letters are tested first.
    const uint8_t c = text.empty() ? ' ' : screen::UpCaseChar(uint8_t(text[0]));
    uint8_t* v = std::get<LogicalVar>(f.var).v;
    if (Classes.falseLetters.find(char(c)) != std::string::npos)
      *v = 0;
    else if (Classes.trueLetters.find(char(c)) != std::string::npos)
      *v = 1;
    break;
  }
  // Out-of-range input is clamped, so 300 stores 255.
  case kByte:
    *std::get<ByteVar>(f.var).v = uint8_t(std::clamp<int>(screen::StrToInt(text), 0, 255));
    break;
  case kShortInt:
    *std::get<ShortIntVar>(f.var).v =
        int8_t(std::clamp<int32_t>(screen::StrToLong(text), -128, 127));
    break;
  case kChar:
    *std::get<CharVar>(f.var).v = text.empty() ? uint8_t(' ') : uint8_t(text[0]);
    break;
  case kInteger:
    *std::get<IntegerVar>(f.var).v = screen::StrToInt(text);
    break;
  // Keeps the low 16 bits instead of clamping: 65537 stores 1.
  case kWord:
    *std::get<WordVar>(f.var).v = uint16_t(uint32_t(screen::StrToLong(text)) & 0xFFFF);
    break;
  case kLongInt:
    *std::get<LongIntVar>(f.var).v = screen::StrToLong(text);
    break;
  case kReal:
    *std::get<RealVar>(f.var).v = screen::StrToReal(text);
    break;
  case kDate:
  case kTime:
  case kString: {
    std::string s = Fit(text, f.width);
    // For a string field, nonzero `decimals` acts as a flag to trim both ends; otherwise the
    // padding up to `f.width` is stored too, as far as the capacity allows.
    if (f.type == kString && f.decimals != 0) s = screen::TrimLeft(screen::TrimRight(s));
    if (auto* d = std::get_if<DateVar>(&f.var))
      StoreCounted(d->v, d->capacity, s);
    else if (auto* t = std::get_if<TimeVar>(&f.var))
      StoreCounted(t->v, t->capacity, s);
    else if (auto* sv = std::get_if<StringVar>(&f.var))
      StoreCounted(sv->v, sv->capacity, s);
    break;
  }
  // The text is only a marker for the memo, so nothing is written back.
  case kMemo:
    break;
  }
}

void DrawSay(const GetField& f) {
  PutText(f.row, f.col, CountedText(f.label), f.sayAttr);
  PutText(f.row, f.startCol, ValueText(f), f.sayAttr);
}

void DrawGet(const GetField& f) { PutText(f.row, f.startCol, ValueText(f), f.getAttr); }

// Draws the text as passed, without reading the variable; a nonzero `FieldColor` takes precedence
// over the field's own attribute.
void DrawEdit(const GetField& f, const std::string& text) {
  PutText(f.row, f.startCol, text, screen::FieldColor ? screen::FieldColor : f.getAttr);
}

} // namespace forms::detail

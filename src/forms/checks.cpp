// Checks made when a field is left: required fields, dates, times, ranges,
// and the range message.
#include <algorithm>

#include "errors/dates.h"
#include "errors/errors.h"
#include "forms/forms_internal.h"
#include "platform/display.h"
#include "screen/colors.h"
#include "screen/draw.h"

namespace forms::detail {

namespace {

// Decides whether a field may be left with the text it now holds. CheckField is the entry: it
// tests date text held in a string field first, then the field's own type, then the range, and
// only then acts on the verdict for required and invalid fields. The date and time helpers cut the
// text into parts at fixed positions that follow DateFormat and the field's width, and ranges
// compare those parts as one number. A false result keeps the user in the field, so the editor
// must not store the text before this check has passed.
struct DateParts {
  std::string year, month, day;
};

// A start past the end gives an empty text, where substr alone would throw; short texts can
// therefore be split without a length check first.
std::string Part(const std::string& s, size_t from, size_t n) {
  return from < s.size() ? s.substr(from, n) : std::string();
}

// Day, month and year texts by the positions of the current DateFormat.
// A field of width 10 holds four-digit years.
DateParts SplitDate(const GetField& f, const std::string& t) {
  const bool four = f.width == 10;
  switch (errors::DateFormat) {
  case 0:
    // "12/31/2024" in a ten-wide field gives month 12 from position 0, day 31 from 3 and year 2024
    // from 6.
    return {Part(t, 6, four ? 4 : 2), Part(t, 0, 2), Part(t, 3, 2)};
  case 1:
    if (four) return {Part(t, 0, 4), Part(t, 5, 2), Part(t, 8, 2)};
    return {Part(t, 0, 2), Part(t, 3, 2), Part(t, 6, 2)};
  default:
    return {Part(t, 6, four ? 4 : 2), Part(t, 3, 2), Part(t, 0, 2)};
  }
}

// An empty part counts as not numeric, so a text too short to reach its year fails here.
bool AllDigits(const std::string& s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Blanks become zeros rather than being dropped, so the digits keep their places: "1 " reads as
// 10, not 1.
std::string ZeroFilled(std::string s) {
  for (char& c : s)
    if (c == ' ') c = '0';
  return s;
}

// Digits of a date or time as one number, for range comparisons.
double AsNumber(const GetField& f, const std::string& t) {
  std::string digits;
  if (f.type == kDate) {
    DateParts p = SplitDate(f, t);
    // With the year first and the day last, numeric order is calendar order: 31 December 2024
    // becomes 20241231. The limits go through the same split, so they must be written in the
    // field's own layout.
    digits = p.year + p.month + p.day;
  } else {
    // "12:30:45" becomes 123045. In a five-wide time the third part is empty and "12:30" becomes
    // 1230.
    digits = Part(t, 0, 2) + Part(t, 3, 2) + Part(t, 6, 2);
  }
  digits = ZeroFilled(digits);
  double v = 0;
  for (char c : digits) v = v * 10 + ((c >= '0' && c <= '9') ? c - '0' : 0);
  return v;
}

bool InRange(const GetField& f, const std::string& text) {
  if (f.type == kChar) {
    const char c = text.empty() ? ' ' : text[0];
    // For a character field rangeMin is not a lower bound but the set of accepted characters, and
    // rangeMax plays no part. An empty text is looked up as a blank.
    return f.rangeMin.find(c) != std::string::npos;
  }
  double v, lo, hi;
  if (f.type == kDate || f.type == kTime) {
    v = AsNumber(f, text);
    lo = AsNumber(f, f.rangeMin);
    hi = AsNumber(f, f.rangeMax);
  } else {
    v = TextToNumber(text);
    lo = TextToNumber(f.rangeMin);
    hi = TextToNumber(f.rangeMax);
  }
  return lo <= v && v <= hi;
}

// Counts what the user has entered: template literals stand in the text as well and would make an
// untouched field look filled. "12 -   " under "999-999" has three non-blanks, less one literal,
// which leaves 2.
int NonBlankLessLiterals(const GetField& f, const std::string& text) {
  int n = int(std::count_if(text.begin(), text.end(), [](char c) { return c != ' '; }));
  const std::string tpl = Template(f);
  for (int i = 0; i < int(tpl.size()); ++i)
    if (IsLiteral(f, i)) --n;
  return n;
}

} // namespace

bool DateValid(const GetField& f, const std::string& text) {
  const std::string tpl = Template(f);
  bool allBlank = true;
  for (int i = 0; i < int(text.size()); ++i)
    if (!IsLiteral(f, i) && text[size_t(i)] != ' ') allBlank = false;
  // A blank date is valid here; whether the field may stay empty is decided by the required test
  // in CheckField.
  if (allBlank) return true;

  DateParts p = SplitDate(f, text);
  // Day and month are compared as two-character texts, where "1 " would pass
  // as a day; every digit position of a date that is not blank must hold a
  // digit, or the stored text could not be read back as a date.
  bool ok = AllDigits(p.year) && AllDigits(p.month) && AllDigits(p.day);
  // Comparing as text is sound only because AllDigits has passed: two digits against two digits
  // sort as numbers do.
  if (ok) ok = p.month >= "01" && p.month <= "12" && p.day >= "01" && p.day <= "31";
  if (ok && p.month == "02" && p.day > "29") ok = false;
  if (ok && p.day == "31" &&
      (p.month == "04" || p.month == "06" || p.month == "09" || p.month == "11"))
    ok = false;
  // Only 29 February gets this far, as higher days of that month were refused above.
  if (ok && p.month == "02" && p.day > "28") {
    int y = 0;
    for (char c : p.year)
      if (c >= '0' && c <= '9') y = y * 10 + (c - '0');
    if (!errors::IsLeapYear(y)) ok = false;
  }
  if (ok && f.width == 10 && p.year.size() < 4) ok = false;
  if (!ok) Beep();
  return ok;
}

// Checks a date kept in a string variable, so the year's length comes from FourDigitYears and not
// from the field's width. A wholly blank text passes, a partly filled one fails.
bool TextDateValid(const std::string& text) {
  const size_t y = errors::FourDigitYears ? 4 : 2;
  size_t yp, mp, dp; // 0-based positions
  switch (errors::DateFormat) {
  case 0:
    yp = 6, mp = 0, dp = 3;
    break;
  case 1:
    // The year's length shifts the other parts: month and day start at 5 and 8 after four digits,
    // at 3 and 6 after two.
    yp = 0, mp = y + 1, dp = y + 4;
    break;
  default:
    yp = 6, mp = 3, dp = 0;
    break;
  }
  auto pick = [&](size_t from, size_t n) {
    std::string s = Part(text, from, n);
    // Padding keeps a short text from passing: "12/3" yields the day "3 ", which is not all
    // digits.
    s.resize(n, ' ');
    return s;
  };
  const std::string year = pick(yp, y), month = pick(mp, 2), day = pick(dp, 2);
  if ((year + month + day).find_first_not_of(' ') == std::string::npos) return true;
  if (!AllDigits(year) || !AllDigits(month) || !AllDigits(day)) return false;
  const int yv = std::stoi(year), mv = std::stoi(month), dv = std::stoi(day);
  // Year 0000 is refused, while 00 as a two-digit year is accepted.
  if (y == 4 && yv == 0) return false;
  if (mv < 1 || mv > 12 || dv < 1) return false;
  static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Two-digit years are stored in 1928..2027 or so, where every fourth is leap.
  const bool leap = y == 4 ? errors::IsLeapYear(yv) : yv % 4 == 0;
  return dv <= days[mv - 1] + (mv == 2 && leap ? 1 : 0);
}

// Changes the caller's text: blanks outside literals become zeros, so "1 :30" turns into "10:30"
// and is stored that way.
bool TimeValid(const GetField& f, std::string& text) {
  for (int i = 0; i < int(text.size()); ++i)
    if (!IsLiteral(f, i) && text[size_t(i)] == ' ') text[size_t(i)] = '0';
  bool ok = Part(text, 3, 2) <= "59";
  // In a five-wide time the first pair is held to 59 as well, unless PICTURE has set decimals to 1
  // for a text starting with H.
  if (f.width == 8)
    ok = ok && Part(text, 6, 2) <= "59";
  else if (f.decimals == 0)
    ok = ok && Part(text, 0, 2) <= "59";
  if (!ok) Beep();
  return ok;
}

void ShowRangeMessage(const GetField& f) {
  int row = MessageRow + (screen::RowColMode ? 1 : 0);
  row = std::clamp(row, 1, 25);
  row = std::min(row, platform::VideoRows());
  // One row of 80 cells at two bytes each; the row is put back from here once a key has been
  // pressed.
  uint8_t saved[80 * 2];
  screen::CopyFromScreen(row, 1, 80, saved);
  screen::WriteCells(row, 1, std::string(80, ' '), screen::StdAttr);
  std::string msg = "Range = " + f.rangeMin;
  if (f.type != kChar) msg += " to " + f.rangeMax;
  msg += "   Press any key...";
  screen::WriteCells(row, 19, msg, screen::StdAttr);
  PlaceCursor(row, 19 + int(msg.size()));
  // An extended key arrives as 0 followed by a scan code. The rest is drained too, or the scan
  // code would reach the field as a typed character.
  errors::WaitKey();
  while (errors::KeyWaiting()) errors::WaitKey();
  screen::CopyToScreen(row, 1, 80, saved);
}

// `inside` is true when the key ends the whole reading. An invalid date or time that is not
// required then passes, while date text, range and required failures still hold the user in the
// field.
bool CheckField(GetField& f, std::string& text, bool inside) {
  // A date the table could not store fails whichever way the field is left.
  if (f.dateText && !TextDateValid(text)) {
    Beep();
    return false;
  }
  bool valid = true;
  if (f.type == kDate)
    valid = DateValid(f, text);
  else if (f.type == kTime)
    valid = TimeValid(f, text);
  if (f.required) {
    switch (f.type) {
    case kLogical:
    case kChar:
      valid = !text.empty() && text[0] != ' ';
      break;
    case kDate:
    case kTime:
      // DateValid accepts a blank date, so a required one is caught here by its blanks.
      valid = valid && text.find(' ') == std::string::npos;
      break;
    case kMemo:
      break;
    default:
      valid = NonBlankLessLiterals(f, text) > 0;
      break;
    }
  }
  // A blank date counts as 0 in this test, so a ranged date field left empty fails a lower limit
  // that is a real date.
  if (f.ranged && !InRange(f, text)) {
    Beep();
    ShowRangeMessage(f);
    return false;
  }
  if (f.required && !valid) {
    Beep();
    return false;
  }
  if ((f.type == kDate || f.type == kTime) && !valid && !inside) {
    Beep();
    return false;
  }
  return true;
}

} // namespace forms::detail

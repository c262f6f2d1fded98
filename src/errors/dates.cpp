// Date texts: built in the internal order MM/DD/YY(YY) and shown in the
// country's order.
#include "errors/dates.h"

#include "errors/errors.h"
#include "platform/clock.h"

#include <cmath>

namespace errors {

bool FourDigitYears = false;

void TwoDigitYears() { FourDigitYears = false; }

namespace {

// Right-aligned in a field of `width`, as a formatted number write does.
std::string Padded(int value, size_t width) {
  std::string s = std::to_string(value);
  if (s.size() < width) s.insert(0, width - s.size(), ' ');
  return s;
}

std::string Part(const std::string& s, size_t pos, size_t len) {
  return pos < s.size() ? s.substr(pos, len) : "";
}

} // namespace

int CenturyBase() { return platform::GetDate().year / 100 * 100; }

bool IsLeapYear(int year) { return year % 400 == 0 || (year % 4 == 0 && year % 100 != 0); }

std::string ZeroFill(const std::string& s) {
  std::string r = s;
  for (char& c : r)
    if (c == ' ') c = '0';
  return r;
}

std::string DateToCountry(const std::string& internal) {
  if (DateFormat == 0) return internal;
  const std::string year = Part(internal, 6, FourDigitYears ? 4 : 2);
  const std::string month = Part(internal, 0, 2);
  const std::string day = Part(internal, 3, 2);
  if (DateFormat == 1) return year + "." + month + "." + day;
  const char sep = DateFormat == 3 ? '-' : '.';
  return day + sep + month + sep + year;
}

std::string DateFrom(int16_t year, int16_t month, int16_t day) {
  const std::string monthText = Padded(month, 2);
  const std::string dayText = Padded(day, 2);
  int fullYear = year;
  if (year < 100) fullYear += CenturyBase();
  std::string yearText = Padded(fullYear, 4);
  // Two-digit mode shows the last two digits of any year, so that every
  // country order takes the same year digits.
  if (!FourDigitYears && yearText.size() > 2) yearText = yearText.substr(yearText.size() - 2);

  const bool valid = month >= 1 && month <= 12 && day >= 1 && day <= 31 &&
                     !(month == 2 && day > 28 && !IsLeapYear(fullYear));
  if (!valid) {
    RaiseError(220, ZeroFill("[DateFrom(" + yearText + "," + monthText + "," + dayText + ")]"));
    return "";
  }
  return DateToCountry(ZeroFill(monthText + "/" + dayText + "/" + yearText)).substr(0, 10);
}

std::string TodayText() {
  const platform::DosDate d = platform::GetDate();
  const int year = FourDigitYears ? d.year : d.year % 100;
  return DateFrom(int16_t(year), d.month, d.day);
}

void SyncBiosClock() {
  const platform::DosTime t = platform::GetTime();
  const double seconds = t.hour * 3600.0 + t.minute * 60.0 + t.second + t.hundredths / 100.0;
  const uint32_t ticks = uint32_t(std::trunc(seconds * 18.2064819));
  if (ticks != platform::BiosTicks()) platform::SetBiosTicks(ticks);
}

} // namespace errors

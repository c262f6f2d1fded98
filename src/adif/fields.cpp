// ADIF field values and the log's stored texts: bands, frequencies, times,
// dates and the text conversion between code page 437 and UTF-8.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "adif/adif.h"
#include "platform/keyboard.h"

namespace adif {

namespace {

struct Band {
  const char* name;
  double low, high; // MHz, both edges in the band
};

// The ADIF band enumeration.
constexpr Band kBands[] = {
    {"2190m", 0.1357, 0.1378},   {"630m", 0.472, 0.479},      {"560m", 0.501, 0.504},
    {"160m", 1.8, 2.0},          {"80m", 3.5, 4.0},           {"60m", 5.06, 5.45},
    {"40m", 7.0, 7.3},           {"30m", 10.1, 10.15},        {"20m", 14.0, 14.35},
    {"17m", 18.068, 18.168},     {"15m", 21.0, 21.45},        {"12m", 24.89, 24.99},
    {"10m", 28.0, 29.7},         {"8m", 40.0, 45.0},          {"6m", 50.0, 54.0},
    {"5m", 54.000001, 69.9},     {"4m", 70.0, 71.0},          {"2m", 144.0, 148.0},
    {"1.25m", 222.0, 225.0},     {"70cm", 420.0, 450.0},      {"33cm", 902.0, 928.0},
    {"23cm", 1240.0, 1300.0},    {"13cm", 2300.0, 2450.0},    {"9cm", 3300.0, 3500.0},
    {"6cm", 5650.0, 5925.0},     {"3cm", 10000.0, 10500.0},   {"1.25cm", 24000.0, 24250.0},
    {"6mm", 47000.0, 47200.0},   {"4mm", 75500.0, 81000.0},   {"2.5mm", 119980.0, 123000.0},
    {"2mm", 134000.0, 149000.0}, {"1mm", 241000.0, 250000.0}, {"submm", 300000.0, 7500000.0},
};

std::string Trim(std::string_view s) {
  size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t')) ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t')) --b;
  return std::string(s.substr(a, b - a));
}

// The number of an all-digit text (at most nine digits).
int DigitsValue(std::string_view s) {
  int v = 0;
  for (char c : s) v = v * 10 + (c - '0');
  return v;
}

bool AllDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// Digits with at most one decimal point (a comma counts as one), nothing
// else; the text with a point, or "" when it is not such a number.
std::string DecimalText(std::string_view s) {
  std::string t = Trim(s);
  bool point = false, digit = false;
  for (char& c : t) {
    if (c == ',') c = '.';
    if (c == '.') {
      if (point) return "";
      point = true;
    } else if (c >= '0' && c <= '9') {
      digit = true;
    } else {
      return "";
    }
  }
  return digit ? t : "";
}

// Whether kept (t rounded to fewer decimals) is off t by more than a
// billionth of t (of 1 below 1), worked exactly: both as whole numbers of
// t's decimals, t of at most 16 characters.
bool RoundingLoses(std::string_view t, std::string_view kept, size_t decimals) {
  using Wide = unsigned __int128;
  auto whole = [](std::string_view s, size_t zeros) {
    Wide v = 0;
    for (char c : s)
      if (c != '.') v = v * 10 + Wide(c - '0');
    while (zeros--) v *= 10;
    return v;
  };
  const size_t keptDecimals = kept.size() - kept.find('.') - 1;
  const Wide exact = whole(t, 0), rounded = whole(kept, decimals - keptDecimals);
  const Wide off = rounded > exact ? rounded - exact : exact - rounded;
  Wide one = 1;
  for (size_t i = 0; i < decimals; ++i) one *= 10;
  return off * 1000000000u > std::max(exact, one);
}

} // namespace

void PutField(std::string& out, std::string_view name, std::string_view value) {
  out += '<';
  out += name;
  out += ':';
  out += std::to_string(value.size());
  out += '>';
  out += value;
}

std::string BandOf(double mhz) {
  for (const Band& b : kBands)
    if (mhz >= b.low && mhz <= b.high) return b.name;
  return "";
}

std::string Cp437ToUtf8(std::string_view s, bool multiLine) {
  std::string out;
  out.reserve(s.size());
  for (unsigned char c : s) {
    if (c == 0) {
      out += ' ';
    } else if (c < 0x7F && (c >= 0x20 || (multiLine && c == '\t'))) {
      out += char(c);
    } else {
      platform::AppendUtf8(out, platform::UnicodeFromCp437(c));
    }
  }
  return out;
}

std::string Utf8ToCp437(std::string_view s, bool multiLine) {
  // Printable ASCII is itself in the code page: the usual value.
  size_t plain = 0;
  while (plain < s.size() && s[plain] >= 0x20 && s[plain] < 0x7F) ++plain;
  if (plain == s.size()) return std::string(s);
  std::string out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    char32_t u;
    size_t n = 1;
    if (c < 0x80) {
      u = c;
    } else if (c >= 0xC0 && c < 0xE0 && i + 1 < s.size()) {
      u = char32_t(c & 0x1F) << 6 | (s[i + 1] & 0x3F);
      n = 2;
    } else if (c >= 0xE0 && c < 0xF0 && i + 2 < s.size()) {
      u = char32_t(c & 0x0F) << 12 | char32_t(s[i + 1] & 0x3F) << 6 | (s[i + 2] & 0x3F);
      n = 3;
    } else if (c >= 0xF0 && i + 3 < s.size()) {
      u = 0x110000; // beyond the code page in any case
      n = 4;
    } else {
      u = 0xFFFD;
    }
    i += n;
    if (u < 0x20 || u == 0x7F) {
      out += (multiLine && u == '\t') ? '\t' : ' ';
      continue;
    }
    uint8_t b = platform::Cp437FromUnicode(u);
    out += b == 0 ? '?' : char(b);
  }
  return out;
}

std::string BandName(std::string_view text) {
  std::string t = Trim(text);
  if (t.empty() || t.size() > 6) return ""; // "1.25cm" is the longest name
  for (char& c : t)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  for (const Band& b : kBands)
    if (t == std::string_view(b.name)) return b.name;
  return "";
}

double MhzOf(std::string_view value) {
  std::string t = DecimalText(value);
  if (t.empty()) return 0;
  double v = std::strtod(t.c_str(), nullptr);
  return v > 0 && std::isfinite(v) ? v : 0;
}

std::string FreqToAdif(std::string_view stored) {
  std::string t = DecimalText(stored);
  if (t.empty()) return "";
  double v = std::strtod(t.c_str(), nullptr);
  if (!(v > 0)) return "";
  bool point = t.find('.') != std::string::npos;
  bool kHz = !point && v >= 1000 && !BandOf(v / 1000).empty();
  if (!kHz) {
    if (t[0] == '.') t = "0" + t;
    if (t.back() == '.') t.pop_back();
    return t;
  }
  // Move the point three places left in the text itself, so no binary
  // rounding creeps in: 28400 -> 28.400 -> 28.4.
  std::string digits = t, frac;
  while (digits.size() < 4) digits = "0" + digits;
  frac = digits.substr(digits.size() - 3);
  digits.erase(digits.size() - 3);
  while (digits.size() > 1 && digits[0] == '0') digits.erase(0, 1);
  while (!frac.empty() && frac.back() == '0') frac.pop_back();
  return frac.empty() ? digits : digits + "." + frac;
}

std::string FreqFromAdif(std::string_view value, bool& lossy) {
  lossy = false;
  // The usual case without any rounding: digits, a point and at most three
  // decimals, padded to as many decimals as fit.
  {
    std::string t = DecimalText(value);
    size_t point = t.find('.');
    if (!t.empty() && point != std::string::npos && point > 0 && point <= 4 &&
        (t[0] != '0' || point == 1)) {
      size_t decimals = t.size() - point - 1;
      size_t want = std::min<size_t>(6 - point - 1, 3); // decimals that fit
      // Such a text is above 0 when it has a digit other than 0.
      if (want >= 1 && decimals <= want && t.find_first_of("123456789") != std::string::npos) {
        t.append(want - decimals, '0');
        return t;
      }
      // More decimals than fit: rounded in the text. With at most 15
      // digits the double lies on the same side of every half-way point as
      // the text, so this is what printf gives; a tie (the dropped digits
      // a 5 and zeros) and a carry into a new digit are left to it.
      if (want >= 1 && decimals > want && t.size() <= 16) {
        std::string_view dropped = std::string_view(t).substr(point + 1 + want);
        bool tie = dropped[0] == '5' && dropped.find_first_not_of('0', 1) == std::string::npos;
        std::string kept = t.substr(0, point + 1 + want);
        bool up = dropped[0] >= '5', carried = false;
        for (size_t i = kept.size(); up && i-- > 0;) {
          if (kept[i] == '.') continue;
          if (kept[i] == '9') {
            kept[i] = '0';
            carried = i == 0;
          } else {
            ++kept[i];
            up = false;
          }
        }
        if (!tie && !carried && t.find_first_of("123456789") != std::string::npos) {
          lossy = RoundingLoses(t, kept, decimals);
          return kept;
        }
      }
    }
  }
  double v = MhzOf(value);
  if (!(v > 0)) return "";
  char buf[64];
  auto fits = [&](const char* format, int decimals) {
    int n = std::snprintf(buf, sizeof buf, format, decimals, v);
    if (n <= 0 || n > 6) return false;
    lossy = std::fabs(std::strtod(buf, nullptr) - v) > 1e-9 * (v > 1 ? v : 1);
    return true;
  };
  // A decimal point keeps the value MHz when it is read back, so whole
  // MHz go with a trailing one ("10125.").
  for (int decimals = 3; decimals >= 1; --decimals)
    if (fits("%.*f", decimals)) return buf;
  if (fits("%.*f.", 0)) return buf;
  // Without a point a value whose thousandth lies in a band would be read
  // back as kHz: that one cannot be stored.
  if (fits("%.*f", 0) && BandOf(std::strtod(buf, nullptr) / 1000).empty()) return buf;
  lossy = true;
  return "";
}

std::string TimeToAdif(std::string_view stored) {
  std::string t = Trim(stored);
  std::string hh, mm;
  size_t colon = t.find(':');
  if (colon != std::string::npos) {
    hh = t.substr(0, colon);
    mm = t.substr(colon + 1);
  } else if (t.size() == 4) {
    hh = t.substr(0, 2);
    mm = t.substr(2);
  }
  if (hh.size() == 1) hh = "0" + hh;
  if (hh.size() != 2 || mm.size() != 2 || !AllDigits(hh) || !AllDigits(mm)) return "";
  if (DigitsValue(hh) > 23 || DigitsValue(mm) > 59) return "";
  return hh + mm;
}

std::string TimeFromAdif(std::string_view value) {
  std::string t = Trim(value);
  if ((t.size() != 4 && t.size() != 6) || !AllDigits(t)) return "";
  std::string_view v = t;
  int h = DigitsValue(v.substr(0, 2)), m = DigitsValue(v.substr(2, 2));
  if (h > 23 || m > 59 || (t.size() == 6 && DigitsValue(v.substr(4)) > 59)) return "";
  t.resize(4);
  t.insert(2, 1, ':');
  return t;
}

std::string ValidDate(std::string_view d) {
  std::string t = Trim(d);
  if (t.size() != 8 || !AllDigits(t)) return "";
  std::string_view v = t;
  int y = DigitsValue(v.substr(0, 4)), m = DigitsValue(v.substr(4, 2)),
      day = DigitsValue(v.substr(6));
  static const int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (y < 1930 || m < 1 || m > 12 || day < 1) return "";
  bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  int most = lengths[m - 1] + (m == 2 && leap ? 1 : 0);
  return day <= most ? t : "";
}

} // namespace adif

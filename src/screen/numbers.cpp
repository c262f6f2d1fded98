#include "screen/numbers.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "errors/errors.h"
#include "platform/clock.h"
#include "screen/strings.h"

namespace screen {

char DecimalSeparator() {
  uint8_t c = errors::Country;
  return (c == 3 || c == 5) ? ',' : '.';
}

namespace {

// The common clean-up: trim, one leading '+', thousands separators and one
// '$' out, cut at the first blank, then the leading run of characters that
// belong to a number (digits, '-', and the separator when `withSep`).
std::string CleanNumber(const std::string& s, bool withSep) {
  char sep = DecimalSeparator();
  char thousands = sep == '.' ? ',' : '.';
  std::string t = TrimRight(TrimLeft(s));
  if (!t.empty() && t[0] == '+') t.erase(0, 1);
  std::string u;
  bool dollar = false;
  for (char ch : t) {
    if (ch == thousands) continue;
    if (ch == '$' && !dollar) {
      dollar = true;
      continue;
    }
    u += ch;
  }
  size_t blank = u.find(' ');
  if (blank != std::string::npos) u.resize(blank);
  size_t n = 0;
  while (n < u.size() && ((u[n] >= '0' && u[n] <= '9') || u[n] == '-' || (withSep && u[n] == sep)))
    ++n;
  return u.substr(0, n);
}

// An optional '-' and the digits after it, saturating; other text ends it.
int64_t LeadingInteger(const std::string& t) {
  size_t i = 0;
  bool negative = false;
  if (i < t.size() && t[i] == '-') negative = true, ++i;
  int64_t v = 0;
  for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) {
    v = v * 10 + (t[i] - '0');
    if (v > (int64_t(1) << 40)) v = int64_t(1) << 40; // far beyond 32 bits
  }
  return negative ? -v : v;
}

// The cleaned text read as a number: '-'? digits [sep digits]; anything
// after the number is ignored. Too large a number gives an infinity, which
// the callers clamp.
double LeadingReal(const std::string& t) {
  char sep = DecimalSeparator();
  std::string norm;
  size_t i = 0;
  if (i < t.size() && t[i] == '-') norm += t[i++];
  int digits = 0;
  while (i < t.size() && t[i] >= '0' && t[i] <= '9') norm += t[i++], ++digits;
  if (i < t.size() && t[i] == sep) {
    norm += '.';
    ++i;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') norm += t[i++], ++digits;
  }
  if (digits == 0) return 0.0;
  double v = 0;
  auto res = std::from_chars(norm.data(), norm.data() + norm.size(), v);
  if (res.ec == std::errc::result_out_of_range)
    return norm[0] == '-' ? -std::numeric_limits<double>::infinity()
                          : std::numeric_limits<double>::infinity();
  return res.ec == std::errc() ? v : 0.0;
}

} // namespace

int16_t StrToInt(const std::string& s) {
  int64_t v = LeadingInteger(CleanNumber(s, false));
  if (v < -32768) v = -32768;
  if (v > 32767) v = 32767;
  return int16_t(v);
}

int32_t StrToLong(const std::string& s) {
  double v = std::trunc(LeadingReal(CleanNumber(s, true)));
  if (v < double(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
  if (v > double(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
  return int32_t(v);
}

Real48 StrToReal(const std::string& s) { return MakeReal(LeadingReal(CleanNumber(s, true))); }

std::string IntToText(int32_t n, int width) {
  std::string t = std::to_string(n);
  if (width > 255) width = 255;
  if (int(t.size()) < width) t.insert(0, size_t(width) - t.size(), ' ');
  return t;
}

std::string RealToText(const Real48& x, int width, int decimals) {
  std::string t = FormatReal(x, width, decimals);
  char sep = DecimalSeparator();
  if (sep != '.' && decimals != 0)
    for (char& c : t)
      if (c == '.') c = sep;
  return t;
}

uint32_t SecondsSinceMidnight() { return uint32_t(platform::BiosTicks() / 18.2065); }

} // namespace screen

/*
 * Converts six-byte reals to and from double, and to and from decimal text. RealToDouble unpacks
 * without loss; RealFromDouble is the single way back and decides rounding, underflow and
 * overflow, with MakeReal and ParseReal on top of it. FormatReal rounds on the decimal digits
 * instead of leaving that to the library. An exponent byte of 0 means zero whatever the other
 * bytes hold, and the tests for zero look at that byte alone.
 */
#include "screen/real48.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>
#include <system_error>

namespace screen {

namespace {

constexpr uint64_t kHidden = uint64_t(1) << 39; // the implied leading bit
constexpr uint64_t kMantMask = kHidden - 1;

// Expects an exponent of 1 to 255 and a mantissa without its leading bit; bits 32 to 38 share byte
// 5 with the sign.
void Store(Real48& r, int exponent, uint64_t mant, bool negative) {
  r.b[0] = uint8_t(exponent);
  for (int i = 0; i < 4; ++i) r.b[1 + i] = uint8_t(mant >> (8 * i));
  r.b[5] = uint8_t((mant >> 32) & 0x7F) | (negative ? 0x80 : 0);
}

Real48 Largest(bool negative) {
  Real48 r;
  Store(r, 255, kMantMask, negative);
  return r;
}

} // namespace

double RealToDouble(const Real48& r) {
  if (r.b[0] == 0) return 0.0;
  uint64_t mant = 0;
  for (int i = 0; i < 4; ++i) mant |= uint64_t(r.b[1 + i]) << (8 * i);
  mant |= uint64_t(r.b[5] & 0x7F) << 32;
  // For 100 the exponent byte is 135 and the fraction 0.5625, so the value is 1.5625 * 2^6. The
  // extra -39 undoes the integer scaling of the mantissa.
  double v = std::ldexp(double(kHidden | mant), int(r.b[0]) - 129 - 39);
  return (r.b[5] & 0x80) ? -v : v;
}

bool RealFromDouble(double x, Real48& out) {
  out = Real48{};
  if (std::isnan(x)) return false;
  bool negative = std::signbit(x);
  if (std::isinf(x)) {
    out = Largest(negative);
    return false;
  }
  if (x == 0.0) return true;
  int e = 0;
  double m = std::frexp(std::fabs(x), &e); // |x| = m * 2^e, m in [0.5, 1)
  int exponent = e + 128;                  // |x| = 2m * 2^(exponent - 129)
  // 2m * 2^39 in [2^39, 2^40): round to an integer, ties to even.
  double q = std::nearbyint(std::ldexp(m, 40));
  uint64_t mant = uint64_t(q);
  // Rounding up can carry to 2^40, one bit too wide. Halving it raises the exponent, so this must
  // come before the range checks, which a carry can change at either end.
  if (mant == (kHidden << 1)) {
    mant = kHidden;
    ++exponent;
  }
  if (exponent <= 0) return true; // below the smallest real: zero
  if (exponent > 255) {
    out = Largest(negative);
    return false;
  }
  Store(out, exponent, mant & kMantMask, negative);
  return true;
}

Real48 MakeReal(double x) {
  Real48 r;
  RealFromDouble(x, r);
  return r;
}

bool RealIsZero(const Real48& r) { return r.b[0] == 0; }

bool RealEqual(const Real48& a, const Real48& b) {
  if (RealIsZero(a) || RealIsZero(b)) return RealIsZero(a) && RealIsZero(b);
  // Every value but zero has one encoding, so comparing bytes is enough.
  for (int i = 0; i < 6; ++i)
    if (a.b[i] != b.b[i]) return false;
  return true;
}

std::string FormatReal(const Real48& r, int width, int decimals) {
  if (decimals < 0) decimals = 0;
  if (decimals > 38) decimals = 38;
  double v = RealToDouble(r);
  bool negative = v < 0;
  // The exact decimal expansion of a six-byte real has at most 167 fraction
  // digits; round it half away from zero by hand so that 0.125 gives 0.13.
  char buf[400];
  // The largest real has 39 digits before the point, so the text fits the buffer. With no digit
  // lost, the one after the last kept digit decides the rounding.
  std::snprintf(buf, sizeof buf, "%.170f", std::fabs(v));
  std::string digits(buf);
  size_t point = digits.find('.');
  std::string intPart = digits.substr(0, point);
  std::string frac = digits.substr(point + 1);
  bool roundUp = frac[size_t(decimals)] >= '5';
  // The point is left out so that a carry runs through it: 9.99 with one decimal goes from 99 to
  // 100 and prints as 10.0.
  std::string kept = intPart + frac.substr(0, size_t(decimals));
  if (roundUp) {
    int i = int(kept.size()) - 1;
    while (i >= 0 && kept[size_t(i)] == '9') kept[size_t(i--)] = '0';
    if (i < 0)
      kept.insert(kept.begin(), '1');
    else
      ++kept[size_t(i)];
  }
  std::string text = kept.substr(0, kept.size() - size_t(decimals));
  if (decimals > 0) text += "." + kept.substr(kept.size() - size_t(decimals));
  // A value that rounds to zero loses its sign: -0.004 with two decimals gives 0.00.
  if (negative && text.find_first_not_of("0.") != std::string::npos) text.insert(text.begin(), '-');
  if (width > 255) width = 255;
  if (int(text.size()) < width) text.insert(0, size_t(width) - text.size(), ' ');
  if (text.size() > 255) text.resize(255);
  return text;
}

bool ParseReal(const std::string& text, Real48& out, char sep) {
  out = Real48{};
  size_t a = text.find_first_not_of(' ');
  if (a == std::string::npos) return false;
  size_t b = text.find_last_not_of(' ');
  std::string s = text.substr(a, b - a + 1);
  // Accept [+-] digits [sep digits] [eE [+-] digits] with at least one digit.
  std::string norm;
  size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    if (s[i] == '-') norm += '-';
    ++i;
  }
  int mantDigits = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') norm += s[i++], ++mantDigits;
  if (i < s.size() && s[i] == sep) {
    norm += '.';
    ++i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') norm += s[i++], ++mantDigits;
  }
  if (mantDigits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    norm += 'e';
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) norm += s[i++];
    int expDigits = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') norm += s[i++], ++expDigits;
    if (expDigits == 0) return false;
  }
  if (i != s.size()) return false;
  double v = 0;
  auto res = std::from_chars(norm.data(), norm.data() + norm.size(), v);
  if (res.ec == std::errc::result_out_of_range) {
    // Too small rounds to zero; too large does not fit.
    size_t e = norm.find('e');
    if (e != std::string::npos && norm.size() > e + 1 && norm[e + 1] == '-') return true;
    return false;
  }
  if (res.ec != std::errc()) return false;
  if (!RealFromDouble(v, out)) {
    // RealFromDouble leaves the largest real behind on overflow, but a failed parse must give 0,
    // as for 1E39.
    out = Real48{};
    return false;
  }
  return true;
}

} // namespace screen

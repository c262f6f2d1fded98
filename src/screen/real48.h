// The six-byte real number, the system's only real type. Byte 0 is the
// exponent biased by 129 (0 means the value 0); bytes 1..4 and the low seven
// bits of byte 5 hold a 39-bit mantissa below an implied leading 1, least
// significant byte first; bit 7 of byte 5 is the sign. 100 is 87 00 00 00 00 48.
#pragma once
#include <cstdint>
#include <string>

namespace screen {

struct Real48 {
  uint8_t b[6] = {0, 0, 0, 0, 0, 0};
};
static_assert(sizeof(Real48) == 6, "a real must occupy six bytes in record buffers");

// Exact: every six-byte real is a double.
double RealToDouble(const Real48& r);
// Rounds to the nearest 39-bit mantissa (ties to even). Values below the
// smallest real (2^-128) give 0. Returns false on overflow (magnitude of
// 2^127 or more after rounding, or infinity), with `out` the largest real of
// that sign, and for NaN, with `out` 0.
bool RealFromDouble(double x, Real48& out);
// Convenience form of RealFromDouble that saturates silently.
Real48 MakeReal(double x);
bool RealIsZero(const Real48& r);                 // exponent byte 0
bool RealEqual(const Real48& a, const Real48& b); // by value: every zero equals every zero

// Fixed-point text with '.', rounded, right-aligned in width (no blanks when
// longer; width 0 gives the bare text), '-' for negatives. Decimals are
// clamped to 0..38 and the text to 255 characters.
std::string FormatReal(const Real48& r, int width, int decimals);
// Reads a decimal number ("-12.5", "3", ".25", "1E3"), leading and trailing
// blanks allowed, with `sep` as the decimal separator. Returns false (and 0)
// for text that is not a number or does not fit a real.
bool ParseReal(const std::string& text, Real48& out, char sep = '.');

} // namespace screen

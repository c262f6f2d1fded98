// Number conversions that follow the country's decimal separator.
#pragma once
#include <cstdint>
#include <string>

#include "screen/real48.h"

namespace screen {

// '.' or ',' from errors::Country (3 and 5 use ','; values outside 0..6 as 0).
char DecimalSeparator();

// Trim, drop one leading '+', the thousands separators (',' when the decimal
// separator is '.', else '.') and one '$', cut at the first blank, keep the
// leading run of digits and '-', convert and clamp. Empty gives 0.
int16_t StrToInt(const std::string& s);
int32_t StrToLong(const std::string& s); // truncates a fraction, clamps to 32 bits
Real48 StrToReal(const std::string& s);  // the country's decimal separator

// Right-aligned in width (no blanks when longer or width 0).
std::string IntToText(int32_t n, int width);
// Fixed-point, rounded; '.' becomes the country's separator when decimals > 0.
std::string RealToText(const Real48& x, int width, int decimals);

uint32_t SecondsSinceMidnight(); // BIOS ticks / 18.2065, truncated

} // namespace screen

/*
 * Checks the six-byte real type from both ends: raw bytes against known values, and values against
 * the bytes, text and flags they should give. Expected encodings are built byte by byte, so a
 * conversion is never checked only against its own inverse. The later cases cover rounding, the
 * limits of the range, printing and parsing. No test leaves state for another.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "screen/real48.h"

using screen::Real48;

namespace {

// Byte 0 is the exponent and the top bit of the last byte is the sign. 100 is 1.5625 * 2^6, so the
// exponent is 129 + 6 = 0x87 and the fraction 0.5625 * 128 gives 0x48.
Real48 Bytes(uint8_t e, uint8_t b1, uint8_t b2, uint8_t b3, uint8_t b4, uint8_t b5) {
  Real48 r;
  uint8_t v[6] = {e, b1, b2, b3, b4, b5};
  std::memcpy(r.b, v, 6);
  return r;
}

// Stricter than RealEqual, which takes every pattern with a zero exponent byte for the same zero;
// here stray bytes count as a difference.
bool SameBytes(const Real48& a, const Real48& b) { return std::memcmp(a.b, b.b, 6) == 0; }

} // namespace

TEST(Real48, KnownEncodings) {
  struct Case {
    double v;
    Real48 bytes;
  } cases[] = {
      {100.0, Bytes(0x87, 0, 0, 0, 0, 0x48)}, {1.0, Bytes(0x81, 0, 0, 0, 0, 0x00)},
      {-1.0, Bytes(0x81, 0, 0, 0, 0, 0x80)},  {0.5, Bytes(0x80, 0, 0, 0, 0, 0x00)},
      {-2.5, Bytes(0x82, 0, 0, 0, 0, 0xA0)},  {0.0, Bytes(0, 0, 0, 0, 0, 0)},
  };
  for (const auto& c : cases) {
    Real48 r;
    EXPECT_TRUE(screen::RealFromDouble(c.v, r)) << c.v;
    EXPECT_TRUE(SameBytes(r, c.bytes)) << c.v;
    EXPECT_EQ(screen::RealToDouble(c.bytes), c.v);
  }
}

TEST(Real48, EveryRealConvertsToDoubleAndBackExactly) {
  // The fixed seed gives the same 20000 patterns on each run, so a failure can be repeated.
  std::mt19937 rng(7);
  for (int i = 0; i < 20000; ++i) {
    Real48 r;
    for (auto& b : r.b) b = uint8_t(rng());
    // An exponent byte of 0 means zero whatever the other bytes hold, so such a pattern could not
    // come back byte for byte.
    if (r.b[0] == 0) r.b[0] = 1;
    double d = screen::RealToDouble(r);
    Real48 back;
    ASSERT_TRUE(screen::RealFromDouble(d, back));
    ASSERT_TRUE(SameBytes(r, back)) << d;
  }
}

TEST(Real48, ZeroIgnoresTheOtherBytes) {
  Real48 z = Bytes(0, 0x12, 0x34, 0x56, 0x78, 0xFF);
  EXPECT_EQ(screen::RealToDouble(z), 0.0);
  EXPECT_TRUE(screen::RealIsZero(z));
  EXPECT_TRUE(screen::RealEqual(z, Real48{}));
  EXPECT_FALSE(screen::RealEqual(z, screen::MakeReal(1.0)));
  // Negative zero is stored as plain zero.
  Real48 r;
  EXPECT_TRUE(screen::RealFromDouble(-0.0, r));
  EXPECT_TRUE(SameBytes(r, Real48{}));
}

TEST(Real48, RoundsToNearestThirtyNineBitMantissa) {
  // 1 + 2^-40 is halfway: ties go to the even mantissa (1.0).
  EXPECT_EQ(screen::RealToDouble(screen::MakeReal(1.0 + std::ldexp(1.0, -40))), 1.0);
  // 1 + 3 * 2^-40 is halfway between 1 + 2^-39 and 1 + 2^-38: the even one.
  EXPECT_EQ(screen::RealToDouble(screen::MakeReal(1.0 + 3 * std::ldexp(1.0, -40))),
            1.0 + std::ldexp(1.0, -38));
  // Just below 2 rounds up into the next exponent.
  Real48 two = screen::MakeReal(2.0 - std::ldexp(1.0, -45));
  // 0x81 covers 1 up to 2. The mantissa carries over, so the exponent must go up by one with it.
  EXPECT_EQ(two.b[0], 0x82);
  EXPECT_EQ(screen::RealToDouble(two), 2.0);
  // 0.1 keeps 40 significant bits.
  double tenth = screen::RealToDouble(screen::MakeReal(0.1));
  // Near 0.1 the reals are 2^-43 apart, so rounding is off by at most 2^-44; the tolerance is 1.6
  // times that.
  EXPECT_NEAR(tenth, 0.1, 0.1 * std::ldexp(1.0, -40));
  EXPECT_NE(tenth, 0.1);
}

TEST(Real48, RangeEdges) {
  // Exponent byte 1 with an empty mantissa: 1 - 129 = -128.
  double smallest = std::ldexp(1.0, -128);
  Real48 r;
  EXPECT_TRUE(screen::RealFromDouble(smallest, r));
  EXPECT_EQ(r.b[0], 1);
  EXPECT_EQ(screen::RealToDouble(r), smallest);
  // Below the smallest real: zero, not an error.
  EXPECT_TRUE(screen::RealFromDouble(smallest / 2, r));
  EXPECT_TRUE(screen::RealIsZero(r));
  EXPECT_TRUE(screen::RealFromDouble(-1e-300, r));
  EXPECT_TRUE(screen::RealIsZero(r));

  // Exponent byte 255 gives 2^126, and 2 - 2^-39 is a mantissa with all 39 bits set.
  double largest = std::ldexp(2.0 - std::ldexp(1.0, -39), 126);
  EXPECT_TRUE(screen::RealFromDouble(largest, r));
  EXPECT_EQ(screen::RealToDouble(r), largest);
  // 2^127 and beyond overflow; the result saturates with its sign.
  for (double big : {std::ldexp(1.0, 127), 1e300, double(INFINITY), -1e39}) {
    EXPECT_FALSE(screen::RealFromDouble(big, r)) << big;
    EXPECT_EQ(screen::RealToDouble(r), big < 0 ? -largest : largest) << big;
  }
  // The loop left the negative limit in r, so a zero here shows that NaN overwrites the result as
  // well as returning false.
  EXPECT_FALSE(screen::RealFromDouble(NAN, r));
  EXPECT_TRUE(screen::RealIsZero(r));
}

// Halves round away from zero (0.125 gives 0.13, -2.5 gives -3), and a value that rounds to zero
// loses its minus sign. Width only pads on the left: 1234.50 stays whole in a width of 5.
TEST(Real48, FormatFixedPoint) {
  struct Case {
    double v;
    int width, decimals;
    const char* text;
  } cases[] = {
      {1234.5, 8, 2, " 1234.50"}, {1234.5, 0, 2, "1234.50"},   {1234.5, 5, 2, "1234.50"},
      {0.125, 0, 2, "0.13"},      {-0.125, 6, 2, " -0.13"},    {-0.001, 5, 2, " 0.00"},
      {2.5, 3, 0, "  3"},         {-2.5, 0, 0, "-3"},          {9.999, 0, 2, "10.00"},
      {99.96, 5, 1, "100.0"},     {0, 4, 0, "   0"},           {0.375, 0, 2, "0.38"},
      {100, 0, 3, "100.000"},     {1e10, 0, 0, "10000000000"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(screen::FormatReal(screen::MakeReal(c.v), c.width, c.decimals), c.text)
        << c.v << " " << c.width << " " << c.decimals;
  // The largest real prints all its digits; width never pushes past 255.
  std::string big = screen::FormatReal(screen::MakeReal(1.7e38), 0, 2);
  // 39 digits before the point, the point itself and two decimals.
  EXPECT_EQ(big.size(), 42u);
  EXPECT_EQ(big.substr(0, 3), "170");
  EXPECT_EQ(screen::FormatReal(screen::MakeReal(1), 400, 0).size(), 255u);
}

TEST(Real48, ParseText) {
  struct Case {
    const char* text;
    char sep;
    bool ok;
    double v;
  } cases[] = {
      {"12.5", '.', true, 12.5}, {"  -3 ", '.', true, -3}, {".25", '.', true, 0.25},
      {"+7", '.', true, 7},      {"1E3", '.', true, 1000}, {"2.5e-1", '.', true, 0.25},
      {"1,5", ',', true, 1.5},   {"1.5", ',', false, 0},   {"", '.', false, 0},
      {"   ", '.', false, 0},    {"abc", '.', false, 0},   {"1.2.3", '.', false, 0},
      {"-", '.', false, 0},      {".", '.', false, 0},     {"1e", '.', false, 0},
      {"inf", '.', false, 0},    {"nan", '.', false, 0},   {"1e999", '.', false, 0},
      {"1e-999", '.', true, 0},  {"12 3", '.', false, 0},
  };
  for (const auto& c : cases) {
    // Starting from 99 shows that a refused text still sets the result to zero. Too large an
    // exponent is refused, while one too small is accepted as zero.
    Real48 r = screen::MakeReal(99);
    EXPECT_EQ(screen::ParseReal(c.text, r, c.sep), c.ok) << c.text;
    EXPECT_EQ(screen::RealToDouble(r), c.v) << c.text;
  }
}

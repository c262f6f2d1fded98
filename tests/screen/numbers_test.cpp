/*
 * Checks the conversions between text and numbers, and the clock reading in whole seconds.
 * errors::Country selects the decimal separator for parsing and for output, so a test sets it
 * before converting; the fixture puts it back to 0 for each test. Text without a number is
 * expected to give 0, and values out of range stop at the nearest limit.
 */
#include <gtest/gtest.h>

#include "fixture.h"
#include "platform/clock.h"
#include "screen/numbers.h"

using screen_test::ScreenTest;

namespace {

class NumberTest : public ScreenTest {};

} // namespace

TEST_F(NumberTest, DecimalSeparatorByCountry) {
  // The index is the country number: 3 and 5 use the comma. 200 lies far past this list and falls
  // back to the point.
  const char expect[] = {'.', '.', '.', ',', '.', ',', '.', '.', '.'};
  for (uint8_t c = 0; c <= 8; ++c) {
    errors::Country = c;
    EXPECT_EQ(screen::DecimalSeparator(), expect[c]) << int(c);
  }
  errors::Country = 200;
  EXPECT_EQ(screen::DecimalSeparator(), '.');
}

TEST_F(NumberTest, StrToIntWithPointSeparator) {
  // Commas and a leading $ are skipped, while a blank inside, a letter or a second sign ends the
  // number: "1,234" is 1234 but "12 34" is 12. Twenty nines must stop at 32767, not wrap.
  struct Case {
    const char* s;
    int16_t v;
  } cases[] = {
      {"+1,234", 1234},   {"99999", 32767},
      {"-99999", -32768}, {"", 0},
      {"   ", 0},         {"  42  ", 42},
      {"$1,000", 1000},   {"12 34", 12},
      {"7abc", 7},        {"abc", 0},
      {"-17", -17},       {"32767", 32767},
      {"-32768", -32768}, {"1.5", 1},
      {"++3", 0},         {"-", 0},
      {"12-3", 12},       {"99999999999999999999", 32767},
  };
  for (const auto& c : cases) EXPECT_EQ(screen::StrToInt(c.s), c.v) << c.s;
}

TEST_F(NumberTest, CommaCountriesSwapTheThousandsSeparator) {
  errors::Country = 3;
  EXPECT_EQ(screen::StrToInt("1.234"), 1234);
  EXPECT_EQ(screen::StrToInt("12,5"), 12);
  EXPECT_EQ(screen::RealToDouble(screen::StrToReal("1.234,5")), 1234.5);
  EXPECT_EQ(screen::StrToLong("-1.000.000,9"), -1000000);
  errors::Country = 0;
  EXPECT_EQ(screen::RealToDouble(screen::StrToReal("1,234.5")), 1234.5);
  // The comma is only a thousands mark here and is dropped wherever it stands, so "12,5" reads as
  // 125.
  EXPECT_EQ(screen::RealToDouble(screen::StrToReal("12,5")), 125);
}

TEST_F(NumberTest, StrToRealAndStrToLong) {
  // The whole-number column cuts toward zero, so -3.75 gives -3, and it stops at the 32-bit limits
  // while the real keeps the full value.
  struct Case {
    const char* s;
    double real;
    int32_t lng;
  } cases[] = {
      {"  3.75 ", 3.75, 3},
      {"-3.75", -3.75, -3},
      {"+.5", 0.5, 0},
      {"$12.50", 12.5, 12},
      {"", 0, 0},
      {"abc", 0, 0},
      {"1.5 kHz", 1.5, 1},
      {"14.250.1", 14.25, 14},
      {"99999999999", 99999999999.0, 2147483647},
      {"-99999999999", -99999999999.0, -2147483647 - 1},
      {"1.5e3", 1.5, 1}, // no exponents: the number ends at the "e"
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(screen::RealToDouble(screen::StrToReal(c.s)), c.real, 1e-6) << c.s;
    EXPECT_EQ(screen::StrToLong(c.s), c.lng) << c.s;
  }
}

TEST_F(NumberTest, NumbersBeyondTheRealRangeSaturate) {
  const std::string huge(45, '9'); // about 1e45, above the largest real
  // 1e300 is out of range too, so MakeReal returns the largest real, which is then the value to
  // compare with.
  double largest = screen::RealToDouble(screen::MakeReal(1e300));
  EXPECT_EQ(screen::RealToDouble(screen::StrToReal(huge)), largest);
  EXPECT_EQ(screen::RealToDouble(screen::StrToReal("-" + huge)), -largest);
  EXPECT_EQ(screen::StrToLong(huge), 2147483647);
  EXPECT_EQ(screen::StrToLong("-" + huge), -2147483647 - 1);
  // 400 digits exceed even a double, whose limit is near 1.8e308.
  EXPECT_EQ(screen::StrToLong(std::string(400, '9')), 2147483647);
  // Below the smallest real: zero.
  EXPECT_TRUE(screen::RealIsZero(screen::StrToReal("0." + std::string(60, '0') + "1")));
}

TEST_F(NumberTest, IntAndRealText) {
  // The width is a minimum: short numbers are padded on the left, and 123456 in width 3 is not
  // cut.
  EXPECT_EQ(screen::IntToText(42, 5), "   42");
  EXPECT_EQ(screen::IntToText(-42, 0), "-42");
  EXPECT_EQ(screen::IntToText(123456, 3), "123456");
  EXPECT_EQ(screen::IntToText(-2147483647 - 1, 12), " -2147483648");
  auto r = screen::MakeReal(-1234.5);
  EXPECT_EQ(screen::RealToText(r, 9, 2), " -1234.50");
  errors::Country = 5;
  EXPECT_EQ(screen::RealToText(r, 9, 2), " -1234,50");
  // Without decimals -1234.5 is rounded away from zero to -1235, then padded to six characters.
  EXPECT_EQ(screen::RealToText(r, 6, 0), " -1235"); // no separator to replace
  errors::Country = 3;
  EXPECT_EQ(screen::RealToText(screen::MakeReal(0.5), 0, 1), "0,5");
}

TEST_F(NumberTest, SecondsSinceMidnightTruncates) {
  platform::SetBiosTicks(18207); // 1000.03 seconds
  // The clock runs at about 18.2065 ticks a second, and 18206 / 18.2065 = 999.97. Dividing by 18.2
  // would give 1000.33, and rounding would give 1000 as well, so this value catches both.
  EXPECT_EQ(screen::SecondsSinceMidnight(), 1000u);
  platform::SetBiosTicks(18206); // 999.97
  EXPECT_EQ(screen::SecondsSinceMidnight(), 999u);
  platform::SetBiosTicks(0);
  EXPECT_EQ(screen::SecondsSinceMidnight(), 0u);
}

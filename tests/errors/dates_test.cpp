/*
 * Checks the text form of dates, the century given to two-digit years, leap years, and the setting
 * of the BIOS tick count from the time of day. The tests start the headless platform with a chosen
 * clock, set the global DateFormat and FourDigitYears, and compare the text returned. Invalid
 * dates go through the error globals, so HaltOnError decides whether a test sees a recorded error
 * or an exception.
 */
#include "errors/dates.h"

#include "errors/errors.h"
#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/process.h"

#include <gtest/gtest.h>

namespace {

// A date in 1995 is the starting point, so two-digit years belong to the 1900s unless a test calls
// Start again. The format, year and error globals outlive a test and are put back in TearDown.
class Dates : public ::testing::Test {
protected:
  void SetUp() override { Start(1995, 3, 1); }
  void TearDown() override {
    errors::DateFormat = 0;
    errors::FourDigitYears = false;
    errors::HaltOnError = true;
    errors::ErrorCode = 0;
  }
  void Start(uint16_t year, uint16_t month, uint16_t day) {
    platform::HeadlessOptions o;
    o.year = year;
    o.month = month;
    o.day = day;
    platform::StartHeadless(o);
    errors::ErrorCode = 0;
    errors::ErrorMessage.clear();
  }
};

// Format 0 is month/day/year, 1 is year.month.day, 3 is day-month-year with dashes, and the others
// use dots. The year is shortened or completed as the flag asks: 1991 becomes "91" with two
// digits, and 5 becomes "1905" with four.
TEST_F(Dates, DateFromInEveryFormat) {
  struct {
    uint8_t format;
    bool four;
    int16_t y, m, d;
    const char* text;
  } cases[] = {
      {0, false, 91, 6, 14, "06/14/91"},   {1, false, 91, 6, 14, "91.06.14"},
      {2, false, 91, 6, 14, "14.06.91"},   {3, false, 91, 6, 14, "14-06-91"},
      {4, false, 91, 6, 14, "14.06.91"},   {5, false, 91, 6, 14, "14.06.91"},
      {6, false, 91, 6, 14, "14.06.91"},   {0, true, 1991, 6, 14, "06/14/1991"},
      {0, false, 1991, 6, 14, "06/14/91"}, {1, true, 1991, 6, 14, "1991.06.14"},
      {1, false, 1991, 6, 14, "91.06.14"}, {2, true, 1991, 6, 14, "14.06.1991"},
      {3, true, 2004, 1, 2, "02-01-2004"}, {5, true, 1991, 12, 31, "31.12.1991"},
      {0, true, 91, 6, 14, "06/14/1991"},  {0, false, 5, 1, 9, "01/09/05"},
      {1, true, 5, 1, 9, "1905.01.09"},    {0, false, 2000, 2, 29, "02/29/00"},
      {0, false, 92, 2, 30, "02/30/92"},   {0, false, 92, 2, 31, "02/31/92"},
      {0, false, 91, 4, 31, "04/31/91"},   {0, false, 91, 1, 1, "01/01/91"},
  };
  for (auto& c : cases) {
    errors::DateFormat = c.format;
    errors::FourDigitYears = c.four;
    EXPECT_EQ(errors::DateFrom(c.y, c.m, c.d), c.text)
        << "format " << int(c.format) << (c.four ? " four " : " two ") << c.y << "-" << c.m << "-"
        << c.d;
    EXPECT_EQ(errors::ErrorCode, 0);
  }
}

TEST_F(Dates, InvalidDatesRaise220) {
  // With halting off the error is recorded and DateFrom returns an empty string, so all rows can
  // run in one test.
  errors::HaltOnError = false;
  struct {
    bool four;
    int16_t y, m, d;
    const char* message;
  } cases[] = {
      {false, 91, 2, 29, "[DateFrom(91,02,29)]"},   {true, 91, 2, 29, "[DateFrom(1991,02,29)]"},
      {false, 1900, 2, 29, "[DateFrom(00,02,29)]"}, {false, 91, 13, 1, "[DateFrom(91,13,01)]"},
      {false, 91, 0, 1, "[DateFrom(91,00,01)]"},    {false, 91, 5, 0, "[DateFrom(91,05,00)]"},
      {false, 91, 5, 32, "[DateFrom(91,05,32)]"},   {true, 1996, 2, 32, "[DateFrom(1996,02,32)]"},
      {false, 91, -1, 5, "[DateFrom(91,-1,05)]"},
  };
  for (auto& c : cases) {
    errors::FourDigitYears = c.four;
    // Cleared for each row, so that a 220 left by the row before cannot pass for a new one.
    errors::ErrorCode = 0;
    EXPECT_EQ(errors::DateFrom(c.y, c.m, c.d), "");
    EXPECT_EQ(errors::ErrorCode, 220);
    EXPECT_EQ(errors::ErrorMessage, c.message);
  }
}

// A halt on the headless platform arrives as an exception whose code is the error code, so
// returning from DateFrom counts as a failure.
TEST_F(Dates, InvalidDateHaltsUnderTheFatalMode) {
  try {
    errors::DateFrom(91, 2, 29);
    FAIL() << "DateFrom returned";
  } catch (const platform::HaltException& h) {
    EXPECT_EQ(h.code, 220);
  }
}

TEST_F(Dates, TwoDigitYearsTakeTheCurrentCentury) {
  Start(2026, 12, 20);
  EXPECT_EQ(errors::CenturyBase(), 2000);
  EXPECT_EQ(errors::CenturyDigits(), "20");
  errors::FourDigitYears = true;
  EXPECT_EQ(errors::DateFrom(91, 6, 14), "06/14/2091");
  // 2091 is no leap year, 2092 is.
  errors::HaltOnError = false;
  EXPECT_EQ(errors::DateFrom(92, 2, 29), "02/29/2092");
  EXPECT_EQ(errors::DateFrom(91, 2, 29), "");
  EXPECT_EQ(errors::ErrorCode, 220);

  // The last day of 1999 and the first of 2100 pin down the edges: the base is the year with its
  // last two digits set to 00, so 2100 already begins a new one.
  Start(1999, 12, 31);
  EXPECT_EQ(errors::CenturyBase(), 1900);
  EXPECT_EQ(errors::CenturyDigits(), "19");
  Start(2100, 1, 1);
  EXPECT_EQ(errors::CenturyBase(), 2100);
  EXPECT_EQ(errors::CenturyDigits(), "21");
}

TEST_F(Dates, TodayText) {
  Start(1991, 7, 5);
  struct {
    uint8_t format;
    bool four;
    const char* text;
  } cases[] = {{3, false, "05-07-91"},
               {3, true, "05-07-1991"},
               {0, false, "07/05/91"},
               {1, true, "1991.07.05"},
               {2, false, "05.07.91"}};
  for (auto& c : cases) {
    errors::DateFormat = c.format;
    errors::FourDigitYears = c.four;
    EXPECT_EQ(errors::TodayText(), c.text);
  }
  // Switched on first, so that TwoDigitYears has something to change.
  errors::FourDigitYears = true;
  errors::TwoDigitYears();
  EXPECT_FALSE(errors::FourDigitYears);
}

// Years divisible by 100 are leap years only when 400 divides them too, which parts 1900 and 2100
// from 2000 and 2400.
TEST_F(Dates, LeapYears) {
  struct {
    int year;
    bool leap;
  } cases[] = {{1900, false}, {1992, true},  {1995, false},
               {2000, true},  {2100, false}, {2400, true}};
  for (auto& c : cases) EXPECT_EQ(errors::IsLeapYear(c.year), c.leap) << c.year;
}

// The year is missing from "06/14", so format 1 puts nothing before the first dot. With empty text
// just the two separators of format 3 remain.
TEST_F(Dates, DateToCountryOfShortTextDoesNotOverrun) {
  errors::DateFormat = 1;
  EXPECT_EQ(errors::DateToCountry("06/14"), ".06.14");
  errors::DateFormat = 3;
  EXPECT_EQ(errors::DateToCountry(""), "--");
  EXPECT_EQ(errors::ZeroFill(" 6/ 4/ 1"), "06/04/01");
}

TEST_F(Dates, SyncBiosClockSetsTicksFromTheTime) {
  platform::HeadlessOptions o;
  o.hour = 12;
  o.minute = 0;
  o.second = 0;
  platform::StartHeadless(o);
  // A wrong count is put in first, so the check passes only if the clock is really set from the
  // time.
  platform::SetBiosTicks(5);
  errors::SyncBiosClock();
  // trunc(43200 * 18.2064819)
  EXPECT_EQ(platform::BiosTicks(), 786520u);

  o.hour = 23;
  o.minute = 59;
  o.second = 59;
  platform::StartHeadless(o);
  errors::SyncBiosClock();
  // The product is about 1573021.83, so this value tells cutting off the fraction from rounding,
  // which would give 1573022.
  EXPECT_EQ(platform::BiosTicks(), 1573021u); // trunc(86399 * 18.2064819)
}

} // namespace

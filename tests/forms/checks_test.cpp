// Checks on leaving a field: required fields, dates, times and ranges.
#include <cstdio>

#include "forms_fixture.h"

using namespace forms_test;

namespace {

// Digits of a date in the typing order of a DateFormat.
std::string DateDigits(int format, const char* y, const char* m, const char* d) {
  // Formats from 2 up share the day-month-year order and differ in their separators, which are not
  // typed. For 25 December 1991 with the year "91", format 0 gives 122591, format 1 gives 911225
  // and format 3 gives 251291.
  if (format == 0) return std::string(m) + d + y;
  if (format == 1) return std::string(y) + m + d;
  return std::string(d) + m + y;
}

// The parts are kept as text so that leading zeros and both lengths of year reach the field just
// as written.
struct DateCase {
  const char *y, *m, *d;
  bool valid;
};

// Two-digit years: the year digits are read as typed, so 00 is a leap year.
const DateCase kTwoDigit[] = {
    {"91", "02", "29", false}, {"92", "02", "29", true},  {"91", "04", "31", false},
    {"91", "13", "01", false}, {"91", "00", "10", false}, {"91", "12", "32", false},
    {"91", "12", "25", true},  {"00", "02", "29", true},  {"91", "06", "30", true},
    {"91", "02", "30", false}, {"91", "12", "00", false},
};
// With four digits the century rule shows: 1900 divides by 100 but not by 400, so it has no 29
// February, while 2000 has one.
const DateCase kFourDigit[] = {
    {"1991", "02", "29", false}, {"1992", "02", "29", true},  {"1900", "02", "29", false},
    {"2000", "02", "29", true},  {"1991", "11", "31", false}, {"1991", "12", "25", true},
};

// The test parameter is the DateFormat number. Each call of Passes is a whole read of one field,
// so one test can run many dates in turn.
class DateCheck : public FormsTest, public ::testing::WithParamInterface<int> {
protected:
  // Types the date and Enter; a failing check keeps the field, and the Ctrl-Q
  // behind it then ends the read with result 1.
  bool Passes(const std::string& digits, std::string* stored = nullptr) {
    // Both settings are read before StartForms and set again after it, so the format picked by the
    // caller holds even if StartForms gives them new values.
    const uint8_t format = errors::DateFormat;
    const bool four = errors::FourDigitYears;
    StartForms(); // a fresh script: an unread Ctrl-Q must not stay behind
    errors::DateFormat = format;
    errors::FourDigitYears = four;
    std::string date;
    forms::SayGet(1, 1, "Date ", forms::DateVar{&date});
    Script(digits + "{Enter}{^Q}");
    forms::ReadGets();
    // The text is handed out before the result is judged, so the caller also sees what a refused
    // date left in the variable.
    if (stored) *stored = date;
    return forms::SGReadResult == 0;
  }
};

TEST_P(DateCheck, TwoAndFourDigitYearsInEveryFormat) {
  const int format = GetParam();
  errors::DateFormat = uint8_t(format);
  for (const auto& c : kTwoDigit)
    EXPECT_EQ(Passes(DateDigits(format, c.y, c.m, c.d)), c.valid)
        << "format " << format << " " << c.y << "-" << c.m << "-" << c.d;
  // Passes carries this flag over each StartForms, so eight digits are typed from here on: 29
  // February 1992 in format 2 is 29021992.
  errors::FourDigitYears = true;
  for (const auto& c : kFourDigit)
    EXPECT_EQ(Passes(DateDigits(format, c.y, c.m, c.d)), c.valid)
        << "format " << format << " " << c.y << "-" << c.m << "-" << c.d;
}

TEST_P(DateCheck, TemplateAndStoredTextFollowTheFormat) {
  const int format = GetParam();
  errors::DateFormat = uint8_t(format);
  // Indexed by the format number; formats 4, 5 and 6 expect the same text. In format 3 the digits
  // 251291 are stored as 25-12-91, so the separators come from the field and not from the keys.
  static const char* two[] = {"12/25/91", "91.12.25", "25/12/91", "25-12-91",
                              "25.12.91", "25.12.91", "25.12.91"};
  static const char* four[] = {"12/25/1991", "1991.12.25", "25/12/1991", "25-12-1991",
                               "25.12.1991", "25.12.1991", "25.12.1991"};
  std::string stored;
  EXPECT_TRUE(Passes(DateDigits(format, "91", "12", "25"), &stored));
  EXPECT_EQ(stored, two[format]);
  errors::FourDigitYears = true;
  EXPECT_TRUE(Passes(DateDigits(format, "1991", "12", "25"), &stored));
  EXPECT_EQ(stored, four[format]);
}

TEST_P(DateCheck, BlankDatePassesUnlessRequired) {
  errors::DateFormat = uint8_t(GetParam());
  std::string stored;
  EXPECT_TRUE(Passes("", &stored));
  // A blank date is not stored as an empty string: it keeps the 8 characters of a date such as
  // 12/25/91.
  EXPECT_EQ(stored.size(), 8u);
  std::string date;
  forms::SayGet(1, 1, "Date ", forms::DateVar{&date});
  forms::SetGetRequired();
  Script("{Enter}{^Q}");
  forms::ReadGets();
  EXPECT_EQ(forms::SGReadResult, 1);
}

// The end is exclusive, so the formats are 0 to 6. It has to match the seven entries of the tables
// in TemplateAndStoredTextFollowTheFormat, which are indexed without a check.
INSTANTIATE_TEST_SUITE_P(Formats, DateCheck, ::testing::Range(0, 7));

TEST_F(FormsTest, FourDigitYearWithABlankFails) {
  errors::FourDigitYears = true;
  std::string date;
  forms::SayGet(1, 1, "D ", forms::DateVar{&date});
  Script("1225199{Enter}{^Q}");
  forms::ReadGets();
  EXPECT_EQ(forms::SGReadResult, 1);
  // Seven digits leave the last cell of the year blank. The variable holds the refused text
  // although Ctrl-Q ended the read.
  EXPECT_EQ(date, "12/25/199 ");
}

TEST_F(FormsTest, DatePartWithABlankFails) {
  // One blank for each part, month first: 12/25/9 with the last year digit missing, 12/1 /91 in
  // the day and 1 /25/91 in the month. The last two need no Enter, since typing the last cell
  // leaves the field.
  for (const char* keys : {"12259{Enter}", "121{Right}91", "1{Right}2591"}) {
    StartForms();
    std::string date;
    forms::SayGet(1, 1, "D ", forms::DateVar{&date});
    Script(std::string(keys) + "{^Q}");
    forms::ReadGets();
    EXPECT_EQ(forms::SGReadResult, 1) << keys << " " << date;
  }
}

TEST_F(FormsTest, FinishingKeysStoreAnInvalidDateThatIsNotRequired) {
  for (const char* key : {"{^W}", "{PgDn}", "{PgUp}"}) {
    std::string date;
    forms::SayGet(1, 1, "D ", forms::DateVar{&date});
    // The finishing key is the last one in the script, so nothing unread is left for the next
    // round and no StartForms is needed between them.
    Script(std::string("0229") + key);
    forms::ReadGets();
    EXPECT_EQ(date, "02/29/  ") << key;
    EXPECT_LE(forms::SGReadResult, 0);
  }
  // ... but not a required one.
  std::string date;
  forms::SayGet(1, 1, "D ", forms::DateVar{&date});
  forms::SetGetRequired();
  // Ctrl-W is refused here, so the read goes on to Ctrl-Q and ends with 1. Without the requirement
  // it would have ended at Ctrl-W with 0 or less.
  Script("0229{^W}{^Q}");
  forms::ReadGets();
  EXPECT_EQ(forms::SGReadResult, 1);
}

// A text field with the date check (the log's Date field): a text the table
// could not store as a date fails on every way of leaving the field, and Esc
// or Ctrl-Q keep the variable's value.
TEST_F(FormsTest, ATextFieldWithTheDateCheckHoldsOnlyRealDatesOrBlanks) {
  // The same text can change sides with the format: 31/12/26 fails in format 0 and passes in
  // format 2, and 12/31/26 the other way round. Parts need both digits, so 1/2/26 fails, and a
  // year of 0000 is no real date.
  struct Case {
    uint8_t format;
    bool four;
    const char* typed;
    bool valid;
  } cases[] = {
      {0, false, "02/30/26", false},  {0, false, "1/2/26", false},    {0, false, "ab/cd/ef", false},
      {0, false, "hello", false},     {0, false, "31/12/26", false},  {0, false, "02/29/27", false},
      {0, false, "07/05", false},     {0, false, "02/29/24", true},   {0, false, "12/31/26", true},
      {0, false, "  /  /  ", true},   {0, false, "", true},           {2, false, "31/12/26", true},
      {2, false, "12/31/26", false},  {1, true, "2026.02.29", false}, {1, true, "2024.02.29", true},
      {0, true, "07/05/0000", false},
  };
  for (const Case& c : cases) {
    // A DateVar field that is not required lets PgDn and Ctrl-W store an invalid date; the date
    // check on a text field has to refuse it on all three keys.
    for (const char* finish : {"{Enter}", "{PgDn}", "{^W}"}) {
      SCOPED_TRACE(std::string(c.typed) + " " + finish);
      StartForms();
      errors::DateFormat = c.format;
      errors::FourDigitYears = c.four;
      std::string date = "01/01/26", other;
      forms::SayGet(1, 1, "Date: ", forms::StringVar{&date, 10}, 10);
      forms::PICTURE("@!");
      // Such calls act on the field declared last, so this one must stand between the two SayGet
      // calls; after the second it would check the time instead.
      forms::SetGetDateCheck();
      // This second field gives Enter somewhere to go: a valid date moves here and the next Enter
      // ends the read, while a refused one stays and meets Ctrl-Q.
      forms::SayGet(1, 2, "Time: ", forms::StringVar{&other, 5}, 5);
      // the text typed over the whole field, then the finishing key; Ctrl-Q
      // ends the read when the field could not be left
      Script("{^Y}" + std::string(c.typed) + finish + "{Enter}{^Q}");
      forms::ReadGets();
      EXPECT_EQ(forms::SGReadResult == 1, !c.valid) << int(forms::SGReadResult);
      // A stored text is padded to the field's 10 cells: 02/29/24 gets two blanks behind it, and
      // an empty entry becomes ten blanks. A refused one leaves the 8 characters the variable
      // began with.
      std::string want = c.typed;
      want.resize(10, ' ');
      EXPECT_EQ(date, c.valid ? want : "01/01/26");
    }
  }
  // The settings are globals and the last case leaves four-digit years switched on.
  errors::DateFormat = 0;
  errors::FourDigitYears = false;
}

struct TimeCase {
  int width;
  const char* picture;
  const char* keys;
  bool valid;
  const char* stored;
};

class TimeCheck : public FormsTest, public ::testing::WithParamInterface<TimeCase> {};

// Hours have no upper limit, so 99:00:00 passes, and 25:61:00 fails for its minutes. Five cells
// without a picture limit both parts to 59, so 60:00 fails, while the picture H lets the first
// part be 99. Width 0 gives the 8-cell form, and cells left blank are stored as zeros.
const TimeCase kTimeCases[] = {
    {8, "", "256100", false, "25:61:00"},   {8, "", "990000", true, "99:00:00"},
    {8, "", "235960", false, "23:59:60"},   {8, "", "{Enter}", true, "00:00:00"},
    {8, "", "12{Enter}", true, "12:00:00"}, {5, "", "6000", false, "60:00"},
    {5, "", "5959", true, "59:59"},         {5, "H", "9959", true, "99:59"},
    {5, "h", "2360", false, "23:60"},       {0, "", "123456", true, "12:34:56"},
};

TEST_P(TimeCheck, MinutesAndSecondsAreChecked) {
  const TimeCase& c = GetParam();
  std::string t;
  forms::SayGet(1, 1, "T ", forms::TimeVar{&t}, c.width);
  if (*c.picture) forms::PICTURE(c.picture);
  // A valid time leaves the field before Ctrl-Q is read, giving 0. A refused one stays until
  // Ctrl-Q, giving 1, yet its text is still stored.
  Script(std::string(c.keys) + "{^Q}");
  forms::ReadGets();
  EXPECT_EQ(forms::SGReadResult, c.valid ? 0 : 1);
  EXPECT_EQ(t, c.stored);
}

INSTANTIATE_TEST_SUITE_P(Cases, TimeCheck, ::testing::ValuesIn(kTimeCases));

TEST_F(FormsTest, RequiredFieldsCannotBeLeftEmpty) {
  std::string s = "   ", zip;
  uint8_t c = ' ';
  int16_t n = 0;
  // Each entry is made on coming to a field, so the list shows that the refused keys neither
  // skipped a field nor entered one twice.
  std::vector<std::string> order;
  forms::SayGet(1, 1, "S ", forms::StringVar{&s}, 3);
  forms::SetGetRequired();
  forms::SayGet(1, 2, "Z ", forms::StringVar{&zip}, 7);
  forms::PICTURE("999-999");
  forms::SetGetRequired();
  forms::SetGetWhen([&] { order.push_back("zip"); });
  forms::SayGet(1, 3, "C ", forms::CharVar{&c});
  // The picture alone makes this field required; there is no SetGetRequired for it.
  forms::PICTURE("@r"); // the letter R in either case
  forms::SetGetWhen([&] { order.push_back("char"); });
  forms::SayGet(1, 4, "N ", forms::IntegerVar{&n}, 3);
  // With this picture a zero is shown as blanks and counts as empty, so the first Enter is refused
  // although n has a value.
  forms::PICTURE("@Z");
  forms::SetGetRequired();
  forms::SetGetWhen([&] { order.push_back("num"); });
  // Enter on each empty field stays; something typed lets it go.
  Script("{Enter}{Down}x{Enter}"                      // string
         "{Enter}{Down}{Right}{Right}{Right}1{Enter}" // zip: the hyphen alone is empty
         "{Enter}{Right}Q"                            // char
         "{Enter}5{Enter}");                          // number shown as blanks
  forms::ReadGets();
  EXPECT_EQ(s, "x  ");
  // Three Right keys pass the first three cells and the hyphen, so the 1 lands in the fifth cell.
  // One digit anywhere is enough for a required field.
  EXPECT_EQ(zip, "   -1  ");
  EXPECT_EQ(c, 'Q');
  EXPECT_EQ(n, 5);
  EXPECT_EQ(order, (std::vector<std::string>{"zip", "char", "num"}));
  EXPECT_EQ(forms::SGReadResult, 0);
}

// A range failure shows the message on MessageRow and waits for a key; the
// script ends there so the message can be read.
std::string RangeMessageFor(const std::function<void()>& declare, const std::string& keys,
                            int row = 1) {
  declare();
  Script(keys);
  // With the script used up, a read still waiting for a key ends in ScriptExhausted after this
  // time instead of hanging the test.
  platform::SetIdleLimitMs(500);
  try {
    forms::ReadGets();
  } catch (const platform::ScriptExhausted&) {
    // The row is read while the message is still up. The read was broken off midway, so a caller
    // that goes on needs StartForms first.
    return Row(row);
  }
  return "(no message)";
}

std::string MessageLine(const std::string& text) {
  // The message starts in column 19 and the rest of the 80 columns is blank. The text may have at
  // most 62 characters: a longer one would make the unsigned count wrap round to a huge number.
  return std::string(18, ' ') + text + std::string(80 - 18 - text.size(), ' ');
}

TEST_F(FormsTest, RangeMessageShowsTheLimits) {
  int16_t n = 0;
  const auto declare = [&] {
    forms::SayGet(1, 5, "N ", forms::IntegerVar{&n}, 3);
    forms::SetGetRange("1", "10");
  };
  EXPECT_EQ(RangeMessageFor(declare, "0{Enter}"),
            MessageLine("Range = 1 to 10   Press any key..."));
  EXPECT_EQ(Attr(19, 1), screen::StdAttr);
}

TEST_F(FormsTest, RangeFailureKeepsTheFieldAndRestoresTheRow) {
  // The text and its colour are put on the message row beforehand, to show that both come back
  // once the message is dismissed.
  screen::WriteCells(1, 1, "status line", 0x1F);
  int16_t n = 0;
  forms::SayGet(1, 5, "N ", forms::IntegerVar{&n}, 3);
  forms::SetGetRange("1", "10");
  // 11 fails (a key dismisses the message, the keys behind it are dropped),
  // 0 fails, 10 passes.
  Script("11{Enter}x{Pause}{^Y}0{Enter}y{Pause}{^Y}10{Enter}");
  // Each {Pause} keeps the keys after it from counting as waiting keys, which would be dropped
  // with the message. Ctrl-Y then clears the field for the next number.
  forms::ReadGets();
  EXPECT_EQ(n, 10);
  EXPECT_EQ(forms::SGReadResult, 0);
  EXPECT_EQ(Text(1, 1, 11), "status line");
  EXPECT_EQ(Attr(1, 1), 0x1F);
}

TEST_F(FormsTest, KeysWaitingBehindTheMessageKeyAreDropped) {
  int16_t n = 0;
  forms::SayGet(1, 5, "N ", forms::IntegerVar{&n}, 3);
  forms::SetGetRange("1", "10");
  // The x dismisses the message, and y and z are dropped. Ctrl-Q comes after the pause, so it is
  // kept and ends the read.
  Script("0{Enter}xyz{Pause}{^Q}");
  forms::ReadGets();
  EXPECT_EQ(forms::SGReadResult, 1);
  EXPECT_EQ(n, 0);
}

// A width of 0 leaves the width to the type. A null `lo` sets no range of its own, and a null
// `message` means that the value must be accepted.
struct RangeCase {
  const char* what;
  int type;
  int width;
  const char* lo;
  const char* hi; // nullptr: automatic range only
  const char* keys;
  const char* message;
};

class RangeMessages : public FormsTest, public ::testing::WithParamInterface<RangeCase> {};

// The automatic limits are those of the type, cut to what the width can hold: the minus sign takes
// one of an integer's 5 cells, so its lowest value is -9999, and 6 cells reach -32768. A range set
// by the caller can narrow this but not widen it: -5 to 300 on a byte becomes 0 to 255. Keys
// without Enter fill the field, which is then checked at once.
const RangeCase kRangeCases[] = {
    {"byte width 3", forms::kByte, 3, nullptr, nullptr, "300", "Range = 0 to 255"},
    {"word width 5", forms::kWord, 0, nullptr, nullptr, "70000", "Range = 0 to 65535"},
    {"integer width 5", forms::kInteger, 5, nullptr, nullptr, "40000", "Range = -9999 to 32767"},
    {"integer width 6", forms::kInteger, 0, nullptr, nullptr, "-40000", "Range = -32768 to 32767"},
    {"short width 3", forms::kShortInt, 0, nullptr, nullptr, "200", "Range = -99 to 127"},
    {"short width 4", forms::kShortInt, 4, nullptr, nullptr, "-200", "Range = -128 to 127"},
    {"long width 10", forms::kLongInt, 10, nullptr, nullptr, "9999999999",
     "Range = -999999999 to 2147483647"},
    {"long width 11", forms::kLongInt, 0, nullptr, nullptr, "99999999999",
     "Range = -2147483648 to 2147483647"},
    {"long beyond 32 bits ended by Enter", forms::kLongInt, 0, nullptr, nullptr,
     "9999999999{Enter}", "Range = -2147483648 to 2147483647"},
    {"byte narrowed", forms::kByte, 3, "-5", "300", "256", "Range = 0 to 255"},
    {"long narrowed", forms::kLongInt, 0, "-99999999999", "99999999999", "{Enter}",
     nullptr}, // 0 is inside
    {"long narrowed above", forms::kLongInt, 0, "-99999999999", "99999999999", "99999999999",
     "Range = -2,147,483,648 to 2,147,483,647"},
    {"long narrowed limits read through the commas", forms::kLongInt, 0, "-99999999999",
     "99999999999", "-5{Enter}", nullptr},
    {"word narrowed", forms::kWord, 5, "-1", "70000", "{^Y}{Enter}", nullptr},
    {"integer narrowed", forms::kInteger, 6, "-40000", "2", "3{Enter}", "Range = -32768 to 2"},
    {"short narrowed", forms::kShortInt, 4, "-300", "300", "-129", "Range = -128 to 127"},
    {"range text cut to 14", forms::kLongInt, 0, "123456789012345678", "2", "0{Enter}",
     "Range = 12345678901234 to 2"},
    {"real", forms::kReal, 6, "1.5", "2.5", "3{Enter}", "Range = 1.5 to 2.5"},
};

TEST_P(RangeMessages, ShowTheNarrowedLimits) {
  const RangeCase& c = GetParam();
  uint8_t b = 0;
  uint16_t w = 0;
  int16_t i = 0;
  int8_t si = 0;
  int32_t l = 0;
  screen::Real48 r{};
  const auto declare = [&] {
    switch (c.type) {
    case forms::kByte:
      forms::SayGet(1, 5, "N ", forms::ByteVar{&b}, c.width);
      break;
    case forms::kWord:
      forms::SayGet(1, 5, "N ", forms::WordVar{&w}, c.width);
      break;
    case forms::kInteger:
      forms::SayGet(1, 5, "N ", forms::IntegerVar{&i}, c.width);
      break;
    case forms::kShortInt:
      forms::SayGet(1, 5, "N ", forms::ShortIntVar{&si}, c.width);
      break;
    case forms::kLongInt:
      forms::SayGet(1, 5, "N ", forms::LongIntVar{&l}, c.width);
      break;
    case forms::kReal:
      forms::SayGet(1, 5, "N ", forms::RealVar{&r}, c.width, 1);
      break;
    }
    // The limits act on the field just declared, so this follows the switch. A row that gives `lo`
    // has to give `hi` as well.
    if (c.lo) forms::SetGetRange(c.lo, c.hi);
  };
  const std::string row = RangeMessageFor(declare, c.keys);
  if (c.message)
    EXPECT_EQ(row, MessageLine(std::string(c.message) + "   Press any key..."));
  else
    EXPECT_EQ(row, "(no message)");
}

// GoogleTest allows no blanks in test names, so the case number is used instead of the `what`
// text.
INSTANTIATE_TEST_SUITE_P(Cases, RangeMessages, ::testing::ValuesIn(kRangeCases),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

TEST_F(FormsTest, CharacterRangeIsAListOfCharacters) {
  uint8_t c = 'A';
  const auto declare = [&] {
    forms::SayGet(1, 5, "C ", forms::CharVar{&c});
    forms::SetGetRange("ABC", "ignored");
  };
  EXPECT_EQ(RangeMessageFor(declare, "D"), MessageLine("Range = ABC   Press any key..."));
  // The refused D left the read broken off at its message, so the second half needs a new start.
  StartForms();
  forms::SayGet(1, 5, "C ", forms::CharVar{&c});
  forms::SetGetRange("ABC", "");
  Script("B");
  forms::ReadGets();
  EXPECT_EQ(c, 'B');
}

TEST_F(FormsTest, DateAndTimeRangesCompareAsNumbers) {
  // Compared as text, 12/31/89 would fall between 01/01/90 and 12/31/99, and 31-12-89 between
  // 01-01-90 and 31-12-99. Put year first, 891231 is below 900101 and is refused in each format.
  for (int format : {0, 1, 3}) {
    errors::DateFormat = uint8_t(format);
    std::string d;
    const auto declare = [&] {
      forms::SayGet(1, 5, "D ", forms::DateVar{&d});
      // 1990-01-01 to 1999-12-31 in the field's own format
      if (format == 0) forms::SetGetRange("01/01/90", "12/31/99");
      if (format == 1) forms::SetGetRange("90.01.01", "99.12.31");
      if (format == 3) forms::SetGetRange("01-01-90", "31-12-99");
    };
    // Whatever the row shows differs from this text, so the check is that the read did not finish.
    EXPECT_NE(RangeMessageFor(declare, DateDigits(format, "89", "12", "31") + "{Enter}"),
              "(no message)")
        << format;
    StartForms();
    errors::DateFormat = uint8_t(format);
    EXPECT_EQ(RangeMessageFor(declare, DateDigits(format, "91", "06", "15") + "{Enter}"),
              "(no message)")
        << format;
    StartForms();
  }
  std::string t;
  const auto declareTime = [&] {
    forms::SayGet(1, 5, "T ", forms::TimeVar{&t});
    forms::SetGetRange("08:00:00", "17:30:00");
  };
  // One second past the upper limit: 173001 against 173000.
  EXPECT_EQ(RangeMessageFor(declareTime, "173001"),
            MessageLine("Range = 08:00:00 to 17:30:00   Press any key..."));
}

TEST_F(FormsTest, MessageRowFollowsTheSettingAndIsClamped) {
  struct {
    int messageRow;
    // With RowColMode on, rows count from 0, so setting 3 is the fourth screen row. Settings of 0
    // and 30 are brought to the nearest row of the 25.
    bool rowCol;
    int shownOn;
  } cases[] = {{3, false, 3}, {3, true, 4}, {0, false, 1}, {30, false, 25}};
  for (const auto& c : cases) {
    StartForms();
    forms::MessageRow = uint8_t(c.messageRow);
    int16_t n = 0;
    const auto declare = [&] {
      screen::RowColMode = c.rowCol ? 1 : 0;
      // RowColMode also swaps the arguments: row 9, column 0 counted from 0 is the same place as
      // column 1, row 10. The mode therefore has to be set before this call.
      forms::SayGet(c.rowCol ? 9 : 1, c.rowCol ? 0 : 10, "N ", forms::IntegerVar{&n}, 3);
      forms::SetGetRange("1", "2");
    };
    EXPECT_EQ(RangeMessageFor(declare, "5{Enter}", c.shownOn),
              MessageLine("Range = 1 to 2   Press any key..."))
        << c.messageRow << " " << c.rowCol;
  }
}

} // namespace

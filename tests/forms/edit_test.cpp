// Typing and editing commands inside one field.
#include "forms_fixture.h"
#include "platform/clock.h"

using namespace forms_test;

namespace {

// One row becomes a one-field form in StoresTheEditedText: how the field is declared, which keys
// arrive and what the variable must hold afterwards.
struct TextCase {
  const char* what;
  const char* picture; // "" for none
  int width;
  // Passed to SayGet although the field is a string. The row that sets 1 here stores "ab" without
  // its surrounding blanks, while 0 leaves the text padded to the width.
  int decimals;
  // Calls SetGetClearFirst, after which the first typed character wipes the old text, as @K does
  // in a picture.
  bool clearFirst;
  // Insert mode at the start of the read; {Ins} among the keys can still flip it.
  bool insert;
  const char* initial;
  // Written in the {Name} notation of Script. A row without a closing {Enter} counts on the last
  // position being filled to end the read.
  const char* keys;
  // Compared exactly, so padding matters: abc typed under @! into a field of width 6 is stored as
  // "ABC   ".
  const char* stored;
};

class StringEdit : public FormsTest, public ::testing::WithParamInterface<TextCase> {};

// Literals cut the text into pieces that shift separately. In 123-456, {Del} on the 1 pulls 2 and
// 3 left and leaves a blank before the hyphen, giving "23 -456"; inserting 9 there pushes out the
// 3, giving 912-456. The cursor steps over a literal at once, so after 123 it already stands right
// of the hyphen, and {BS} goes back across it to delete the 3. A template can also end a field
// before its width: under @! XX-X the c fills the last template position and finishes a field of
// width 6.
const TextCase kTextCases[] = {
    {"template literal skipped", "999-999", 7, 0, false, false, "", "123456", "123-456"},
    {"backspace after the 4 keeps the hyphen", "999-999", 7, 0, false, false, "", "1234{BS}{Enter}",
     "123-   "},
    {"backspace over the hyphen deletes the 3", "999-999", 7, 0, false, false, "", "123{BS}{Enter}",
     "12 -   "},
    {"letters refused by 9", "999-999", 7, 0, false, false, "", "1a2b3{Enter}", "123-   "},
    {"del shifts only up to the literal", "999-999", 7, 0, false, false, "123-456", "{Del}{Enter}",
     "23 -456"},
    {"del right of the literal", "999-999", 7, 0, false, false, "123-456",
     "{Right}{Right}{Right}{Del}{Enter}", "123-56 "},
    {"insert stops at the literal", "999-999", 7, 0, false, true, "123-456", "9{Enter}", "912-456"},
    {"insert after the literal", "999-999", 7, 0, false, true, "123-456",
     "{Right}{Right}{Right}9{Enter}", "123-945"},
    {"insert without template loses the last", "", 7, 0, false, true, "abcdefg", "X{Enter}",
     "Xabcdef"},
    {"@! upper-cases", "@!", 6, 0, false, false, "", "abc{Enter}", "ABC   "},
    {"@A refuses digits", "@A", 6, 0, false, false, "", "a1b2{Enter}", "AB    "},
    {"@9 digits only", "@9", 4, 0, false, false, "", "1x2{Enter}", "12  "},
    {"@! with a template after it", "@! XX-X", 6, 0, false, false, "", "abc", "AB-C  "},
    {"! template converts", "!!x", 3, 0, false, false, "", "abc", "ABc"},
    {"a template accepts CP437 letters", "aaa", 3, 0, false, false, "",
     "\x81"
     "1z{Enter}",
     "\x81z "},
    {"@E starts after the text", "@E", 6, 0, false, false, "abc", "d{Enter}", "abcd  "},
    {"@K first typed key clears", "@K", 6, 0, false, false, "abc", "x{Enter}", "x     "},
    {"@K after a command does not clear", "@K", 6, 0, false, false, "abc", "{Right}x{Enter}",
     "axc   "},
    {"lower-case k does not clear", "@k", 6, 0, false, false, "abc", "x{Enter}", "xbc   "},
    {"clear-first flag", "", 6, 0, true, false, "abc", "x{Enter}", "x     "},
    {"decimals trim a string", "", 8, 1, false, false, "", "  ab{Enter}", "ab"},
    {"backspace at the start does nothing", "", 4, 0, false, false, "ab", "{BS}{Enter}", "ab  "},
    {"ctrl-y blanks to the end", "", 11, 0, false, false, "hello world",
     "{Right}{Right}{^Y}{Enter}", "he         "},
    {"ctrl-y puts literals back", "999-999", 7, 0, false, false, "123-456", "{Right}{^Y}{Enter}",
     "1  -   "},
    {"ctrl-t deletes a word", "", 13, 0, false, false, "one two three", "{^T}{Enter}",
     " two three   "},
    {"ctrl-t on blanks deletes blanks", "", 13, 0, false, false, "one   two",
     "{Right}{Right}{Right}{^T}{Enter}", "onetwo       "},
    {"ctrl-f next word", "", 15, 0, false, false, "one two three", "{^F}X{Enter}",
     "one Xwo three  "},
    {"ctrl-f past the last word", "", 15, 0, false, false, "one two three", "{^F}{^F}{^F}X{Enter}",
     "one two threeX "},
    {"ctrl-a previous word", "", 15, 0, false, false, "one two three", "{End}{^A}X{Enter}",
     "one two Xhree  "},
    {"ctrl-f ignored with a template", "XXXXXXX", 7, 0, false, false, "ab cd", "{^F}X{Enter}",
     "Xb cd  "},
    {"ctrl-u undoes", "", 5, 0, false, false, "abc", "xyz{^U}{Enter}", "abc  "},
    {"end then type", "", 6, 0, false, false, "ab", "{End}c{Enter}", "abc   "},
    {"home then type", "", 6, 0, false, false, "ab", "{Right}{Home}z{Enter}", "zb    "},
    {"ins toggles insert", "", 5, 0, false, false, "abc", "{Ins}x{Ins}y{Enter}", "xybc "},
    {"function and ctrl-arrow keys do nothing", "", 3, 0, false, false, "abc",
     "{F1}{CtrlLeft}{^B}{Enter}", "abc"},
    {"control characters refused", "", 3, 0, false, false, "",
     "a\x0e"
     "b{Enter}",
     "ab "},
    {"typed 240 is a character, not End", "", 3, 0, false, false, "",
     "\xf0"
     "a{Enter}",
     "\xf0"
     "a "},
};

// PICTURE and SetGetClearFirst name no field. They act on the one declared last, so they have to
// stand between its SayGet and ReadGets.
TEST_P(StringEdit, StoresTheEditedText) {
  const TextCase& c = GetParam();
  std::string s = c.initial;
  forms::SGInsert = c.insert;
  forms::SayGet(1, 2, "Text: ", forms::StringVar{&s}, c.width, c.decimals);
  if (*c.picture) forms::PICTURE(c.picture);
  if (c.clearFirst) forms::SetGetClearFirst();
  // The read takes its keys from this queue, so they must be in place before it starts.
  Script(c.keys);
  forms::ReadGets();
  EXPECT_EQ(s, c.stored);
  // 0 is the result of moving on past the last field; Ctrl-Q and Esc would give 1 and 2.
  EXPECT_EQ(forms::SGReadResult, 0);
  // An empty queue shows that the read did not end too early, for example on a character that
  // filled the field sooner than expected.
  EXPECT_EQ(platform::ScriptedKeysLeft(), 0u);
}

// Rows are named by index because gtest accepts only letters, digits and underscores in these
// names, and the descriptions contain blanks and hyphens.
INSTANTIATE_TEST_SUITE_P(Cases, StringEdit, ::testing::ValuesIn(kTextCases),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

TEST_F(FormsTest, TheFieldShowsTheTypedTextAndLiteralsWhileEditing) {
  std::string zip, other = "x";
  std::string seen;
  forms::SayGet(1, 2, "Zip: ", forms::StringVar{&zip}, 7);
  forms::PICTURE("999-999");
  forms::SayGet(1, 3, "Other: ", forms::StringVar{&other}, 1);
  // This hook runs when the second field is entered, while the read is still going on. "Zip: "
  // takes five columns, so the input area of the first field starts at column 6.
  forms::SetGetWhen([&] { seen = Text(6, 2, 7); });
  EXPECT_EQ(Text(1, 2, 12), "Zip:        "); // the variable is blank: no literal yet
  // The first {Enter} leaves the zip field and so triggers the hook; the second leaves the other
  // field and ends the read.
  Script("1234{Enter}{Enter}");
  forms::ReadGets();
  EXPECT_EQ(seen, "123-4  ");
  EXPECT_EQ(Text(1, 2, 12), "Zip: 123-4  ");
}

// A character field is declared without a width. One typed character fills it, so the read ends
// with no {Enter}.
TEST_F(FormsTest, CharacterFieldTakesOneCharacter) {
  uint8_t c = 'a';
  forms::SayGet(1, 1, "C ", forms::CharVar{&c});
  Script("Z");
  forms::ReadGets();
  EXPECT_EQ(c, 'Z');
}

// Number entry.
struct NumberCase {
  const char* what;
  // Selects three things that must agree: the SayGet call in Declare, the slot in vars and the
  // variable compared at the end.
  int type; // forms::TypeCode
  int width, decimals;
  double initial;
  const char* keys;
  double stored;
  // Must be exactly width characters long, because the test cuts that many columns from the
  // screen.
  const char* shown; // the input area after the read
};

class NumberEdit : public FormsTest, public ::testing::WithParamInterface<NumberCase> {};

// Typing overwrites the old digits, and {Enter} straight after typing drops what lies right of the
// cursor: 42 over 12345 gives 42. A cursor movement in between, or leaving with {Tab}, keeps the
// rest and gives 42345. Ctrl-Q neither cuts nor checks: 99 typed over "  0" leaves 990, which is
// clamped to 255 for a byte. A result too wide for the field shows stars but is still stored:
// -0.50 needs five columns and has four.
const NumberCase kNumberCases[] = {
    {"enter cuts at the cursor", forms::kWord, 5, 0, 12345, "42{Enter}", 42, "   42"},
    {"a movement before enter keeps the whole text", forms::kWord, 5, 0, 12345, "42{Left}{Enter}",
     42345, "42345"},
    {"minus on the first position", forms::kInteger, 6, 0, 0, "-42{Enter}", -42, "   -42"},
    {"minus elsewhere refused", forms::kInteger, 6, 0, 0, "4-2{Enter}", 42, "    42"},
    {"unsigned refuses minus", forms::kByte, 3, 0, 0, "-7{Enter}", 7, "  7"},
    {"signed 8-bit shows -5", forms::kShortInt, 3, 0, -5, "{Enter}", -5, " -5"},
    {"signed 8-bit typed", forms::kShortInt, 4, 0, 0, "-12{Enter}", -12, " -12"},
    {"32-bit", forms::kLongInt, 11, 0, 0, "123456789{Enter}", 123456789, "  123456789"},
    {"letters refused", forms::kLongInt, 4, 0, 0, "1x2{Enter}", 12, "  12"},
    {"real: separator reformats", forms::kReal, 8, 2, 0, "12.5{Enter}", 12.5, "   12.50"},
    {"real: minus then separator", forms::kReal, 8, 2, 0, "-.5{Enter}", -0.5, "   -0.50"},
    {"real: separator ignored without decimals", forms::kReal, 5, 0, 0, "1.5{Enter}", 15, "   15"},
    {"real: minus right of the separator refused", forms::kReal, 8, 2, 0, "1.-5{Enter}", 1.5,
     "    1.50"},
    {"real: overwriting digits", forms::kReal, 8, 2, 3.25, "{Right}{Right}{Right}{Right}7{Enter}",
     7, "    7.00"},
    {"real that no longer fits keeps the typed text", forms::kReal, 4, 2, 0, "-.5{Enter}", -0.5,
     "****"},
    {"byte clamps when the check is skipped", forms::kByte, 3, 0, 0, "99{^Q}", 255, "255"},
    {"tab does not reformat", forms::kWord, 5, 0, 12345, "42{Tab}", 42345, "42345"},
    {"width 1: enter does not reformat", forms::kByte, 1, 0, 0, "{Enter}", 0, "0"},
};

// Turns a type code known only at run time into the matching typed wrapper. The pointer must
// really point to a variable of that type, since the cast cannot check it. The label "N " puts the
// input area at column 3.
void Declare(int type, void* v, int width, int decimals) {
  switch (type) {
  case forms::kByte:
    forms::SayGet(1, 1, "N ", forms::ByteVar{static_cast<uint8_t*>(v)}, width, decimals);
    break;
  case forms::kWord:
    forms::SayGet(1, 1, "N ", forms::WordVar{static_cast<uint16_t*>(v)}, width, decimals);
    break;
  case forms::kInteger:
    forms::SayGet(1, 1, "N ", forms::IntegerVar{static_cast<int16_t*>(v)}, width, decimals);
    break;
  case forms::kShortInt:
    forms::SayGet(1, 1, "N ", forms::ShortIntVar{static_cast<int8_t*>(v)}, width, decimals);
    break;
  case forms::kLongInt:
    forms::SayGet(1, 1, "N ", forms::LongIntVar{static_cast<int32_t*>(v)}, width, decimals);
    break;
  case forms::kReal:
    forms::SayGet(1, 1, "N ", forms::RealVar{static_cast<screen::Real48*>(v)}, width, decimals);
    break;
  }
}

TEST_P(NumberEdit, StoresAndShowsTheNumber) {
  const NumberCase& c = GetParam();
  uint8_t b = uint8_t(c.initial);
  uint16_t w = uint16_t(c.initial);
  int16_t i = int16_t(c.initial);
  int8_t si = int8_t(c.initial);
  int32_t l = int32_t(c.initial);
  screen::Real48 r = screen::MakeReal(c.initial);
  // Indexed by type code, so the order must follow the values of forms::TypeCode: slot 1 is the
  // byte, 5 the real and 7 to 10 the word, integer, short integer and long integer. The empty
  // slots belong to codes that have no rows in the table.
  void* vars[] = {nullptr, &b, nullptr, nullptr, nullptr, &r, nullptr, &w, &i, &si, &l};
  Declare(c.type, vars[c.type], c.width, c.decimals);
  Script(c.keys);
  forms::ReadGets();
  double got = 0;
  switch (c.type) {
  case forms::kByte:
    got = b;
    break;
  case forms::kWord:
    got = w;
    break;
  case forms::kInteger:
    got = i;
    break;
  case forms::kShortInt:
    got = si;
    break;
  case forms::kLongInt:
    got = l;
    break;
  case forms::kReal:
    got = Num(r);
    break;
  }
  // The tolerance leaves room for the conversion between double and Real48.
  EXPECT_NEAR(got, c.stored, 1e-9);
  EXPECT_EQ(Text(3, 1, c.width), c.shown);
}

INSTANTIATE_TEST_SUITE_P(Cases, NumberEdit, ::testing::ValuesIn(kNumberCases),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

// Typing 12 and the separator right-aligns the whole part as "   12.00" and leaves the cursor
// behind the separator. The 7 then overwrites the first zero, which gives 12.70 and not 12.07.
TEST_F(FormsTest, RealSeparatorPutsTheCursorOnTheFirstDecimal) {
  screen::Real48 r{};
  uint8_t flag = 0;
  std::string seenText;
  forms::SayGet(1, 1, "Freq ", forms::RealVar{&r}, 8, 2);
  // A second field whose hook records the screen of the first one.
  forms::SayGet(1, 2, "L ", forms::LogicalVar{&flag});
  forms::SetGetWhen([&] { seenText = Text(6, 1, 8); });
  // Declaring the field already draws the value, before a read has started.
  EXPECT_EQ(Text(6, 1, 8), "    0.00");
  // After "12." the cursor sits on the first decimal, so 7 lands there.
  Script("12.");
  // Script appends to the queue, so these keys follow the separator as if typed in one go.
  Script("7{Enter}{Enter}");
  forms::ReadGets();
  EXPECT_EQ(seenText, "   12.70");
  EXPECT_NEAR(Num(r), 12.7, 1e-9);
}

// The blanks affect the display only: a zero field left with {Enter} still holds 0, and a value
// other than zero is shown as usual. Unlike K, the letter works in either case here.
TEST_F(FormsTest, ZeroAsBlanksWithZ) {
  uint16_t w = 0, w7 = 7;
  screen::Real48 r{};
  forms::SayGet(1, 1, "A ", forms::WordVar{&w}, 5);
  forms::PICTURE("@Z");
  forms::SayGet(1, 2, "B ", forms::WordVar{&w7}, 5);
  forms::PICTURE("@Z");
  forms::SayGet(1, 3, "C ", forms::RealVar{&r}, 6, 2);
  forms::PICTURE("@z");
  EXPECT_EQ(Text(3, 1, 5), "     ");
  EXPECT_EQ(Text(3, 2, 5), "    7");
  EXPECT_EQ(Text(3, 3, 6), "      "); // the separator position too
  Script("{Enter}{Enter}{Enter}");
  forms::ReadGets();
  EXPECT_EQ(w, 0);
  EXPECT_EQ(w7, 7);
}

// Stars stand for a number wider than its field, such as -70000, which needs six columns and has
// four. Leaving the field without typing must not turn the stars into a new value.
TEST_F(FormsTest, NumberThatDoesNotFitShowsStarsAndSurvivesLeaving) {
  int16_t n = 12345;
  int32_t l = -70000;
  forms::SayGet(1, 1, "N ", forms::IntegerVar{&n}, 3);
  forms::SayGet(1, 2, "L ", forms::LongIntVar{&l}, 4);
  EXPECT_EQ(Text(3, 1, 3), "***");
  EXPECT_EQ(Text(3, 2, 4), "****");
  // {Enter} leaves the first field unedited, {Right} only moves the cursor in the second, and
  // {Esc} ends the read there.
  Script("{Enter}{Right}{Esc}");
  // Esc is ignored unless this is set, and the read would then be left waiting for another key.
  forms::EscapeEnabled = true;
  forms::ReadGets();
  EXPECT_EQ(n, 12345);
  EXPECT_EQ(l, -70000);
  EXPECT_EQ(forms::SGReadResult, 2);
}

} // namespace

namespace {

// A refused key beeps: silent under the default count, SGBeepCount tones of
// SGBeepTime with pauses between them otherwise (timed on the test clock).
TEST_F(FormsTest, RefusedKeyBeepsOnlyWithABeepCount) {
  // Each round sets the engine up again, so the second does not depend on what the first left
  // behind.
  for (int count : {0, 2}) {
    StartForms();
    forms::SGBeepCount = uint8_t(count);
    forms::SGBeepTime = 100;
    std::string s;
    forms::SayGet(1, 1, "S ", forms::StringVar{&s}, 3);
    forms::PICTURE("999");
    // The template takes digits only, so x is refused; Ctrl-Q then ends the read without filling
    // the field.
    Script("x{^Q}");
    // Taken after the declaration, so that only the read itself is timed.
    const uint64_t before = platform::MonotonicMs();
    forms::ReadGets();
    // Two tones of 100 ms account for 200 of the 300; the other 100 is the pause between them.
    EXPECT_EQ(platform::MonotonicMs() - before, count == 0 ? 0u : 300u) << count;
    EXPECT_EQ(s, "   ");
  }
}

} // namespace

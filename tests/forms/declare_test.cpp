// Declaring fields: widths, automatic templates, display, limits and the
// heap, coordinates, start-up and the exit procedure.
#include "forms_fixture.h"
#include "platform/process.h"
#include "screen/cursor.h"

using namespace forms_test;

namespace {

TEST_F(FormsTest, SayGetShowsLabelAndValueWithTheAutomaticWidth) {
  uint8_t yes = 1, no = 0, b = 7, ch = 'q';
  uint16_t w = 65535;
  int16_t i = -32768;
  int8_t si = -99;
  // Written as a subtraction because 2147483648 on its own does not fit in an int.
  int32_t l = -2147483647 - 1;
  screen::Real48 r = screen::MakeReal(3.14159);
  std::string s = "hello", d = "12/25/91", t = "12:30:45", t5 = "08:15";
  // The blank after each value shows where the field ends.
  struct Row {
    int row;
    const char* shown; // label "X " then the value, and the cell after it
  } rows[] = {
      {1, "X Y "},
      {2, "X N "},
      {3, "X   7 "},
      {4, "X q "},
      {5, "X 12/25/91 "},
      {6, "X 12:30:45 "},
      {7, "X 08:15 "},
      {8, "X     3.14 "},
      {9, "X hello "},
      {10, "X 65535 "},
      {11, "X -32768 "},
      {12, "X -99 "},
      {13, "X -2147483648 "},
  };
  // Widths given for logical, character and date fields are ignored, and a time is eight wide
  // unless 5 is asked for. Numbers without a width get room for their longest value, sign
  // included, except a ShortInt, which gets three positions.
  forms::SayGet(1, 1, "X ", forms::LogicalVar{&yes}, 9);
  forms::SayGet(1, 2, "X ", forms::LogicalVar{&no});
  forms::SayGet(1, 3, "X ", forms::ByteVar{&b});
  forms::SayGet(1, 4, "X ", forms::CharVar{&ch}, 5);
  forms::SayGet(1, 5, "X ", forms::DateVar{&d}, 3);
  forms::SayGet(1, 6, "X ", forms::TimeVar{&t}, 6);
  forms::SayGet(1, 7, "X ", forms::TimeVar{&t5}, 5);
  forms::SayGet(1, 8, "X ", forms::RealVar{&r}, 8, 2);
  forms::SayGet(1, 9, "X ", forms::StringVar{&s}, 0); // width 0: the current length
  forms::SayGet(1, 10, "X ", forms::WordVar{&w});
  forms::SayGet(1, 11, "X ", forms::IntegerVar{&i});
  forms::SayGet(1, 12, "X ", forms::ShortIntVar{&si});
  forms::SayGet(1, 13, "X ", forms::LongIntVar{&l});
  for (const auto& row : rows)
    EXPECT_EQ(Text(1, row.row, int(std::string(row.shown).size())), row.shown) << row.row;
  EXPECT_EQ(Attr(1, 9), screen::StdAttr);
  EXPECT_EQ(Attr(3, 9), screen::StdAttr);
  // The cursor waits two columns after the last field.
  int col, row;
  platform::GetCursorPos(col, row);
  // The label takes columns 1 and 2 and the value 3 to 13, which puts the cursor in column 15.
  // GetCursorPos counts from 0, hence the added 1.
  EXPECT_EQ(col + 1, 3 + 11 + 1);
  EXPECT_EQ(row + 1, 13);
}

TEST_F(FormsTest, DateWidthFollowsFourDigitYears) {
  errors::FourDigitYears = true;
  errors::DateFormat = 1;
  std::string d = "1991.12.25";
  forms::SayGet(1, 1, "D ", forms::DateVar{&d}, 2);
  EXPECT_EQ(Text(1, 1, 13), "D 1991.12.25 ");
  // Format 1 puts the year first, so four digits replace only the year. Month and day keep their
  // old text.
  Script("2001{Enter}");
  forms::ReadGets();
  EXPECT_EQ(d, "2001.12.25");
}

TEST_F(FormsTest, StringTextIsCutOrPaddedAndTemplateLiteralsShow) {
  std::string s = "abcdefgh", zip = "12";
  forms::SayGet(1, 1, "S ", forms::StringVar{&s}, 4);
  forms::SayGet(1, 2, "Z ", forms::StringVar{&zip}, 7);
  forms::PICTURE("99-9999");
  // SayGet cuts only what is shown; the variable itself becomes "abcd" when the read stores it.
  EXPECT_EQ(Text(1, 1, 7), "S abcd ");
  Script("{Enter}{Enter}");
  forms::ReadGets();
  EXPECT_EQ(Text(1, 2, 10), "Z 12-     ");
  EXPECT_EQ(s, "abcd");
  // The text is padded to seven characters and the hyphen of the template becomes part of the
  // stored value.
  EXPECT_EQ(zip, "12-    ");
}

TEST_F(FormsTest, TheHundredTwentyNinthFieldIsRefusedOnTheScreen) {
  std::string vars[129];
  // The table holds 128 fields, and all of these fit even though they share one position.
  for (int i = 0; i < 128; ++i) forms::SayGet(1, 1, "", forms::StringVar{&vars[i]}, 1);
  EXPECT_EQ(forms::PendingGets(), 128);
  forms::SayGet(10, 20, "Label", forms::StringVar{&vars[128]}, 5);
  EXPECT_EQ(forms::PendingGets(), 128);
  // The refusal is written where the label would have gone and raises no error code, so a caller
  // can notice it only on the screen or through PendingGets.
  EXPECT_EQ(Text(10, 20, 14), "Too many GETs ");
  EXPECT_EQ(errors::ErrorCode, 0);
}

TEST_F(FormsTest, MemoFieldNeedsTheMemoEditor) {
  int32_t memo = 0;
  forms::SayGet(1, 1, "Info ", forms::MemoVar{&memo});
  EXPECT_EQ(errors::ErrorCode, 220);
  EXPECT_EQ(errors::ErrorMessage, "Memo unit not linked into program. [SayGet]");
  EXPECT_EQ(forms::PendingGets(), 0);
  // The same error halts the program when HaltOnError is set; otherwise SayGet just returns
  // without a field.
  errors::HaltOnError = true;
  EXPECT_THROW(forms::SayGet(1, 1, "Info ", forms::MemoVar{&memo}), platform::HaltException);
}

TEST_F(FormsTest, MissingVariableIsRefused) {
  // A null target is caught when the field is declared, before a read could store through it.
  forms::SayGet(1, 1, "Call ", forms::StringVar{nullptr}, 5);
  EXPECT_EQ(errors::ErrorCode, 220);
  EXPECT_EQ(forms::PendingGets(), 0);
}

// Takes blocks from the arena until at most `left` bytes remain in its
// largest block.
void Exhaust(size_t left) {
  // Free space may lie in several blocks, so the largest one is cut down again and again. With
  // 1000 bytes free and 40 to leave, 960 are taken. The minimum of 16 can go below the mark: 45
  // free bytes become 29 or less. Nothing is given back here.
  while (platform::MaxAvail() > left) {
    size_t n = platform::MaxAvail() - left;
    if (n < 16) n = 16;
    if (!platform::GetMem(n)) break;
  }
}

TEST_F(FormsTest, SayGetWithoutHeapRaises217AndTakesNothing) {
  std::string s;
  screen::Real48 r{};
  Exhaust(40);
  // Measured after the heap has been used up, so that it covers only what SayGet itself takes.
  const size_t before = platform::MemAvail();
  forms::SayGet(5, 6, "Label", forms::StringVar{&s}, 3);
  EXPECT_EQ(errors::ErrorCode, 217);
  EXPECT_EQ(errors::ErrorMessage, "[SayGet]");
  EXPECT_EQ(forms::PendingGets(), 0);
  EXPECT_EQ(platform::MemAvail(), before);
  int col, row;
  // The cursor has already been moved to the field's position when the error is raised.
  platform::GetCursorPos(col, row);
  EXPECT_EQ(col + 1, 5);
  EXPECT_EQ(row + 1, 6);
  // Enough for the record and label but not for a real's template.
  StartForms();
  const size_t need = 400; // well above the record, below a 255-wide template
  forms::SayGet(1, 1, "", forms::StringVar{&s}, 1);
  forms::ClearGets();
  Exhaust(need);
  forms::SayGet(1, 1, "R", forms::RealVar{&r}, 255, 2);
  EXPECT_EQ(errors::ErrorCode, 217);
  // The field must not be counted when its template cannot be had, even if its record could.
  EXPECT_EQ(forms::PendingGets(), 0);
}

TEST_F(FormsTest, PictureWithoutHeapRaises217AndKeepsTheField) {
  std::string s = "ab";
  forms::SayGet(1, 1, "S ", forms::StringVar{&s}, 2);
  Exhaust(40);
  // The new template does not fit in the 40 bytes left, so the field has to go on with the one it
  // had.
  forms::PICTURE(std::string(200, 'X'));
  EXPECT_EQ(errors::ErrorCode, 217);
  EXPECT_EQ(errors::ErrorMessage, "[PICTURE]");
  EXPECT_EQ(forms::PendingGets(), 1);
  Script("cd");
  forms::ReadGets();
  EXPECT_EQ(s, "cd"); // still two positions wide
}

TEST_F(FormsTest, HookLevelWithoutHeapRaises217AndTheReadGoesOn) {
  std::string a = "a", b = "b";
  bool ran = false;
  forms::SayGet(1, 1, "A ", forms::StringVar{&a}, 1);
  forms::SetGetWhen([&] { ran = true; });
  forms::SayGet(1, 2, "B ", forms::StringVar{&b}, 1);
  // A hook runs on a form level of its own, which needs heap. Without it the hook is skipped and
  // the error is set, but both fields are still read.
  Exhaust(100);
  Script("xy");
  forms::ReadGets();
  EXPECT_FALSE(ran);
  EXPECT_EQ(errors::ErrorCode, 217);
  EXPECT_EQ(errors::ErrorMessage, "Preparing for level 2 of nested GETS [ReadGets]");
  EXPECT_EQ(a, "x");
  EXPECT_EQ(b, "y");
}

TEST_F(FormsTest, StartUpWithoutHeapRaises217) {
  // An arena of 64 bytes is too small for the field table. The level then stays 0, and declaring
  // or reading does nothing.
  platform::HeapInit(64);
  forms::InitForms();
  EXPECT_EQ(errors::ErrorCode, 217);
  EXPECT_EQ(errors::ErrorMessage, "For GET table [SAYGET4]");
  std::string s;
  forms::SayGet(1, 1, "S", forms::StringVar{&s}, 1); // nothing to declare into
  forms::ReadGets();
  EXPECT_EQ(forms::GetLevel(), 0);
  errors::HaltOnError = true;
  EXPECT_THROW(forms::InitForms(), platform::HaltException);
}

TEST_F(FormsTest, DeclaringAndClearingGivesTheHeapBack) {
  const size_t before = platform::MemAvail();
  std::string s, d;
  screen::Real48 r{};
  forms::SayGet(1, 1, "String field ", forms::StringVar{&s}, 10);
  forms::PICTURE("@! XXXXXXXX");
  // The first template must be given back here, or the heap would come out smaller after
  // ClearGets.
  forms::PICTURE("999-999"); // a second template replaces the first
  forms::SayGet(1, 2, "Date ", forms::DateVar{&d});
  forms::SayGet(1, 3, "Real ", forms::RealVar{&r}, 8, 2);
  forms::SetGetWhen([] {});
  EXPECT_LT(platform::MemAvail(), before);
  forms::ClearGets();
  EXPECT_EQ(forms::PendingGets(), 0);
  EXPECT_EQ(platform::MemAvail(), before);
  // The key must still be waiting afterwards: a read without fields returns at once and takes no
  // input.
  Keys("x");
  forms::ReadGets(); // nothing left to read
  EXPECT_EQ(platform::ScriptedKeysLeft(), 1u);
}

// These calls work on the field declared last. With none declared they return without raising an
// error.
TEST_F(FormsTest, RefiningCallsWithoutAFieldDoNothing) {
  forms::PICTURE("@!");
  forms::SetGetRange("1", "2");
  forms::SetGetRequired();
  forms::SetGetClearFirst();
  forms::SetGetWhen([] {});
  forms::SetGetValid([] {});
  EXPECT_EQ(forms::PendingGets(), 0);
  EXPECT_EQ(errors::ErrorCode, 0);
}

TEST_F(FormsTest, RowColModeAndTheConsoleWindowPlaceTheField) {
  std::string a = "ab", b = "cd";
  screen::RowColMode = 1;
  // Under RowColMode the row comes first and both values count from 0, so this is column 10, row 5
  // on the screen.
  forms::SayGet(4, 9, "A:", forms::StringVar{&a}, 2); // 0-based row 4, column 9
  screen::RowColMode = 0;
  EXPECT_EQ(Text(10, 5, 4), "A:ab");
  // Field positions are relative to the console window, so 1, 1 now means screen column 11, row 6.
  // The field declared earlier is still read correctly after the change.
  platform::ConsoleWindow(11, 6, 60, 20);
  forms::SayGet(1, 1, "B:", forms::StringVar{&b}, 2);
  EXPECT_EQ(Text(11, 6, 4), "B:cd");
  Script("xyzw");
  forms::ReadGets();
  EXPECT_EQ(a, "xy");
  EXPECT_EQ(b, "zw");
}

TEST_F(FormsTest, PictureOnDatesTimesAndRealsKeepsTheirTemplate) {
  std::string d, t;
  screen::Real48 r = screen::MakeReal(0);
  forms::SayGet(1, 1, "D ", forms::DateVar{&d});
  forms::PICTURE("XXXXXXXXXXXXXXX");
  forms::SayGet(1, 2, "T ", forms::TimeVar{&t}, 5);
  forms::PICTURE("XXX");
  forms::SayGet(1, 3, "R ", forms::RealVar{&r}, 6, 1);
  forms::PICTURE("@!");
  // The letters a and b would be accepted by the X pictures. They are refused here, so the digits
  // on both sides close up to 12/25/91, and 1a2.5 becomes 12.5.
  Script("1225ab91"
         "1234"
         "1a2.5{Enter}");
  forms::ReadGets();
  EXPECT_EQ(d, "12/25/91");
  EXPECT_EQ(t, "12:34");
  EXPECT_NEAR(Num(r), 12.5, 1e-9);
}

TEST_F(FormsTest, OddPictureTextsAreHarmless) {
  std::string a = "abc", b = "abc", c = "abc";
  forms::SayGet(1, 1, "A ", forms::StringVar{&a}, 3);
  forms::PICTURE("@"); // no letter
  forms::SayGet(1, 2, "B ", forms::StringVar{&b}, 3);
  forms::PICTURE("@!x"); // letter and an empty template
  forms::SayGet(1, 3, "C ", forms::StringVar{&c}, 3);
  forms::PICTURE("");
  // Each field gets one letter and Enter, which leaves bc in place. Only the second field turns
  // its letter into a capital, through the ! in its picture.
  Script("x{Enter}y{Enter}z{Enter}");
  forms::ReadGets();
  EXPECT_EQ(a, "xbc");
  EXPECT_EQ(b, "Ybc");
  EXPECT_EQ(c, "zbc"); // an empty text gives no template
}

TEST_F(FormsTest, ExitProcedureFreesTheTablesAndRestoresTheCursor) {
  screen::SetCursorShape(0x0607);
  StartForms();
  screen::SetCursorShape(0x0607);
  // InitForms runs while the shape is 0607, and that is the shape Halt must bring back after the
  // change below.
  forms::InitForms();
  std::string s;
  forms::SayGet(1, 1, "S", forms::StringVar{&s}, 1);
  screen::SetCursorShape(0x2020);
  // Halt runs the exit procedure and then throws here instead of ending the process, so its
  // effects can be checked.
  EXPECT_THROW(platform::Halt(3), platform::HaltException);
  EXPECT_EQ(screen::GetCursorShape(), 0x0607);
  EXPECT_EQ(forms::GetLevel(), 0);
  // With the tables freed the level is 0, and later calls must notice this before they touch a
  // table.
  forms::SayGet(1, 1, "S", forms::StringVar{&s}, 1); // ignored, no crash
  forms::ReadGets();
  EXPECT_EQ(forms::PendingGets(), 0);
}

} // namespace

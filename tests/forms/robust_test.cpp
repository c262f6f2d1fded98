// Fields at the screen edges, degenerate widths and templates, and random
// key storms over forms of every field type.
#include <random>

#include "forms_fixture.h"

using namespace forms_test;

namespace {

TEST_F(FormsTest, FieldPastColumn80ContinuesOnTheNextRow) {
  std::string s, t = "t";
  uint8_t attrDuring = 0;
  std::string rowDuring;
  // The label fills columns 75 to 81, so its final blank wraps to column 1 of row 4 and the 40
  // input columns run from 2 to 41 there.
  forms::SayGet(75, 3, "Label: ", forms::StringVar{&s}, 40);
  forms::SayGet(1, 10, "T ", forms::StringVar{&t}, 1);
  forms::SetGetWhen([&] {
    attrDuring = Attr(2, 4);
    rowDuring = Row(4);
  });
  EXPECT_EQ(Text(75, 3, 6), "Label:");
  const std::string typed = "abcdefghijklmnopqrstuvwxyz0123456789ABCD";
  // The 40 characters fill the field and leave it; {Enter} is for the second field.
  Script(typed + "{Enter}");
  forms::ReadGets();
  EXPECT_EQ(s, typed);
  EXPECT_EQ(rowDuring.substr(0, 41), " " + typed);
  // Taken during the read, when the field has the input attribute; afterwards its first and last
  // columns must both be back to the normal one.
  EXPECT_EQ(attrDuring, screen::EnhAttr);
  EXPECT_EQ(Text(2, 4, 40), typed);
  EXPECT_EQ(Attr(2, 4), screen::StdAttr);
  EXPECT_EQ(Attr(41, 4), screen::StdAttr);
}

// Only columns 76 to 80 are left for input, so five characters are visible. The other 250 have no
// place on the screen but must still be taken and stored.
TEST_F(FormsTest, FieldRunningOffTheBottomOfTheScreen) {
  std::string s;
  forms::SayGet(70, 25, "Long: ", forms::StringVar{&s}, 255);
  std::string typed;
  for (int i = 0; i < 255; ++i) typed += char('a' + i % 26);
  Script(typed);
  forms::ReadGets();
  EXPECT_EQ(s, typed);
  EXPECT_EQ(Text(70, 25, 11), "Long: abcde");
}

// With no position to edit, typing and editing keys must neither store text nor leave the first
// field; {Right} does leave it. If a field were left too early or too late, the final z would not
// end up alone in the last one.
TEST_F(FormsTest, ZeroWidthFieldsTakeNoTextAndCanBeLeft) {
  std::string empty, after;
  screen::Real48 r = screen::MakeReal(1);
  forms::SayGet(1, 1, "E ", forms::StringVar{&empty}, 0);
  forms::SayGet(1, 2, "R ", forms::RealVar{&r}, 0, 3);
  forms::SayGet(1, 3, "A ", forms::StringVar{&after}, 1);
  Script("abc{Del}{^T}{^Y}{End}{^F}{^A}{BS}{Ins}a{Ins}{Home}{Right}" // out of E
         "1.5{Del}{Enter}"                                           // R
         "z");
  forms::ReadGets();
  EXPECT_EQ(empty, "");
  EXPECT_EQ(after, "z");
  EXPECT_EQ(forms::SGReadResult, 0);
}

// The second member of each wrapper is the capacity, which may be smaller than the field. Ten
// characters are typed and five kept; the date 12/25/91 is cut to 12/2; a capacity of 0 keeps
// nothing.
TEST_F(FormsTest, StoringNeverExceedsTheVariableCapacity) {
  std::string s = "xy", d, t;
  forms::SayGet(1, 1, "S ", forms::StringVar{&s, 5}, 10);
  forms::SayGet(1, 2, "D ", forms::DateVar{&d, 4});
  forms::SayGet(1, 3, "T ", forms::TimeVar{&t, 0});
  Script("abcdefghij"
         "122591"
         "123456");
  forms::ReadGets();
  EXPECT_EQ(s, "abcde");
  EXPECT_EQ(d, "12/2");
  EXPECT_EQ(t, "");
}

// The template and not the width of 10 sets how many keys a field takes. The first template is cut
// to 255 positions; in the second, "@! " uses three of the 255 and leaves 252, hence the two typed
// lengths. Ten characters of each are stored.
TEST_F(FormsTest, VeryLongLabelsAndTemplatesAreCutToCountedStrings) {
  std::string s = "abc", u = "abc";
  forms::SayGet(1, 1, std::string(300, 'L'), forms::StringVar{&s}, 10);
  forms::PICTURE(std::string(300, 'X'));
  forms::SayGet(1, 8, "U ", forms::StringVar{&u}, 10);
  forms::PICTURE("@! " + std::string(300, '!'));
  std::string typed(255, 'q');
  Script(typed + std::string(252, 'w'));
  forms::ReadGets();
  EXPECT_EQ(s, std::string(10, 'q'));
  EXPECT_EQ(u, std::string(10, 'W'));
  // The 255-character label ends on row 4 at column 15; the input area follows.
  EXPECT_EQ(Text(1, 4, 16), std::string(15, 'L') + "q");
}

// Random keys over a form of every type; nothing may crash, every text stays
// within its capacity, and every read ends or waits for keys.
TEST(FormsStorm, RandomKeysOverEveryFieldType) {
  // The fixed seed makes the rounds repeatable. Adding or removing a draw changes everything that
  // follows it.
  std::mt19937 rng(20261220);
  for (int round = 0; round < 150; ++round) {
    // This is a plain TEST without the fixture class, so each round does the set-up itself.
    StartForms();
    errors::Country = uint8_t(rng() % 8);
    errors::DateFormat = uint8_t(rng() % 7);
    errors::FourDigitYears = rng() % 2;
    // StartForms initialised the engine with country 0, so this has to follow the change of
    // Country.
    forms::LoadCountryClasses();
    forms::EscapeEnabled = rng() % 2;
    forms::SGInsert = rng() % 2;
    forms::MessageRow = uint8_t(rng() % 30);
    int32_t memoCalls = 0;
    // Hands back a running count as the new block, so the memo variable must equal the number of
    // calls at the end, or 0 if the editor was never opened.
    forms::MemoEditor = [&](int32_t& block, const std::string&) { block = ++memoCalls; };

    uint8_t logical = 0, byte = 0, ch = 'c';
    uint16_t word = 0;
    int16_t integer = 0;
    int8_t shortint = 0;
    int32_t longint = 0, memo = 0;
    screen::Real48 real{};
    std::string date, time, str = "text", tiny;
    // Columns near 80 make labels and input areas wrap or run off the screen.
    const int cols[] = {1, 40, 70, 78, 80};
    auto col = [&] { return cols[rng() % 5]; };
    auto row = [&] { return int(1 + rng() % 25); };
    forms::SayGet(col(), row(), "L", forms::LogicalVar{&logical});
    forms::SayGet(col(), row(), "B", forms::ByteVar{&byte}, int(rng() % 5));
    forms::SayGet(col(), row(), "C", forms::CharVar{&ch});
    forms::SetGetRange("abcXYZ", "");
    forms::SayGet(col(), row(), "D", forms::DateVar{&date, 9});
    if (rng() % 2) forms::SetGetRequired();
    forms::SayGet(col(), row(), "T", forms::TimeVar{&time}, rng() % 2 ? 5 : 8);
    forms::PICTURE(rng() % 2 ? "H" : "");
    forms::SayGet(col(), row(), "R", forms::RealVar{&real}, int(rng() % 12), int(rng() % 5));
    // Widths up to 39 exceed the capacity of 20, which the store has to respect.
    forms::SayGet(col(), row(), "S", forms::StringVar{&str, 20}, int(rng() % 40));
    const char* pics[] = {"@!", "999-999", "@K", "@E", "@R", "AAaa!!XX", "@Z", "(999) 999-99"};
    forms::PICTURE(pics[rng() % 8]);
    forms::SayGet(col(), row(), "W", forms::WordVar{&word}, int(rng() % 7));
    forms::SetGetRange("5", "60000");
    forms::SayGet(col(), row(), "I", forms::IntegerVar{&integer});
    forms::SayGet(col(), row(), "H", forms::ShortIntVar{&shortint}, int(rng() % 5));
    forms::SayGet(col(), row(), "G", forms::LongIntVar{&longint}, int(rng() % 12));
    forms::SayGet(col(), row(), "M", forms::MemoVar{&memo});
    forms::SayGet(col(), row(), "Z", forms::StringVar{&tiny}, 0);
    // Puts 300 characters into the edit text of a field with width 0; the variable must stay empty
    // all the same.
    forms::SetGetValid([&] { forms::SGEditText->assign(300, 'v'); });

    for (int k = 0; k < 300; ++k) {
      // Of ten draws, on average five give a character from 32 to 255, two a control character,
      // two an extended key and one a pause.
      const unsigned kind = rng() % 10;
      if (kind < 5)
        Keys(std::string(1, char(32 + rng() % 224)));
      else if (kind < 7)
        Keys(std::string(1, char(rng() % 32)));
      else if (kind < 9)
        Ext(uint8_t(rng() % 256));
      else
        platform::ScriptPause(100);
    }
    // Ends a read that is still running after the random keys, even from a field that fails its
    // checks.
    Script("{^Q}");
    // Shorter than the fixture's limit to keep 150 rounds quick, but longer than the scripted
    // pauses of 100.
    platform::SetIdleLimitMs(200);
    // Running out of keys is an accepted outcome, and the checks below apply either way. Another
    // exception fails the test.
    try {
      forms::ReadGets();
    } catch (const platform::ScriptExhausted&) {
    }
    EXPECT_LE(str.size(), 20u);
    EXPECT_LE(date.size(), 9u);
    EXPECT_LE(time.size(), 8u);
    EXPECT_LE(tiny.size(), 0u);
    EXPECT_TRUE(logical == 0 || logical == 1);
    EXPECT_EQ(memo, memoCalls);
  }
}

} // namespace

namespace {

TEST_F(FormsTest, PositionsOffTheScreenDrawNothingAndStillRead) {
  std::string a = "a", b = "b", c = "c";
  forms::SayGet(-5, 0, "A", forms::StringVar{&a}, 3, -7);
  forms::SayGet(1000, 1000, "B", forms::StringVar{&b}, 3);
  // Only one cell of this field is on the screen, the bottom right corner, where the q must
  // appear.
  forms::SayGet(80, 25, "", forms::StringVar{&c}, 200);
  Script("xyz"
         "uvw"
         "q{Enter}");
  forms::ReadGets();
  EXPECT_EQ(a, "xyz");
  EXPECT_EQ(b, "uvw");
  // Only the first character is compared, since the field is 200 wide and just one was typed.
  EXPECT_EQ(c.substr(0, 1), "q");
  EXPECT_EQ(Text(80, 25, 1), "q");
}

} // namespace

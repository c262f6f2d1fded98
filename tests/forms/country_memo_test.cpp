// Country character classes, the decimal comma, and memo fields.
#include "forms_fixture.h"

using namespace forms_test;

namespace {

// The display pair is indexed by the logical value, 0 for false and 1 for true. In both key lists
// the second character must be a lower-case letter, because the tests below pick it by index.
struct CountryCase {
  int country;
  const char* display; // false, true
  const char* trueKeys;
  const char* falseKeys;
  const char* refused;
};

class Countries : public FormsTest, public ::testing::WithParamInterface<CountryCase> {
protected:
  // The country is set before LoadCountryClasses, which builds the character classes from it.
  // Changing Country later needs another load.
  void SetUp() override {
    FormsTest::SetUp();
    errors::Country = uint8_t(GetParam().country);
    forms::LoadCountryClasses();
  }
};

const CountryCase kCountries[] = {
    {0, "NY", "TtYy", "FfNn", "JjSsOoVvIiRr1 "}, {1, "NY", "TtYy", "FfNn", "JjSs"},
    {2, "NY", "TtYy", "FfNn", "JjSs"},           {3, "NS", "SsVv", "IiNn", "TtYyFfJjOo "},
    {4, "NO", "OoVv", "IiNn", "TtYyFfJjSs "},    {5, "NJ", "JjRr", "FfNn", "TtYyIiSsOoVv "},
    {6, "NS", "SsVv", "FfNn", "TtYyIiJjOo "},    {9, "NY", "TtYy", "FfNn", "JjSs"},
};

// One logical field under `country`: the key is typed (filling the field
// ends the read) and Ctrl-Q behind it ends a read in which it was refused.
uint8_t TypeInto(int country, uint8_t initial, char key, int& result) {
  // Each key gets a fresh start, so a Ctrl-Q left unread by an accepted key cannot end the next
  // read. The result is 0 for an accepted key and 1 for a refused one.
  StartForms();
  errors::Country = uint8_t(country);
  forms::LoadCountryClasses();
  uint8_t v = initial;
  forms::SayGet(1, 1, "L ", forms::LogicalVar{&v});
  Script(std::string(1, key) + "{^Q}");
  forms::ReadGets();
  result = forms::SGReadResult;
  return v;
}

TEST_P(Countries, LogicalFieldsAcceptShowAndStoreTheCountryLetters) {
  const CountryCase& c = GetParam();
  uint8_t t = 1, f = 0;
  forms::SayGet(1, 1, "T ", forms::LogicalVar{&t});
  forms::SayGet(1, 2, "F ", forms::LogicalVar{&f});
  // The letters are already on the screen after SayGet, before any read.
  EXPECT_EQ(Text(3, 1, 1)[0], c.display[1]);
  EXPECT_EQ(Text(3, 2, 1)[0], c.display[0]);
  int result = 0;
  // The field starts with the opposite value, so a 1 here can only come from the typed key. The
  // false keys start from 1 for the same reason.
  for (const char* k = c.trueKeys; *k; ++k) {
    EXPECT_EQ(TypeInto(c.country, 0, *k, result), 1) << c.country << " " << *k;
    EXPECT_EQ(result, 0);
  }
  for (const char* k = c.falseKeys; *k; ++k) {
    EXPECT_EQ(TypeInto(c.country, 1, *k, result), 0) << c.country << " " << *k;
    EXPECT_EQ(result, 0);
  }
  // A refused key must leave the initial 1 alone as well as keep the read open until Ctrl-Q.
  for (const char* k = c.refused; *k; ++k) {
    EXPECT_EQ(TypeInto(c.country, 1, *k, result), 1) << c.country << " '" << *k << "'";
    EXPECT_EQ(result, 1);
  }
  // Shown after the read with the country's pair.
  errors::Country = uint8_t(c.country);
  forms::LoadCountryClasses();
  uint8_t v = 0;
  forms::SayGet(1, 3, "L ", forms::LogicalVar{&v});
  // A lower-case true letter is typed, yet the field shows the capital from the display pair.
  Script(std::string(1, c.trueKeys[1]));
  forms::ReadGets();
  EXPECT_EQ(Text(3, 3, 1)[0], c.display[1]);
}

TEST_P(Countries, TemplateCharactersYAndL) {
  const CountryCase& c = GetParam();
  std::string y, l;
  forms::SayGet(1, 1, "Y ", forms::StringVar{&y}, 2);
  forms::PICTURE("YY");
  forms::SayGet(1, 2, "L ", forms::StringVar{&l}, 2);
  forms::PICTURE("LL");
  // Y: the display pair in lower case, with a refused key between them.
  const char yt = char(c.display[1] | 0x20), yf = char(c.display[0] | 0x20);
  // L: a lower-case true letter and false letter.
  const char t = char(c.trueKeys[1]), f = char(c.falseKeys[1]);
  // For country 3 the keys are sQn and then sQi. Q is refused without moving the cursor, so two
  // accepted keys fill each field. Y stores the capitals SN, while L stores si as typed.
  Script(std::string(1, yt) + "Q" + std::string(1, yf) + std::string(1, t) + "Q" +
         std::string(1, f));
  forms::ReadGets();
  EXPECT_EQ(y, std::string(1, c.display[1]) + std::string(1, c.display[0]));
  EXPECT_EQ(l, std::string(1, t) + std::string(1, f)); // L keeps the case
}

INSTANTIATE_TEST_SUITE_P(Table, Countries, ::testing::ValuesIn(kCountries), [](const auto& info) {
  return "country" + std::to_string(info.param.country);
});

TEST_F(FormsTest, DecimalCommaInRealFields) {
  for (int country : {3, 5}) {
    StartForms();
    errors::Country = uint8_t(country);
    forms::LoadCountryClasses();
    // The variable holds a plain number; the comma appears only in what is typed and shown.
    screen::Real48 r = screen::MakeReal(2.5);
    screen::Real48 r2{};
    forms::SayGet(1, 1, "R ", forms::RealVar{&r}, 8, 2);
    EXPECT_EQ(Text(3, 1, 8), "    2,50");
    forms::SayGet(1, 2, "S ", forms::RealVar{&r2}, 8, 2);
    // The point is refused, the comma reformats; "-" then comma gives -0,..
    Script("12.,75-,5{Enter}"); // filling the last decimal leaves the field
    forms::ReadGets();
    EXPECT_NEAR(Num(r), 12.75, 1e-9) << country;
    EXPECT_NEAR(Num(r2), -0.5, 1e-9) << country;
    EXPECT_EQ(Text(3, 1, 8), "   12,75");
    EXPECT_EQ(Text(3, 2, 8), "   -0,50");
  }
}

TEST_F(FormsTest, NarrowedLongRangeReadsRightUnderTheDecimalComma) {
  // The 32-bit limits are kept without thousands separators: under a decimal
  // comma "-2,147,483,648" would read as -2.147 and refuse -5.
  errors::Country = 3;
  forms::LoadCountryClasses();
  int32_t n = 0;
  forms::SayGet(1, 1, "N ", forms::LongIntVar{&n});
  forms::SetGetRange("-99999999999", "99999999999");
  Script("-5{Enter}{^Q}");
  forms::ReadGets();
  EXPECT_EQ(forms::SGReadResult, 0);
  EXPECT_EQ(n, -5);
}

// Memo fields.
class MemoFields : public FormsTest {
protected:
  void SetUp() override {
    FormsTest::SetUp();
    forms::MemoEditor = [this](int32_t& block, const std::string& options) {
      ++calls;
      seenBlock = block;
      seenOptions = options;
      levelInEditor = forms::GetLevel();
      if (body) body();
      block = newBlock;
    };
  }
  int calls = 0;
  // The starting values of -1 and "(none)" differ from block 0 and empty options, so an editor
  // that was never called cannot pass for one called with those.
  int32_t seenBlock = -1, newBlock = 42;
  std::string seenOptions = "(none)";
  int levelInEditor = 0;
  std::function<void()> body;
};

TEST_F(MemoFields, ShowMemoOrMemoAndIgnoreTyping) {
  int32_t empty = 0, full = 7;
  std::string after = "a";
  forms::SayGet(1, 1, "Info ", forms::MemoVar{&empty});
  // Block 0 shows as memo and any other as MEMO. The given width of 30 is ignored: the field stays
  // four columns wide.
  forms::SayGet(1, 2, "Info ", forms::MemoVar{&full}, 30);
  forms::SayGet(1, 3, "After ", forms::StringVar{&after}, 1);
  EXPECT_EQ(Text(1, 1, 10), "Info memo ");
  EXPECT_EQ(Text(1, 2, 10), "Info MEMO ");
  // All the keys up to Right go to the first memo, Tab leaves the second, and z fills the last
  // field, which ends the read.
  Script("abc{Del}{^T}{^Y}{End}{^F}{BS}{Right}" // nothing changes; Right moves on
         "{Tab}z");
  forms::ReadGets();
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(empty, 0);
  EXPECT_EQ(full, 7);
  EXPECT_EQ(after, "z");
  EXPECT_EQ(Text(1, 1, 10), "Info memo ");
}

TEST_F(MemoFields, CtrlHomeAndCtrlLCallTheEditorInANestedLevel) {
  int32_t memo = 0;
  forms::SayGet(1, 1, "Info ", forms::MemoVar{&memo});
  // On a memo field the picture is not a template: its text is handed to the editor as options.
  forms::PICTURE("NOSTATUS NORESIZE");
  std::string redrawn, x;
  forms::SayGet(1, 2, "X ", forms::StringVar{&x}, 1);
  // This hook runs when the second field is entered, so it catches the memo as redrawn during the
  // read, after block 0 became 42.
  forms::SetGetWhen([&] { redrawn = Text(6, 1, 4); });
  Script("{CtrlHome}{Enter}{Enter}");
  forms::ReadGets();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(seenBlock, 0);
  EXPECT_EQ(seenOptions, "NOSTATUS NORESIZE");
  EXPECT_EQ(levelInEditor, 2);
  EXPECT_EQ(memo, 42);
  EXPECT_EQ(redrawn, "MEMO");

  StartForms();
  // SetUp is called again to install the editor for the new start.
  SetUp();
  calls = 0;
  memo = 5;
  // The editor may also hand back 0, which turns a filled memo into an empty one.
  newBlock = 0;
  forms::SayGet(1, 1, "Info ", forms::MemoVar{&memo});
  Script("{^L}{Enter}");
  forms::ReadGets();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(seenBlock, 5);
  EXPECT_EQ(seenOptions, "");
  EXPECT_EQ(memo, 0);
}

TEST_F(MemoFields, TheEditorMayReadAFormOfItsOwn) {
  int32_t memo = 0;
  std::string answer = "n";
  // The inner form is declared and read while the outer read is still waiting for the editor. It
  // takes the y, which fills its field and ends it; Enter then goes to the outer memo field, by
  // now holding block 42. The level must be back at 1 at the end.
  body = [&] {
    forms::SayGet(1, 10, "Save? ", forms::StringVar{&answer}, 1);
    forms::ReadGets();
  };
  forms::SayGet(1, 1, "Info ", forms::MemoVar{&memo});
  forms::SetGetRequired();
  Script("{CtrlHome}y{Enter}");
  forms::ReadGets();
  EXPECT_EQ(answer, "y");
  EXPECT_EQ(memo, 42);
  EXPECT_EQ(forms::SGReadResult, 0);
  EXPECT_EQ(forms::GetLevel(), 1);
}

TEST_F(MemoFields, CtrlHomeOutsideAMemoFieldDoesNothing) {
  std::string s = "ab";
  forms::SayGet(1, 1, "S ", forms::StringVar{&s}, 2);
  Script("{CtrlHome}{^L}x{Enter}");
  forms::ReadGets();
  EXPECT_EQ(calls, 0);
  // The x replaces the first letter, so neither editor key moved the cursor.
  EXPECT_EQ(s, "xb");
}

} // namespace

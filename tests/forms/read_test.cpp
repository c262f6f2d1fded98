// The read loop: navigation, termination keys, results, hooks and nesting.
#include <vector>

#include "forms_fixture.h"
#include "platform/process.h"
#include "screen/cursor.h"

using namespace forms_test;

namespace {

// Three string fields of width 2 whose entry hooks record the visits.
struct ThreeFields {
  std::string a = "aa", b = "bb", c = "cc";
  // Entering a field again adds another entry, so going back from the second field shows up as 1,
  // 2, 1.
  std::vector<int> visits;
  // The fields keep pointers to the strings and the hooks keep this, so the object must stay alive
  // and in place until ReadGets returns.
  void Declare() {
    forms::SayGet(1, 1, "A ", forms::StringVar{&a}, 2);
    forms::SetGetWhen([this] { visits.push_back(1); });
    forms::SayGet(1, 2, "B ", forms::StringVar{&b}, 2);
    forms::SetGetWhen([this] { visits.push_back(2); });
    forms::SayGet(1, 3, "C ", forms::StringVar{&c}, 2);
    forms::SetGetWhen([this] { visits.push_back(3); });
  }
};

struct NavCase {
  const char* keys;
  bool escape;
  std::vector<int> visits;
  // In these rows 0 means the form was completed, by passing the last field or with Ctrl-W; 1 is
  // Ctrl-Q, 2 is Esc, -1 is PgDn, and -2 is PgUp or moving back out of the first field.
  int result;
  // Arrow keys are reported as their control-key twins: {Down} as 24 like Ctrl-X, {Up} as 5 like
  // Ctrl-E, {Left} as 19 and {Right} as 4. PgDn and PgUp have codes of their own, 241 and 242.
  int lastKey;
};

class Navigation : public FormsTest, public ::testing::WithParamInterface<NavCase> {};

// With width 2, two steps right leave a field, so six of them cross the whole form. A step left
// from the first position goes back one field, or ends the read with -2 when there is none before
// it. Ctrl-R jumps to the first field and Ctrl-C to the last, which is why {^C} from field 1 skips
// field 2.
const NavCase kNavCases[] = {
    {"{Enter}{Enter}{Enter}", false, {1, 2, 3}, 0, 13},
    {"{^J}{Tab}{Down}", false, {1, 2, 3}, 0, 24},
    {"{^X}{^X}{^X}", false, {1, 2, 3}, 0, 24},
    {"{Up}", false, {1}, -2, 5},
    {"{Enter}{ShiftTab}{^E}", false, {1, 2, 1}, -2, 5},
    {"{Left}", false, {1}, -2, 19},
    {"{Right}{Left}{Left}", false, {1}, -2, 19},
    {"{Right}{Right}{^D}{^D}{Right}{Right}", false, {1, 2, 3}, 0, 4},
    {"{Enter}{Right}{^S}{^S}{Enter}{Enter}{Enter}", false, {1, 2, 1, 2, 3}, 0, 13},
    {"xy{Enter}zz", false, {1, 2, 3}, 0, 'z'}, // typing into the last position moves on
    {"{Enter}{Enter}{^R}{Enter}{Enter}{Enter}", false, {1, 2, 3, 1, 2, 3}, 0, 13},
    {"{^C}{Enter}", false, {1, 3}, 0, 13},
    {"{Enter}{^W}", false, {1, 2}, 0, 23},
    {"{CtrlEnd}", false, {1}, 0, 23},
    {"{Enter}{PgDn}", false, {1, 2}, -1, 241},
    {"{Enter}{Enter}{PgUp}", false, {1, 2, 3}, -2, 242},
    {"{Enter}{^Q}", false, {1, 2}, 1, 17},
    {"{Enter}{Esc}", true, {1, 2}, 2, 27},
    {"{Esc}{Enter}{Enter}{Enter}", false, {1, 2, 3}, 0, 13}, // Esc ignored
};

TEST_P(Navigation, VisitsFieldsAndEnds) {
  const NavCase& c = GetParam();
  forms::EscapeEnabled = c.escape;
  ThreeFields f;
  f.Declare();
  Script(c.keys);
  forms::ReadGets();
  EXPECT_EQ(f.visits, c.visits);
  EXPECT_EQ(forms::SGReadResult, c.result);
  EXPECT_EQ(forms::SGLastKey, c.lastKey);
  EXPECT_EQ(platform::ScriptedKeysLeft(), 0u);
  // A finished read uses up its declarations, so the next form on this level starts empty.
  EXPECT_EQ(forms::PendingGets(), 0);
}

INSTANTIATE_TEST_SUITE_P(Keys, Navigation, ::testing::ValuesIn(kNavCases),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

// In a longer form these keys jump to the first or last field. With a single field there is
// nowhere to jump, so they end the read with result 0, and the typed x is still stored over the a.
TEST_F(FormsTest, OneFieldFormEndsOnCtrlRAndCtrlC) {
  for (const char* keys : {"{^R}", "{^C}"}) {
    std::string s = "ab";
    forms::SayGet(1, 1, "S ", forms::StringVar{&s}, 2);
    Script(std::string("x") + keys);
    forms::ReadGets();
    EXPECT_EQ(forms::SGReadResult, 0) << keys;
    EXPECT_EQ(s, "xb");
  }
}

TEST_F(FormsTest, EmptyLevelReturnsAtOnce) {
  // Values other than zero, so that the zeros expected below prove ReadGets sets both even when
  // there is nothing to read.
  forms::SGReadResult = 5;
  forms::SGLastKey = 9;
  Keys("x");
  forms::ReadGets();
  EXPECT_EQ(forms::SGReadResult, 0);
  EXPECT_EQ(forms::SGLastKey, 0);
  EXPECT_EQ(platform::ScriptedKeysLeft(), 1u);
}

// Both keys quit at once from a field that would fail its required check, yet the blanked text
// still replaces "abc". The exit hook is skipped along with the check.
TEST_F(FormsTest, EscAndCtrlQStoreTheEditedTextWithoutChecksOrExitHook) {
  for (const char* key : {"{Esc}", "{^Q}"}) {
    forms::EscapeEnabled = true;
    std::string s = "abc";
    int16_t n = 0;
    bool exitRan = false;
    forms::SayGet(1, 1, "S ", forms::StringVar{&s}, 3);
    forms::SetGetRequired();
    forms::SetGetValid([&] { exitRan = true; });
    forms::SayGet(1, 2, "N ", forms::IntegerVar{&n});
    Script(std::string("{^Y}") + key); // a required field left empty
    forms::ReadGets();
    EXPECT_EQ(s, "   ") << key;
    EXPECT_FALSE(exitRan);
    EXPECT_EQ(forms::SGReadResult, std::string(key) == "{Esc}" ? 2 : 1);
  }
}

// PgDn cannot leave the blank required field, but it is remembered. Once a is typed and {Enter}
// gets the field past its check, the read ends with the PgDn result -1 and does not go on to the
// second field.
TEST_F(FormsTest, FinishingKeyInAFailingFieldWaitsUntilTheFieldIsLeft) {
  std::string s, t = "t";
  bool secondVisited = false;
  forms::SayGet(1, 1, "S ", forms::StringVar{&s}, 3);
  forms::SetGetRequired();
  forms::SayGet(1, 2, "T ", forms::StringVar{&t}, 1);
  forms::SetGetWhen([&] { secondVisited = true; });
  s = "   ";
  Script("{PgDn}a{Enter}");
  forms::ReadGets();
  EXPECT_FALSE(secondVisited);
  EXPECT_EQ(forms::SGReadResult, -1);
  EXPECT_EQ(s, "a  ");
}

TEST_F(FormsTest, ExitHookSeesTheTypedTextBeforeTheVariableAndMayChangeIt) {
  std::string call = "old";
  std::string seenEdit, seenVar;
  forms::SayGet(1, 1, "Call ", forms::StringVar{&call}, 6);
  forms::PICTURE("@!");
  forms::SetGetValid([&] {
    // SGEditText points to the text being edited, already converted by @! and padded to the width.
    // Dereference it only inside a hook: after the read it is null.
    seenEdit = *forms::SGEditText;
    // The exit hook runs before the store, so the variable still holds its old value, and what the
    // hook writes to the edit text is what gets stored.
    seenVar = call;
    *forms::SGEditText = "DL1XYZ";
  });
  Script("g0abc{Enter}");
  forms::ReadGets();
  EXPECT_EQ(seenEdit, "G0ABC ");
  EXPECT_EQ(seenVar, "old");
  EXPECT_EQ(call, "DL1XYZ");
  EXPECT_EQ(forms::SGEditText, nullptr);
}

TEST_F(FormsTest, HookThatEmptiesTheEditTextLeavesBlanks) {
  std::string s = "abcd";
  forms::SayGet(1, 1, "S ", forms::StringVar{&s}, 4);
  // Leaves the text shorter than the field; the store fills it up to four blanks again.
  forms::SetGetValid([] { forms::SGEditText->clear(); });
  Enter();
  forms::ReadGets();
  EXPECT_EQ(s, "    ");
}

TEST_F(FormsTest, EntryHookMayChangeTheVariable) {
  int32_t n = 1;
  forms::SayGet(1, 1, "N ", forms::LongIntVar{&n}, 4);
  // The field's text is built from the variable after this hook has run, so 77 is shown and stored
  // in place of 1.
  forms::SetGetWhen([&] { n = 77; });
  std::string shown;
  uint8_t flag = 0;
  forms::SayGet(1, 2, "L ", forms::LogicalVar{&flag});
  forms::SetGetWhen([&] { shown = Text(3, 1, 4); });
  Script("{Enter}{Enter}");
  forms::ReadGets();
  EXPECT_EQ(shown, "  77");
  EXPECT_EQ(n, 77);
}

TEST_F(FormsTest, HookDeclaresAndReadsANestedForm) {
  forms::EscapeEnabled = true;
  std::string outer = "out", inner = "in", after = "z";
  // The starting values -1 and 99 differ from the expected ones, so a hook that never ran would be
  // noticed.
  int levelInHook = 0, pendingOuterInHook = -1, nestedResult = 99;
  std::string* editAfterNested = nullptr;
  std::string* editBeforeNested = nullptr;
  forms::SayGet(1, 1, "Outer ", forms::StringVar{&outer}, 3);
  forms::SetGetValid([&] {
    // While a read runs, its hooks declare on the next level. That level starts with no pending
    // fields, so the nested ReadGets does not pick up the outer ones.
    levelInHook = forms::GetLevel();
    pendingOuterInHook = forms::PendingGets();
    editBeforeNested = forms::SGEditText;
    forms::SayGet(1, 5, "Inner ", forms::StringVar{&inner}, 3);
    forms::ReadGets();
    // Copied here because the outer read sets its own result when it ends.
    nestedResult = forms::SGReadResult;
    editAfterNested = forms::SGEditText;
  });
  forms::SayGet(1, 2, "After ", forms::StringVar{&after}, 1);
  // Filling the outer field leaves it: the hook's nested form takes "IN" and
  // Esc (result 2); back in the outer form the second field takes Enter.
  Script("OUTIN{Esc}{Enter}");
  forms::ReadGets();
  EXPECT_EQ(levelInHook, 2);
  EXPECT_EQ(pendingOuterInHook, 0);
  EXPECT_EQ(nestedResult, 2);
  EXPECT_EQ(inner, "IN ");
  EXPECT_EQ(outer, "OUT");
  // The nested read has an edit text of its own, so the outer pointer must be put back for the
  // rest of this hook.
  EXPECT_EQ(editAfterNested, editBeforeNested);
  EXPECT_EQ(forms::SGReadResult, 0); // the outer result is restored
  EXPECT_EQ(forms::GetLevel(), 1);
  EXPECT_EQ(forms::PendingGets(), 0);
}

// Each level's field has an entry hook that declares and reads a field one
// level deeper.
struct Nest {
  // Indexed by depth, which starts at 1. The hook at depth 6 still declares depth 7 before its
  // read is refused, so index 7 must exist. Raising the nesting limit means enlarging this array.
  std::string vars[8];
  int deepest = 0;
  void Declare(int depth) {
    vars[depth] = "x";
    forms::SayGet(1, depth, "L", forms::StringVar{&vars[depth]}, 1);
    // The depth is captured by value because Declare has long returned when the hook runs. The
    // recursion has no end of its own; it stops when ReadGets refuses to go deeper.
    forms::SetGetWhen([this, depth] {
      deepest = std::max(deepest, forms::GetLevel());
      Declare(depth + 1);
      forms::ReadGets();
    });
  }
};

// The fixture records errors without halting, so the refused read simply returns to its hook. The
// six open reads then finish one by one, and the level is back at 1.
TEST_F(FormsTest, SeventhLevelIsRefusedAndTheOuterFormsGoOn) {
  Nest nest;
  nest.Declare(1);
  // Six reads, innermost first: each one Enter.
  Script("{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}");
  forms::ReadGets();
  EXPECT_EQ(errors::ErrorCode, 220);
  EXPECT_EQ(errors::ErrorMessage, "Attempting to nest GETS beyond 6 levels [ReadGets]");
  EXPECT_EQ(nest.deepest, 6);
  EXPECT_EQ(forms::GetLevel(), 1);
  EXPECT_EQ(platform::ScriptedKeysLeft(), 0u);
}

// The exception passes through the hooks and open reads up to the test. The descent happens in
// entry hooks, before a field takes a key, so the limit is reached without further input.
TEST_F(FormsTest, SeventhLevelHaltsInFatalMode) {
  errors::HaltOnError = true;
  Nest nest;
  nest.Declare(1);
  Script("{Enter}");
  EXPECT_THROW(forms::ReadGets(), platform::HaltException);
  EXPECT_EQ(errors::ErrorCode, 220);
}

TEST_F(FormsTest, GetAndSayAttributesAndTheFieldColourOverride) {
  screen::SetColors(7, 1, 0, 3); // say 0x17, get 0x30
  std::string a = "ab", b = "cd";
  uint8_t atA = 0, atB = 0, atLabel = 0;
  forms::SayGet(1, 1, "A ", forms::StringVar{&a}, 2);
  forms::SayGet(1, 2, "B ", forms::StringVar{&b}, 2);
  forms::SetGetWhen([&] {
    atA = Attr(3, 1);
    atB = Attr(3, 2);
    atLabel = Attr(1, 2);
  });
  EXPECT_EQ(Attr(3, 1), 0x17);
  screen::SetColors(7, 0, 0, 7); // later colours do not change declared fields
  // Foreground and background combine as 4 * 16 + 14, the 0x4E expected for the current field.
  screen::SetFieldColor(14, 4);
  Script("{Enter}{Enter}");
  forms::ReadGets();
  EXPECT_EQ(atA, 0x30); // left field: get style
  EXPECT_EQ(atB, 0x4E); // current field: the override
  EXPECT_EQ(atLabel, 0x17);
  EXPECT_EQ(Attr(3, 1), 0x17); // after the read: say attribute again
  EXPECT_EQ(Attr(4, 2), 0x17);
  EXPECT_EQ(Text(1, 1, 4), "A ab");
}

// {Ins} is pressed only in the first field. In the second, y pushes c along and d out, giving
// "yc"; had the mode been lost, the result would be "yd".
TEST_F(FormsTest, InsertModePersistsAndSelectsTheCursorShape) {
  std::string a = "ab", b = "cd";
  uint16_t shapeInB = 0;
  forms::SayGet(1, 1, "A ", forms::StringVar{&a}, 2);
  forms::SayGet(1, 2, "B ", forms::StringVar{&b}, 2);
  // Records the shape during the read, because the earlier one is restored when the read ends.
  forms::SetGetValid([&] { shapeInB = screen::GetCursorShape(); });
  const uint16_t before = screen::GetCursorShape();
  Script("{Ins}x{Enter}y{Enter}");
  forms::ReadGets();
  EXPECT_TRUE(forms::SGInsert);
  EXPECT_EQ(a, "xa");
  EXPECT_EQ(b, "yc");
  EXPECT_EQ(shapeInB, screen::InsertCursor);
  EXPECT_EQ(screen::GetCursorShape(), before);
}

} // namespace

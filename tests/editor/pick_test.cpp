// The pick list and PickFile: options, sorting, seeds, letter search,
// window sizing and "No Files".
#include "editor_fixture.h"

namespace edtest {
namespace {

class PickTest : public EditorTest {
protected:
  void SetUp() override {
    EditorTest::SetUp();
    for (const char* n : {"zeta.txt", "alpha.txt", "notes.txt", "mango.txt", "memo.dat"})
      WriteFile(n, "x");
    fs::create_directory(Path("folder"));
    WriteFile(".hidden", "h");
  }
  // Runs PickFile until the script is used up; the result, or "(waiting)".
  static std::string Pick(const std::string& request) {
    try {
      return editor::PickFile(request);
    } catch (const platform::ScriptExhausted&) {
      return "(waiting)";
    }
  }
};

TEST_F(PickTest, EnterOnTheFirstItemAndEsc) {
  Keys("\r");
  EXPECT_EQ(Pick(Path("*.txt")), Path("alpha.txt"));
  Keys({27});
  EXPECT_EQ(Pick(Path("*.txt")), "");
}

TEST_F(PickTest, NoExtensionAndSeed) {
  Keys("\r");
  EXPECT_EQ(Pick(Path("*.TXT") + " NOEXTENSION SEED=NOTES.TXT"), Path("notes.txt"));
  // names are shown without their extension
  EXPECT_EQ(Pick(Path("*.TXT") + " NOEXTENSION SEED=NOTES.TXT"), "(waiting)");
  EXPECT_TRUE(ScreenHas(" notes "));
  EXPECT_FALSE(ScreenHas("notes.txt"));
}

TEST_F(PickTest, AttributeOptions) {
  struct Case {
    const char* options;
    std::vector<std::string> listed, hidden;
  };
  const std::vector<Case> cases = {
      {"", {"alpha.txt", "memo.dat"}, {"folder", ".hidden"}},
      {"ANYFILE", {"folder", ".hidden"}, {"alpha.txt"}},
      {"ANYFILE NORMAL", {"folder", ".hidden", "alpha.txt"}, {}},
      {"DIRECTORY", {"folder"}, {"alpha.txt", ".hidden"}},
      {"HIDDEN NORMAL", {".hidden", "alpha.txt"}, {"folder"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    // make the window tall enough for everything
    editor::SetPickWindow(10, 2, 40, 20, 1, "");
    EXPECT_EQ(Pick(Path("*") + " " + c.options), "(waiting)");
    for (const std::string& n : c.listed) EXPECT_TRUE(ScreenHas(" " + n + " ")) << n;
    for (const std::string& n : c.hidden) EXPECT_FALSE(ScreenHas(" " + n + " ")) << n;
    platform::ClearKeyBuffer();
    screen::PopWindow(); // the interrupted list's saved screen
  }
}

TEST_F(PickTest, SortedAndMovingByKeys) {
  Ext(kDown);
  Ext(kDown);
  Keys("\r");
  EXPECT_EQ(Pick(Path("*.txt")), Path("notes.txt"));
  Ext(kEnd);
  Ext(kUp);
  Keys("\r");
  EXPECT_EQ(Pick(Path("*.txt")), Path("notes.txt"));
  Keys({Ctrl('X'), Ctrl('X'), Ctrl('X'), Ctrl('E'), '\r'});
  EXPECT_EQ(Pick(Path("*.txt")), Path("notes.txt"));
  Ext(kEnd);
  Ext(kHome);
  Keys("\r");
  EXPECT_EQ(Pick(Path("*.txt")), Path("alpha.txt"));
}

TEST_F(PickTest, LetterSearchWrapsToTheTop) {
  Keys("m\r"); // from alpha: the next m is mango
  EXPECT_EQ(Pick(Path("*.txt")), Path("mango.txt"));
  Ext(kEnd); // zeta; M wraps to the top and finds mango
  Keys("M\r");
  EXPECT_EQ(Pick(Path("*.txt")), Path("mango.txt"));
  Keys("q\r"); // no match: stays
  EXPECT_EQ(Pick(Path("*.txt")), Path("alpha.txt"));
}

TEST_F(PickTest, WindowShrinksToTheList) {
  editor::SetPickWindow(10, 5, 30, 14, 1, ""); // ten rows
  EXPECT_EQ(Pick(Path("*.dat") + " ANYFILE NORMAL"), "(waiting)");
  // one file: frame on rows 5 and 7, the item on row 6
  EXPECT_EQ(uint8_t(Row(5)[9]), 0xDA);
  EXPECT_EQ(uint8_t(Row(7)[9]), 0xC0);
  EXPECT_NE(Row(6).find("memo.dat"), std::string::npos);
  platform::ClearKeyBuffer();
  screen::PopWindow();
  for (const char* n : {"a.log", "b.log", "c.log"}) WriteFile(n, "");
  EXPECT_EQ(Pick(Path("*.log")), "(waiting)");
  EXPECT_EQ(uint8_t(Row(9)[9]), 0xC0); // three files: five rows with the frame
  EXPECT_EQ(editor::Pick.bottom, 13);  // the configured size is back afterwards
  platform::ClearKeyBuffer();
  screen::PopWindow();
}

TEST_F(PickTest, NoFiles) {
  EXPECT_EQ(Pick(Path("*.none")), "(waiting)");
  EXPECT_TRUE(ScreenHas("No Files"));
  EXPECT_TRUE(ScreenHas("Press <Esc>"));
  platform::ClearKeyBuffer();
  screen::PopColors();
  screen::PopWindow();
  Keys({'x', 27});
  EXPECT_EQ(Pick(Path("*.none")), "");
}

TEST_F(PickTest, PickListResults) {
  auto item = [](int32_t n) { return "item " + std::to_string(n); };
  Keys("\r");
  EXPECT_EQ(editor::PickList(item, 10, 3, 50), 10); // swapped; initial clamped
  editor::Pick.sideExit = true;
  Ext(kLeft);
  EXPECT_EQ(editor::PickList(item, 1, 5, 2), -1);
  Ext(kRight);
  EXPECT_EQ(editor::PickList(item, 1, 5, 2), -2);
  editor::Pick.sideExit = false;
  Ext(kLeft);
  Keys("\r");
  EXPECT_EQ(editor::PickList(item, 1, 5, 2), 2);
  Ext(kPgDn);
  Keys("\r");
  EXPECT_EQ(editor::PickList(item, 1, 30, 1), 10); // a page is nine rows
}

TEST_F(PickTest, ScrollIndicator) {
  auto item = [](int32_t n) { return "item " + std::to_string(n); };
  editor::SetPickWindow(10, 5, 30, 9, 1, ""); // three rows of items
  try {
    editor::PickList(item, 1, 10, 1);
  } catch (const platform::ScriptExhausted&) {
  }
  // bottom frame row 9, the indicator three columns left of the corner (30)
  EXPECT_EQ(uint8_t(Row(9)[26]), 0xC4);
  EXPECT_EQ(uint8_t(Row(9)[27]), 25);
  platform::ClearKeyBuffer();
  screen::PopColors();
  screen::PopWindow();
  Ext(kDown);
  try {
    editor::PickList(item, 1, 10, 1);
  } catch (const platform::ScriptExhausted&) {
  }
  EXPECT_EQ(uint8_t(Row(9)[26]), 24);
  EXPECT_EQ(uint8_t(Row(9)[27]), 25);
  EXPECT_NE(Row(6).find("item 1 "), std::string::npos);
}

TEST_F(PickTest, SetPickWindowRules) {
  editor::SetPickWindow(5, 5, 10, 20, 0x81, "A LONG TITLE HERE");
  EXPECT_EQ(editor::Pick.left, 4);
  EXPECT_EQ(editor::Pick.right, 4 + 17 + 1); // widened for the title
  editor::SetPickWindow(1, 1, 200, 200, 1, "");
  EXPECT_EQ(editor::Pick.right, 79);
  EXPECT_EQ(editor::Pick.bottom, 24);
}

TEST_F(PickTest, WildcardFileNameOpensTheList) {
  WriteFile("pick.txt", "picked\r\n");
  Keys("p"); // letter search to pick.txt
  Keys("\r");
  Keys({'>', Ctrl('K'), 'D'});
  Edit("p*.txt");
  EXPECT_EQ(ReadFile("pick.txt"), ">picked\r\n");
}

} // namespace
} // namespace edtest

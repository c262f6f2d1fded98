// Help: finding the help file, the topic menu, a topic, and the failures.
#include "editor_fixture.h"

#include <cstdlib>

namespace edtest {
namespace {

// Drives the editor's help by scripted keys and checks what is on the screen when they run out.
// The tests put a help file in the test's directory or along PATH, press F1, and walk from the
// menu to a topic and back. In such a file '*' opens a topic and gives its title, '#' closes it,
// and text before the first '*' belongs to no topic. PATH, the help file's name and memo mode are
// shared by the whole process, so what one test changes can reach the next.
const char* kSmallHelp = "intro line, not shown\r\n"
                         "*Moving\r\n"
                         "arrows move\r\n"
                         "#\r\n"
                         "*Blocks and more\r\n"
                         "Ctrl-K B marks\r\n"
                         "second line\r\n"
                         "#\r\n";

class HelpTest : public EditorTest {
protected:
  // Read when the fixture is built, before a test body can change PATH. The check is needed
  // because a std::string must not be made from a null pointer.
  std::string savedPath = std::getenv("PATH") ? std::getenv("PATH") : "";
  void TearDown() override {
    setenv("PATH", savedPath.c_str(), 1);
    EditorTest::TearDown();
  }
  // Starts an empty memo and leaves MemoMode on; the calling test switches it off again.
  static void OpenMemo() {
    editor::PrepareLines();
    editor::ClearLines();
    editor::MemoMode = true;
  }
};

TEST_F(HelpTest, MenuListsEveryTopicAndShowsOne) {
  WriteFile("EDITOR.HLP", kSmallHelp);
  OpenMemo();
  Ext(kF1);
  EditUntilIdle("");
  EXPECT_TRUE(ScreenHas("EDITOR HELP MENU"));
  EXPECT_TRUE(ScreenHas("     Moving     ")); // titles are centred
  EXPECT_TRUE(ScreenHas("Blocks and more"));
  EXPECT_FALSE(ScreenHas("intro line"));
  platform::ClearKeyBuffer();
  Ext(kF1);
  // The menu opens on the first topic, so one Down selects "Blocks and more".
  Ext(kDown);
  Keys("\r");
  EditUntilIdle("");
  EXPECT_TRUE(ScreenHas("Ctrl-K B marks"));
  EXPECT_TRUE(ScreenHas("Press any key..."));
  editor::MemoMode = false;
}

TEST_F(HelpTest, KeyReturnsToTheMenuAndEscLeaves) {
  WriteFile("EDITOR.HLP", kSmallHelp);
  Ext(kF1);
  Keys("\r x"); // topic, any key back to the menu, then x: letter search (no match)
  Keys({27});   // leaves help
  // Reaches the text only if Esc has really left help; within the menu it would be one more key to
  // the menu.
  Keys("#");
  Keys({Ctrl('K'), 'D'});
  EXPECT_EQ(EditMemo({"t"}), "#t\n");
}

TEST_F(HelpTest, FoundAlongPath) {
  fs::create_directory(Path("bin"));
  std::ofstream(Path("bin/OTHER.HLP")) << kSmallHelp;
  // The directory that does not exist comes first, so the search has to go on to the next entry.
  setenv("PATH", ("/nonexistent:" + Path("bin")).c_str(), 1);
  EXPECT_EQ(editor::detail::FindHelpFile("OTHER.HLP"), Path("bin") + "/OTHER.HLP");
  EXPECT_EQ(editor::detail::FindHelpFile("MISSING.HLP"), "");
  // Shift-F1 names another help file
  OpenMemo();
  Ext(kShiftF1);
  // Answers the prompt for a name; the F1 that follows has to open this file and not the usual
  // one.
  Keys("OTHER.HLP\r");
  Ext(kF1);
  EditUntilIdle("");
  editor::MemoMode = false;
  EXPECT_TRUE(ScreenHas("Blocks and more"));
}

TEST_F(HelpTest, MissingHelpFileIsReported) {
  setenv("PATH", Path("nowhere").c_str(), 1);
  editor::detail::HelpFile = "NOPE.HLP";
  OpenMemo();
  Ext(kF1);
  EditUntilIdle("");
  editor::MemoMode = false;
  EXPECT_TRUE(ScreenHas("Could not find the Help File named: NOPE.HLP"));
}

TEST_F(HelpTest, UnreadableHelpFileIsReported) {
  fs::create_directory(Path("EDITOR.HLP")); // a directory is not a help file
  // The file can be found and opened but has no '*' line, which must give the "could not read"
  // message and not the "could not find" one.
  WriteFile("EMPTY.HLP", "no topics here\r\n");
  editor::detail::HelpFile = "EMPTY.HLP";
  OpenMemo();
  Ext(kF1);
  EditUntilIdle("");
  editor::MemoMode = false;
  EXPECT_TRUE(ScreenHas("Could not read from the Editor Help file"));
}

TEST_F(HelpTest, ShippedHelpFileHasATopicForEveryCommandGroup) {
  std::ifstream in(std::string(TAVO_SOURCE_DIR) + "/src/editor/EDITOR.HLP");
  ASSERT_TRUE(in);
  std::vector<std::string> titles;
  std::string line;
  // True between a '*' line and its '#'. A second '*' while it is set means that the end mark is
  // missing.
  bool open = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line[0] == '*') {
      EXPECT_FALSE(open) << "topic without an end mark before " << line;
      titles.push_back(line.substr(1));
      open = true;
    } else if (!line.empty() && line[0] == '#') {
      open = false;
    } else if (open) {
      // Counts bytes, including a CR if the line ends in one, since getline takes off only the
      // newline.
      EXPECT_LE(line.size(), 76u) << line;
    }
  }
  EXPECT_FALSE(open);
  for (const char* group : {"Moving", "Typing", "Blocks", "Find", "Files", "Printing", "Word wrap",
                            "Window", "Help", "Leaving"}) {
    bool found = false;
    // A title need only contain the group's word, so one title can serve several groups.
    for (const std::string& t : titles) found = found || t.find(group) != std::string::npos;
    EXPECT_TRUE(found) << group;
  }
  // the file topic says what a save of tavo-edit does
  in.clear();
  // Works only after the clear: the loop read to the end of the file and left the stream failed,
  // and seekg does not move a failed stream.
  in.seekg(0);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // With no such topic find gives npos, and substr then throws, which also fails the test.
  std::string files = all.substr(all.find("*Files"));
  // Cuts at a '#' that begins a line, so one inside the text does not end the topic early.
  files = files.substr(0, files.find("\n#"));
  EXPECT_EQ(files.find("CR LF"), std::string::npos);
  EXPECT_EQ(files.find("NOBACKUP"), std::string::npos);
  EXPECT_NE(files.find("NAME.BAK"), std::string::npos);
  // the build puts a copy beside the program
  EXPECT_TRUE(fs::exists(std::string(TAVO_BINARY_DIR) + "/src/editor/EDITOR.HLP"));
}

} // namespace
} // namespace edtest

namespace edtest {
namespace {

TEST_F(HelpTest, ATallTopicPages) {
  std::string help = "*Long topic\r\n";
  for (int i = 1; i <= 60; ++i) help += "help line " + std::to_string(i) + "\r\n";
  help += "#\r\n";
  WriteFile("EDITOR.HLP", help);
  OpenMemo();
  Ext(kF1);
  Keys("\r");
  EditUntilIdle("");
  EXPECT_TRUE(ScreenHas("help line 1 "));
  EXPECT_FALSE(ScreenHas("help line 30"));
  platform::ClearKeyBuffer();
  Ext(kF1);
  Keys("\r");
  Ext(kPgDn);
  Ext(kPgDn);
  EditUntilIdle("");
  EXPECT_TRUE(ScreenHas("help line 60"));
  EXPECT_FALSE(ScreenHas("help line 1 "));
  platform::ClearKeyBuffer();
  Ext(kF1);
  Keys("\r");
  Ext(kPgDn);
  Ext(kPgUp);
  EditUntilIdle("");
  EXPECT_TRUE(ScreenHas("help line 1 "));
  // any other key goes back to the menu
  platform::ClearKeyBuffer();
  Ext(kF1);
  Keys("\r ");
  EditUntilIdle("");
  EXPECT_TRUE(ScreenHas("EDITOR HELP MENU"));
  EXPECT_FALSE(ScreenHas("help line"));
  editor::MemoMode = false;
}

} // namespace
} // namespace edtest

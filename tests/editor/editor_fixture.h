// Shared set-up for the editor tests: a headless screen, the modules the
// editor uses, a temporary directory, and helpers to script keys and read
// the screen and files.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "editor/editor.h"
#include "editor/internal.h"
#include "editor/pick.h"
#include "errors/errors.h"
#include "forms/forms.h"
#include "platform/backend.h"
#include "platform/display.h"
#include "platform/files.h"
#include "platform/keyboard.h"
#include "screen/colors.h"
#include "screen/draw.h"
#include "screen/menu.h"
#include "screen/prompt.h"
#include "screen/windows.h"

namespace edtest {

namespace fs = std::filesystem;

inline char Ctrl(char letter) { return char(letter - '@'); }

// Scan codes of the extended keys used in the tests.
enum Scan : uint8_t {
  kF1 = 59,
  kF2 = 60,
  kF3 = 61,
  kF6 = 64,
  kF7 = 65,
  kF8 = 66,
  kF9 = 67,
  kHome = 71,
  kUp = 72,
  kPgUp = 73,
  kLeft = 75,
  kRight = 77,
  kEnd = 79,
  kDown = 80,
  kPgDn = 81,
  kIns = 82,
  kDel = 83,
  kShiftF1 = 84,
  kShiftF2 = 85,
  kShiftF3 = 86,
  kShiftF6 = 89,
  kShiftF8 = 91,
  kShiftF9 = 92,
  kShiftF10 = 93,
  kCtrlLeft = 115,
  kCtrlRight = 116,
  kCtrlEnd = 117,
  kCtrlPgDn = 118,
  kCtrlPgUp = 132,
  kF12 = 134,
  kAltX = 45,
  kAltQ = 16,
  kShiftTab = 15
};

class EditorTest : public ::testing::Test {
protected:
  fs::path dir;

  void SetUp() override {
    platform::StartHeadless();
    platform::SetIdleLimitMs(3000);
    errors::InitErrorsAndCountry();
    errors::HaltOnError = false;
    forms::InitForms();
    screen::InitScreen();
    screen::InitMenus();
    screen::InitPrompt();
    std::string tmpl = (fs::temp_directory_path() / "tavo-editor-XXXXXX").string();
    dir = fs::path(mkdtemp(tmpl.data())); // a fresh directory of our own
    fs::current_path(dir);
    editor::InitEditor();
  }

  void TearDown() override {
    fs::current_path(fs::temp_directory_path());
    fs::remove_all(dir);
  }

  std::string Path(const std::string& name) const { return (dir / name).string(); }

  void WriteFile(const std::string& name, const std::string& bytes) const {
    std::ofstream(Path(name), std::ios::binary) << bytes;
  }

  std::string ReadFile(const std::string& name) const {
    std::ifstream in(Path(name), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }

  bool Exists(const std::string& name) const { return fs::exists(Path(name)); }

  static void Keys(const std::string& s) { platform::ScriptKeys(s); }
  static void Ext(uint8_t scan, uint8_t shift = 0) { platform::ScriptExtended(scan, shift); }
  static void Pause(unsigned ms = 200) { platform::ScriptPause(ms); }

  // Runs one editing run over the script; an editor left waiting for keys
  // fails the test.
  void Edit(const std::string& options) {
    bool waiting = false;
    try {
      editor::EditText(options);
    } catch (const platform::ScriptExhausted&) {
      waiting = true;
    }
    EXPECT_FALSE(waiting) << "the editor was still waiting for keys";
    EXPECT_EQ(platform::ScriptedKeysLeft(), 0u) << "keys left over in the script";
  }

  // Runs until the script is used up and stops there (for looking at the
  // screen in the middle of a run).
  static void EditUntilIdle(const std::string& options) {
    try {
      editor::EditText(options);
    } catch (const platform::ScriptExhausted&) {
      forms::ClearGets(); // fields of an interrupted dialog point at its locals
    }
  }

  static std::string Row(int row1) { return platform::RowText(row1 - 1); }

  static bool ScreenHas(const std::string& text) { return ScreenHasText(text); }

public:
  static bool ScreenHasText(const std::string& text) {
    for (int r = 0; r < platform::VideoRows(); ++r)
      if (platform::RowText(r).find(text) != std::string::npos) return true;
    return false;
  }

protected:
  static std::string Text() {
    std::string t;
    for (int i = 0; i < editor::LineCount; ++i) t += editor::EditorLines[i] + "\n";
    return t;
  }

  // Memo-mode run over the given lines; returns the lines afterwards.
  std::string EditMemo(const std::vector<std::string>& lines, const std::string& options = "") {
    editor::PrepareLines();
    editor::ClearLines();
    for (size_t i = 0; i < lines.size(); ++i) editor::StoreLine(int(i + 1), lines[i]);
    editor::MemoMode = true;
    Edit(options);
    editor::MemoMode = false;
    return Text();
  }
};

} // namespace edtest

// Headless screen, a fresh heap and the form engine at its start-up state;
// errors are recorded instead of halting. Keys are scripted before a read.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "errors/dates.h"
#include "errors/errors.h"
#include "forms/forms.h"
#include "platform/backend.h"
#include "platform/console.h"
#include "platform/display.h"
#include "platform/heap.h"
#include "screen/colors.h"
#include "screen/draw.h"
#include "screen/numbers.h"

namespace forms_test {

// Scan codes of the extended keys.
constexpr uint8_t kUp = 72, kDown = 80, kLeft = 75, kRight = 77, kHome = 71, kEnd = 79, kPgUp = 73,
                  kPgDn = 81, kIns = 82, kDel = 83, kCtrlEnd = 117, kCtrlHome = 119, kShiftTab = 15,
                  kF1 = 59, kCtrlLeft = 115;

inline void StartForms(size_t heap = 256 * 1024, int rows = 25) {
  platform::HeadlessOptions o;
  o.rows = rows;
  platform::StartHeadless(o);
  platform::HeapInit(heap);
  platform::ConsoleInit();
  platform::SetIdleLimitMs(10'000);
  errors::HaltOnError = false;
  errors::ErrorCode = 0;
  errors::ErrorMessage.clear();
  errors::Country = 0;
  errors::DateFormat = 0;
  errors::FourDigitYears = false;
  screen::InitScreen();
  screen::RowColMode = 0;
  forms::MemoEditor = nullptr;
  forms::InitForms();
}

class FormsTest : public ::testing::Test {
protected:
  void SetUp() override { StartForms(); }
  void TearDown() override {
    errors::HaltOnError = true;
    errors::Country = 0;
    errors::DateFormat = 0;
    errors::FourDigitYears = false;
    screen::RowColMode = 0;
    forms::MemoEditor = nullptr;
  }
};

inline void Keys(const std::string& k) { platform::ScriptKeys(k); }
inline void Ext(uint8_t scan) { platform::ScriptExtended(scan); }
inline void Enter() { Keys("\r"); }

// Screen access with 1-based columns and rows.
inline std::string Row(int row) { return platform::RowText(row - 1); }
inline std::string Text(int col, int row, int n) {
  return Row(row).substr(size_t(col - 1), size_t(n));
}
inline uint8_t Attr(int col, int row) { return platform::AttrAt(col - 1, row - 1); }

// Scripts keys from a text where {Name} stands for a key: {Up} {Down}
// {Left} {Right} {Home} {End} {PgUp} {PgDn} {Ins} {Del} {CtrlEnd} {CtrlHome}
// {ShiftTab} {F1} {CtrlLeft} {Enter} {Esc} {Tab} {BS}, {^X} for Ctrl-X and
// {Pause} for a pause after which the next key arrives.
inline void Script(const std::string& s) {
  static const struct {
    const char* name;
    int scan; // < 0: the plain character -scan
  } names[] = {{"Up", kUp},
               {"Down", kDown},
               {"Left", kLeft},
               {"Right", kRight},
               {"Home", kHome},
               {"End", kEnd},
               {"PgUp", kPgUp},
               {"PgDn", kPgDn},
               {"Ins", kIns},
               {"Del", kDel},
               {"CtrlEnd", kCtrlEnd},
               {"CtrlHome", kCtrlHome},
               {"ShiftTab", kShiftTab},
               {"F1", kF1},
               {"CtrlLeft", kCtrlLeft},
               {"Enter", -13},
               {"Esc", -27},
               {"Tab", -9},
               {"BS", -8}};
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '{') {
      Keys(std::string(1, s[i]));
      continue;
    }
    const size_t close = s.find('}', i);
    const std::string name = s.substr(i + 1, close - i - 1);
    i = close;
    if (name == "Pause") {
      platform::ScriptPause(200);
      continue;
    }
    if (name.size() == 2 && name[0] == '^') {
      Keys(std::string(1, char(name[1] & 0x1F)));
      continue;
    }
    bool found = false;
    for (const auto& n : names)
      if (name == n.name) {
        if (n.scan < 0)
          Keys(std::string(1, char(-n.scan)));
        else
          Ext(uint8_t(n.scan));
        found = true;
      }
    if (!found) ADD_FAILURE() << "unknown key name " << name;
  }
}

inline double Num(const screen::Real48& r) { return screen::RealToDouble(r); }

} // namespace forms_test

// Headless grid tests: a private directory of small tables, every engine at
// its start-up state, errors recorded instead of halting, keys scripted
// before a browse runs (each script ends with Esc).
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "browse/browse.h"
#include "browse/internal.h"
#include "errors/dates.h"
#include "errors/errors.h"
#include "forms/forms.h"
#include "index/index.h"
#include "platform/backend.h"
#include "platform/console.h"
#include "platform/display.h"
#include "platform/heap.h"
#include "platform/keyboard.h"
#include "screen/colors.h"
#include "screen/draw.h"
#include "screen/numbers.h"
#include "screen/strings.h"
#include "table/create.h"
#include "table/table.h"

namespace browsetest {

constexpr uint8_t kUp = 72, kDown = 80, kLeft = 75, kRight = 77, kHome = 71, kEnd = 79, kPgUp = 73,
                  kPgDn = 81, kCtrlLeft = 115, kCtrlRight = 116, kShiftTab = 15, kF1 = 59, kF2 = 60,
                  kF3 = 61, kF4 = 62, kF5 = 63, kF6 = 64, kF7 = 65, kF8 = 66;

// Scripts keys from a text where {Name} stands for a key: {Up} {Down}
// {Left} {Right} {Home} {End} {PgUp} {PgDn} {CtrlLeft} {CtrlRight}
// {ShiftTab} {F1}..{F8} {Enter} {Esc} {Tab} {BS}, {^U} for Ctrl-U, and
// {Pause}: the keys after it arrive later (a discard of waiting keys or a
// pause for a key does not take them).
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
               {"CtrlLeft", kCtrlLeft},
               {"CtrlRight", kCtrlRight},
               {"ShiftTab", kShiftTab},
               {"F1", kF1},
               {"F2", kF2},
               {"F3", kF3},
               {"F4", kF4},
               {"F5", kF5},
               {"F6", kF6},
               {"F7", kF7},
               {"F8", kF8},
               {"Enter", -13},
               {"Esc", -27},
               {"Tab", -9},
               {"BS", -8}};
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '{') {
      platform::ScriptKeys(std::string(1, s[i]));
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
      platform::ScriptKeys(std::string(1, char(name[1] & 0x1F)));
      continue;
    }
    bool found = false;
    for (const auto& n : names)
      if (name == n.name) {
        if (n.scan < 0)
          platform::ScriptKeys(std::string(1, char(-n.scan)));
        else
          platform::ScriptExtended(uint8_t(n.scan));
        found = true;
      }
    if (!found) ADD_FAILURE() << "unknown key name " << name;
  }
}

// One record as texts in field order: C as is, D as YYYYMMDD, L "T"/"F",
// N as a number, M the memo's block number (or empty).
using Values = std::vector<std::string>;

class BrowseTest : public ::testing::Test {
protected:
  std::filesystem::path dir;

  void SetUp() override { Start(25); }

  void Start(int rows, bool color = true) {
    if (!dir.empty()) CloseAll(); // a restart within a test
    platform::HeadlessOptions o;
    o.rows = rows;
    o.color = color;
    platform::StartHeadless(o);
    platform::HeapInit(1 << 20);
    platform::ConsoleInit();
    platform::SetIdleLimitMs(10'000);
    errors::HaltOnError = false;
    errors::ErrorCode = 0;
    errors::ErrorMessage.clear();
    errors::Country = 0;
    errors::DateFormat = 0;
    errors::FourDigitYears = false;
    forms::MemoEditor = nullptr;
    forms::InitForms();
    screen::InitScreen();
    screen::RowColMode = 0;
    table::ClearSlots();
    table::InitTable();
    table::CurrentArea = 1;
    table::Settings.LogicalLetter = [](bool value) {
      const std::string& pair = forms::Classes.displayPair;
      return pair.size() == 2 ? pair[value ? 1 : 0] : (value ? 'Y' : 'N');
    };
    ndx::InitIndex();
    browse::InitBrowse();
    if (dir.empty()) {
      std::random_device rd;
      for (;;) {
        dir = std::filesystem::temp_directory_path() / ("tavo-browse-" + std::to_string(rd()));
        if (std::filesystem::create_directory(dir)) break;
      }
    }
  }

  static void CloseAll() {
    for (int a = 1; a <= table::MaxWorkAreas; ++a) ndx::CloseIndexes(a);
    table::CloseDatabases();
  }

  void TearDown() override {
    CloseAll();
    table::ClearSlots();
    forms::MemoEditor = nullptr;
    screen::RowColMode = 0;
    errors::HaltOnError = true;
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }

  std::string Path(const std::string& name) const { return (dir / name).string(); }

  static void SetField(uint8_t n, const std::string& v) {
    void* e = table::FieldAddress(n);
    switch (table::FieldType(n)) {
    case 'C': {
      std::string t = v;
      t.resize(table::FieldLen(n), ' ');
      auto* p = static_cast<uint8_t*>(e);
      p[0] = uint8_t(t.size());
      std::memcpy(p + 1, t.data(), t.size());
      break;
    }
    case 'D': {
      std::string t = v.empty() ? std::string(8, ' ') : table::DateToBuffer(v.c_str());
      auto* p = static_cast<uint8_t*>(e);
      p[0] = uint8_t(t.size());
      std::memcpy(p + 1, t.data(), t.size());
      break;
    }
    case 'L':
      static_cast<table::Logical*>(e)->set(v == "T");
      break;
    case 'N':
      if (table::FieldDec(n) == 0)
        static_cast<table::Integer*>(e)->set(std::stoi(v.empty() ? "0" : v));
      else {
        screen::Real48 r = screen::MakeReal(std::stod(v.empty() ? "0" : v));
        std::memcpy(e, r.b, 6);
      }
      break;
    case 'M':
      static_cast<table::Integer*>(e)->set(v.empty() ? 0 : std::stoi(v));
      break;
    }
  }

  // Creates and opens a table in the current work area with these records.
  void MakeTable(const std::string& name, const std::vector<table::NewField>& fields,
                 const std::vector<Values>& records, bool memo = false) {
    std::filesystem::remove(Path(name));
    ASSERT_EQ(table::CreateDbf(Path(name), fields, memo), 0);
    table::Use(Path(name), nullptr, 0);
    ASSERT_EQ(errors::ErrorCode, 0) << errors::ErrorMessage;
    for (const Values& r : records) {
      table::ClearRecord();
      for (size_t i = 0; i < r.size(); ++i) SetField(uint8_t(i + 1), r[i]);
      table::Append();
    }
    ASSERT_EQ(errors::ErrorCode, 0) << errors::ErrorMessage;
    table::GoTop();
  }

  // The 3-column table: CALL C 8, NAME C 10, AGE N 3, records "C001".."Cnnn"
  // (in reverse order of record number when `reversed`).
  void MakeThree(int count, bool reversed = false) {
    std::vector<Values> recs;
    for (int i = 1; i <= count; ++i) {
      const int k = reversed ? count + 1 - i : i;
      char call[16];
      std::snprintf(call, sizeof call, "C%03d", k);
      recs.push_back({call, "Name" + std::to_string(i), std::to_string(i % 100)});
    }
    MakeTable("THREE.DBF", {{"CALL", 'C', 8}, {"NAME", 'C', 10}, {"AGE", 'N', 3}}, recs);
  }

  // Indexes the current table on its first field (a character field).
  void IndexOnFirst(const std::string& name = "first.ind") {
    const uint8_t len = table::FieldLen(1);
    ndx::KeyMaker km = [len] {
      std::string k = table::FieldText(1);
      k.resize(len, ' ');
      return k;
    };
    ndx::MakeIndex(km, Path(name));
    ndx::Set_Index_To(Path(name), 1, km);
    ASSERT_EQ(errors::ErrorCode, 0) << errors::ErrorMessage;
    table::GoTop();
  }

  // Runs a browse with the keys of `keys` followed by Esc.
  void Run(const std::string& options, const std::string& keys = "") {
    Script(keys + "{Pause}{Esc}");
    browse::Browse(options);
    EXPECT_EQ(platform::ScriptedKeysLeft(), 0u);
    EXPECT_EQ(errors::ErrorCode, 0) << errors::ErrorMessage;
  }

  static std::string Call(int n) {
    char call[16];
    std::snprintf(call, sizeof call, "C%03d", n);
    return call;
  }
  static std::string Row(int row) { return platform::RowText(row); }
  static std::string Text(int row, int col, int n) {
    return Row(row).substr(size_t(col), size_t(n));
  }
  static uint8_t Attr(int row, int col) { return platform::AttrAt(col, row); }
  static int32_t RowRecord(int i) { return browse::Grid.RowRecords[size_t(i)]; }
  static std::string Raw(int32_t rec, uint8_t field) {
    std::string t;
    table::Peek(rec, field, t);
    return t;
  }
};

} // namespace browsetest

// Headless screen with a fresh heap and the screen module at its start-up
// state; errors are recorded instead of halting.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "errors/errors.h"
#include "platform/backend.h"
#include "platform/console.h"
#include "platform/display.h"
#include "platform/heap.h"
#include "screen/colors.h"
#include "screen/menu.h"
#include "screen/prompt.h"

namespace screen_test {

inline void StartScreen(const platform::HeadlessOptions& opts = {}, size_t heap = 256 * 1024) {
  platform::StartHeadless(opts);
  platform::HeapInit(heap);
  platform::ConsoleInit();
  platform::SetIdleLimitMs(60'000);
  errors::HaltOnError = false;
  errors::ErrorCode = 0;
  errors::ErrorMessage.clear();
  errors::Country = 0;
  screen::InitScreen();
  screen::InitMenus();
  screen::InitPrompt();
}

class ScreenTest : public ::testing::Test {
protected:
  void SetUp() override { StartScreen(); }
  void TearDown() override { errors::HaltOnError = true; }
};

// Row text (1-based row) as a std::string, and a slice of it.
inline std::string Row(int row) { return platform::RowText(row - 1); }
inline std::string Text(int col, int row, int n) {
  return Row(row).substr(size_t(col - 1), size_t(n));
}
inline uint8_t Ch(int col, int row) { return platform::CharAt(col - 1, row - 1); }
inline uint8_t Attr(int col, int row) { return platform::AttrAt(col - 1, row - 1); }

// Snapshot of all of display memory.
inline std::string Snapshot() {
  const uint8_t* m = platform::VideoMemory();
  return std::string(reinterpret_cast<const char*>(m), size_t(platform::VideoRows()) * 160);
}

// "" when both snapshots are equal, else where they first differ.
inline std::string ScreenDiff(const std::string& a, const std::string& b) {
  if (a == b) return "";
  if (a.size() != b.size()) return "sizes differ";
  size_t i = 0;
  while (a[i] == b[i]) ++i;
  return "cell " + std::to_string(i / 2 % 80 + 1) + "," + std::to_string(i / 160 + 1) +
         (i % 2 ? " attribute" : " character");
}

} // namespace screen_test

// The scrolling pick list and the file chooser built on it.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

namespace editor {

// Corners are 1-based (0-based row, column under RowColMode); stored 0-based.
void SetPickWindow(int x1, int y1, int x2, int y2, uint8_t style, const std::string& title);
void SetPickColors(uint8_t fg, uint8_t bg, uint8_t enhFg, uint8_t enhBg);

// Item n's text. Result: the chosen item on Enter, 0 on Esc, -1 Left and -2
// Right when those end the list, -3 when the screen could not be saved.
int32_t PickList(const std::function<std::string(int32_t)>& itemText, int32_t first, int32_t last,
                 int32_t initial);

// "MASK [NOEXTENSION] [READONLY] [HIDDEN] [DIRECTORY] [SYSTEM] [ANYFILE]
// [NORMAL] [SEED=NAME]" -> the chosen name with the mask's directory, or "".
std::string PickFile(const std::string& request);

// Pick-list settings, kept between calls.
struct PickSettings {
  int top = 9, bottom = 19, left = 9, right = 29; // 0-based
  uint8_t fg = 7, bg = 0, enhFg = 0, enhBg = 7;
  uint8_t style = 1;
  std::string title;
  bool letterSearch = true;
  bool saveScreen = true;
  bool sideExit = false; // Left and Right end the list
  // When set, a resize while the list waits takes the list away, calls this
  // (which lays out the screen again and may move Pick's window), and draws
  // the list again with the same choice. Unset: the list stays as drawn.
  std::function<void()> relayout;
};
extern PickSettings Pick;

void InitPick();

} // namespace editor

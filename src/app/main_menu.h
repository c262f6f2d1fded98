// The main menu, the same routine in the foreground and as the pop-up.
#pragma once
#include <cstdint>

namespace app {

// The menu items, top to bottom; choice n runs MenuCommands[n - 1].
constexpr int kMenuItems = 8;
extern const char* const kMenuItemText[kMenuItems];
constexpr uint16_t kChoiceExit = 8;

// Choices 1 to 7, filled with the commands of commands.h. Empty entries
// are skipped.
using Command = void (*)();
extern Command MenuCommands[kMenuItems - 1];

// Opens the log, saves the screen, runs the menu until Exit, then restores
// the screen and the cursor and closes every table.
void MainMenu();

} // namespace app

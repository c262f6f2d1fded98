#include "app/main_menu.h"

#include "app/commands.h"
#include "app/settings.h"
#include "log/open.h"
#include "platform/console.h"
#include "rig/rig.h"
#include "screen/colors.h"
#include "screen/draw.h"
#include "screen/menu.h"
#include "screen/windows.h"
#include "table/workarea.h"

namespace app {

const char* const kMenuItemText[kMenuItems] = {
    " Enter # ", " Find-number ", " Find-call ", " Pack ",
    " Submit ",  " Print ",       " Browse ",    " Exit ",
};

Command MenuCommands[kMenuItems - 1] = {
    EnterContacts, FindByNumber, FindByCall, PackLog, SubmitList, PrintLog, BrowseLog,
};

namespace {

// Frame and item geometry, 1-based columns and rows.
constexpr int kLeft = 49, kTop = 4, kRight = 63, kBottom = 13;
constexpr uint8_t kFrameStyle = 0x84; // style 4, shadow
constexpr const char* kTitle = " Q0XY's Tavo ";
constexpr int kItemCol = 50, kFirstItemRow = 5;
constexpr int kBarLeft = 50, kBarRight = 62;

} // namespace

void MainMenu() {
  // The console cursor is relative to the console window; remember both.
  int winLeft, winTop, winRight, winBottom;
  platform::GetConsoleWindow(winLeft, winTop, winRight, winBottom);
  const int cursorCol = platform::WhereX(), cursorRow = platform::WhereY();

  OpenLog();
  // The whole screen, whatever its height: the commands draw on all of it.
  screen::PushWindow(1, 1, 80, screen::ScreenRows());

  for (;;) {
    screen::PushColors();
    if (screen::IsColorDisplay()) screen::SetColors(14, 4, 4, 14);
    screen::DrawBox(kLeft, kTop, kRight, kBottom, kFrameStyle, kTitle);
    for (int i = 0; i < kMenuItems; ++i)
      screen::WriteAt(kItemCol, kFirstItemRow + i, kMenuItemText[i]);
    screen::MenuChoose(kBarLeft, kFirstItemRow, kBarRight, kFirstItemRow + kMenuItems - 1, 14, 1);
    const uint16_t choice = screen::MenuChoice;
    StationCall = std::string(11, ' ');
    screen::PopColors();

    if (choice == kChoiceExit) break;
    // 0 after Esc: the menu is drawn again.
    if (choice >= 1 && choice < kChoiceExit) MenuCommands[choice - 1]();
  }

  screen::PopWindow();
  table::CloseDatabases();
  rig::CloseRig(); // nothing of the rig is held while resident and idle
  platform::ConsoleWindow(winLeft, winTop, winRight, winBottom);
  platform::GotoXY(cursorCol, cursorRow);
}

} // namespace app

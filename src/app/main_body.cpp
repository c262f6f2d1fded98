#include "app/main_menu.h"
#include "app/startup.h"

#include "app/settings.h"
#include "log/lock.h"
#include "platform/backend.h"
#include "platform/console.h"
#include "platform/display.h"
#include "platform/process.h"
#include "platform/shell.h"
#include "resident/install.h"
#include "resident/kernel.h"
#include "resident/popup.h"
#include "screen/colors.h"
#include "screen/strings.h"
#include "screen/windows.h"
#include "table/slots.h"

namespace app {

const char* const kResidentRefused = "  Unable to go resident with Tavo Manager ";

namespace {

// The banner's name, release and blank line, then a line of 80 blanks in the
// given colour.
void WriteBannerHead(uint8_t lineColor) {
  screen::SetColors(14, 0, 14, 0);
  platform::ConsoleWriteLn(" Tavo ");
  screen::SetColors(15, 0, 15, 0);
  platform::ConsoleWriteLn(" release 1.0 ");
  platform::ConsoleWriteLn(" ");
  screen::SetColors(lineColor, 0, lineColor, 0);
  platform::ConsoleWriteLn(std::string(80, ' '));
}

void RefuseResident() { platform::ConsoleWriteLnKept(kResidentRefused); }

} // namespace

void WriteForegroundBanner() { WriteBannerHead(7); }

namespace {

// The hot key in force: TAVO_HOTKEY, else Alt+Tab.
bool ChooseHotKey(uint16_t& hotKey, std::string& shown) {
  hotKey = kHotKey;
  shown = "ALT-TAB";
  const std::string setting = platform::GetEnv("TAVO_HOTKEY");
  if (setting.empty()) return true;
  if (resident::HotKeyFromName(setting, hotKey, shown)) return true;
  platform::ErrorLine("tavo: TAVO_HOTKEY=" + setting +
                      " names no hot key (examples: Alt+Tab, Alt+T, Ctrl+], Alt+F10)");
  return false;
}

// A pop-up given up half-way leaves its windows and colours on the stacks.
void EmptyStacks() {
  while (screen::WindowStackDepth() > 0) screen::PopWindow();
  while (screen::ColorStackDepth() > 0) screen::PopColors();
}

void ResidentRun() {
  resident::PopupAbandonedCleanup = EmptyStacks;
  uint16_t hotKey;
  std::string shown;
  const int stackMark = 0;
  if (!ChooseHotKey(hotKey, shown) || !resident::DefineHotKey(hotKey, MainMenu, &stackMark)) {
    RefuseResident();
    return;
  }
  // A second tavo in the same terminal with the same hot key could never pop up.
  if (platform::ResidentHere(hotKey)) {
    const std::string setting = platform::GetEnv("TAVO_HOTKEY");
    platform::ErrorLine("Tavo is already resident in this terminal (hot key " +
                        (setting.empty() ? std::string("Alt+Tab") : setting) + ").");
    platform::Halt(1);
  }
  platform::SetResidentMark(hotKey);
  // Giving up the wait for the log in a pop-up goes back to the shell, the
  // pop-up still there (in the foreground it is error 5).
  table::Settings.WaitForLock = [](platform::File& f) {
    if (logbook::WaitForLogLock(f)) return true;
    throw platform::PopupAbandoned{};
  };
  WriteBannerHead(10);
  platform::ConsoleWriteLn(" press " + shown + " to activate");
  screen::SetColors(7, 0, 7, 0);
  platform::ConsoleWriteLn(" ");
  resident::EnablePopups();
  // The resident image is the whole arena, not MemoryInUse + 800
  // paragraphs: the pop-up then has the same room as a foreground run, which
  // memo editing, an index rebuild of a large log, Print and Browse need.
  // Swapping costs only the blocks in use, as free ones are holes.
  resident::GoResident(resident::MemoryAllocated(), 0, SwapFile1, SwapFile2, true);
  RefuseResident();
}

} // namespace

void MainBody() {
  if (screen::UpperCase(platform::ParamStr(1)) == "NOTSR") {
    WriteForegroundBanner();
    MainMenu();
    platform::Halt(1);
  }
  ResidentRun();
}

} // namespace app

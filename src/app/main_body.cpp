#include "app/main_menu.h"
#include "app/startup.h"

#include "platform/console.h"
#include "platform/display.h"
#include "platform/process.h"
#include "screen/colors.h"
#include "screen/strings.h"

namespace app {

const char* const kResidentRefused = "  Unable to go resident with Tavo Manager ";

void WriteForegroundBanner() {
  screen::SetColors(14, 0, 14, 0);
  platform::ConsoleWriteLn(" Tavo ");
  screen::SetColors(15, 0, 15, 0);
  platform::ConsoleWriteLn(" release 1.0 ");
  platform::ConsoleWriteLn(" ");
  screen::SetColors(7, 0, 7, 0);
  platform::ConsoleWriteLn(std::string(80, ' '));
}

namespace {

// The resident run is not built yet: it takes the path of a refused
// hot-key registration. The line stays readable after the terminal is
// restored.
void RefuseResident() {
  platform::ConsoleWriteLn(kResidentRefused);
  int col, row;
  platform::GetCursorPos(col, row); // the row below the line, even after a scroll
  platform::KeepRowsAfterExit(row - 1, row - 1);
}

} // namespace

void MainBody() {
  if (screen::UpperCase(platform::ParamStr(1)) == "NOTSR") {
    WriteForegroundBanner();
    MainMenu();
    platform::Halt(1);
  }
  RefuseResident();
}

} // namespace app

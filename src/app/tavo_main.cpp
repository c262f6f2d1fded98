// The program entry: the terminal back end, start-up, the main body, and
// the end through the termination path so that the terminal is restored.
#include "app/startup.h"

#include "platform/backend.h"
#include "platform/process.h"
#include "platform/shell.h"
#include "screen/strings.h"

#include <cstdio>

int main(int argc, char** argv) {
  platform::SetArgs(argc, argv);
  // The resident run leaves the normal screen to the user's shell.
  const bool foreground = screen::UpperCase(platform::ParamStr(1)) == "NOTSR";
  if (!(foreground ? platform::StartTerminal() : platform::StartPassThrough())) {
    std::fputs("tavo: needs a terminal on standard input and output\n", stderr);
    return 1;
  }
  app::Startup();
  app::MainBody();
  platform::Halt(0);
}

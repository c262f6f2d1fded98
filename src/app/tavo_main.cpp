// The program entry: the terminal back end, start-up, the main body, and
// the end through the termination path so that the terminal is restored.
#include "app/startup.h"

#include "platform/backend.h"
#include "platform/process.h"

#include <cstdio>

int main(int argc, char** argv) {
  platform::SetArgs(argc, argv);
  if (!platform::StartTerminal()) {
    std::fputs("tavo: needs a terminal on standard input and output\n", stderr);
    return 1;
  }
  app::Startup();
  app::MainBody();
  platform::Halt(0);
}

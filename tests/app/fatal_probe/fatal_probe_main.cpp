// Raises a fatal error under the real terminal back end, over a screen with
// text on it, so that the end-to-end test can check that the report is
// still readable on the terminal once the program has ended.
#include "errors/errors.h"
#include "platform/backend.h"
#include "platform/console.h"
#include "platform/process.h"

#include <cstdio>

int main(int argc, char** argv) {
  platform::SetArgs(argc, argv);
  if (!platform::StartTerminal()) {
    std::fputs("fatal_probe: needs a terminal\n", stderr);
    return 2;
  }
  platform::ConsoleInit();
  errors::InitErrorsAndCountry();
  for (int i = 1; i <= 20; ++i) platform::ConsoleWriteLn("screen text line " + std::to_string(i));
  errors::RaiseError(221, "Index not open.\n[GoTop/FindFirstRec]");
  return 0; // not reached: the report halts
}

// tavo-edit [FILE]: the system's text editor, full screen, on one file.
#include <cstdio>
#include <cstring>
#include <string>

#include "editor/editor.h"
#include "errors/errors.h"
#include "forms/forms.h"
#include "platform/backend.h"
#include "platform/display.h"
#include "platform/process.h"
#include "screen/colors.h"
#include "screen/menu.h"
#include "screen/prompt.h"

int main(int argc, char** argv) {
  platform::SetArgs(argc, argv);
  // the only program whose screen takes the terminal's whole width
  platform::FollowTerminalWidth(true);
  if (argc > 2 ||
      (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0))) {
    std::fprintf(argc > 2 ? stderr : stdout,
                 "usage: tavo-edit [FILE]\n"
                 "Edits FILE (default NONAME.TXT; wildcards open a file list) full screen.\n"
                 "F1 help, Ctrl-K D save and leave, Ctrl-K Q quit.\n");
    return argc > 2 ? 2 : 0;
  }
  std::string name = argc == 2 ? argv[1] : "";
  if (name.size() > 255) { // a longer path is refused, never cut
    std::fprintf(stderr, "tavo-edit: file name longer than 255 characters\n");
    return 2;
  }
  if (!platform::StartTerminal()) {
    std::fprintf(stderr, "tavo-edit: standard input and output must be a terminal\n");
    return 1;
  }
  // A paste arrives marked, so that it is inserted as typed text.
  platform::EnableBracketedPaste(true);
  errors::InitErrorsAndCountry();
  forms::InitForms();
  screen::InitScreen();
  screen::InitMenus();
  screen::InitPrompt();
  editor::InitEditor();
  editor::SizeLinesToHeap();
  bool opened = editor::EditFile(name);
  platform::Halt(opened ? 0 : 1);
}

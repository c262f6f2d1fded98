// The resident run: the user's shell in a pseudo-terminal, passed through to
// the terminal, with a screen model of what the shell has drawn.
#pragma once
#include <string>

struct VTerm;

namespace platform {

struct Shell {
  int master = -1; // the pseudo-terminal's controlling side
  int pid = -1;
  int cols = 80, rows = 25;
  VTerm* vt = nullptr; // the screen model
  bool cursorVisible = true;
  int cursorShape = 0; // as the shell last set it (1 block, 2 underline, 3 bar); 0 never
  bool cursorBlink = true;
  int frozenGroup = -1; // the job's process group stopped by ShellFreeze
  bool exited = false;
  int exitStatus = 0; // the shell's exit code, or 128 + signal
};

// The terminal as the resident run uses it: raw mode on the normal screen,
// nothing drawn until a pop-up (ShellToDisplay). False without a terminal.
bool StartPassThrough();
void TerminalSize(int& cols, int& rows);

// Starts `program` ("" = $SHELL, else /bin/sh) in a pseudo-terminal.
bool ShellStart(Shell& sh, const std::string& program, int cols, int rows);
// Waits up to timeoutMs (-1: no limit) for the terminal or the shell.
constexpr int kTerminalInput = 1, kShellOutput = 2, kTerminalResized = 4;
int WaitTerminalOrShell(Shell& sh, int timeoutMs);
// The bytes the terminal has sent, as they came ("" when none).
std::string ReadTerminalBytes();
// What the shell has written since: fed to the screen model and written to
// the terminal as it came.
void ShellPassOutput(Shell& sh);
void ShellWrite(Shell& sh, const std::string& bytes);
void ShellResize(Shell& sh, int cols, int rows); // model and pseudo-terminal
// SIGSTOP to the shell, then to the foreground job's group; resuming goes the
// other way round, so that the shell neither reports the job stopped nor
// takes the terminal back.
void ShellFreeze(Shell& sh);
void ShellResume(Shell& sh);
// The model as display memory (CP437, PC colours) with the cursor; from here
// on the program's drawing is rendered over it.
void ShellToDisplay(const Shell& sh);
// Ends the pop-up's drawing and repaints the shell's screen exactly from the
// model, cursor included.
void ShellRepaintTerminal(const Shell& sh);
std::string ShellRepaint(const Shell& sh); // the bytes of that repaint
// Feeds bytes to the model only (tests).
void ShellModelFeed(Shell& sh, const std::string& bytes);
// True once the shell has ended (exitStatus set).
bool ShellEnded(Shell& sh);
void ShellClose(Shell& sh); // hangs up the pseudo-terminal, frees the model

} // namespace platform

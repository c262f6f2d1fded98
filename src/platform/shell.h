// The resident run: the user's shell in a pseudo-terminal, passed through to
// the terminal, with a screen model of what the shell has drawn.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct VTerm;

namespace platform {

// Where the shell's output stands between two bytes, and the terminal modes
// it has set; kept beside the model so that a pop-up starts between
// sequences and hands the terminal back in the shell's modes.
struct OutputScan {
  int state = 0;      // 0 ground; otherwise inside an escape sequence or string
  int utf8Left = 0;   // continuation bytes still due
  std::string params; // of the control sequence being read
  char inter = 0;     // the first intermediate byte of an escape sequence
  bool appCursor = false, appKeypad = false, bracketedPaste = false, focusEvents = false;
  bool altScreen = false;
  uint32_t mouseModes = 0; // bits: 1000, 1002, 1003, 1005, 1006, 1015
  // Modes that change where and how text lands; the pop-up draws without
  // them and hands them back.
  int scrollTop = 0, scrollBottom = 0; // 1-based, as set; 0 = the whole screen
  bool originMode = false, insertMode = false, autowrap = true;
  char g0 = 'B', g1 = 'B'; // character sets designated; 'B' = ASCII
  bool shiftOut = false;   // SO: G1 in use
  // Pen attributes the model does not keep.
  bool dim = false, conceal = false, overline = false;
  // The model carries those three in its cells as a font number (bit 0 dim,
  // 1 concealed, 2 overline): modelFont is the font its pen holds now, and
  // fontDue says an SGR left it other than the three say.
  int modelFont = 0;
  bool fontDue = false;
  int underlineStyle = 0;     // 0 none, 1 single, 2 double, 3 curly, 4 dotted, 5 dashed
  std::string underlineColor; // the SGR parameters after 58, "" = default
  // Bytes since the last one that moves the cursor: a glyph (1), nothing
  // (0), and where in the current piece of output the last glyph starts.
  bool glyphLast = false;
  long glyphAt = -1;
  // Where the control sequence being read starts in the current piece (its
  // '['), -1 when it began in an earlier one; the arguments it has.
  long csiAt = -1;
  int csiArgs = 0;
};

struct Shell {
  int master = -1; // the pseudo-terminal's controlling side
  int pid = -1;
  int cols = 80, rows = 25;
  VTerm* vt = nullptr; // the screen model
  bool cursorVisible = true;
  int cursorShape = 0; // as the shell last set it (1 block, 2 underline, 3 bar); 0 never
  bool cursorBlink = true;
  int frozenGroup = -1;    // the foreground job's process group at ShellFreeze
  std::vector<int> frozen; // the processes ShellFreeze stopped, in that order
  bool exited = false;
  int exitStatus = 0; // the shell's exit code, or 128 + signal
  OutputScan scan;
  bool holding = false; // during a pop-up output is kept, not shown
  std::string held;
  // The last glyph went into the last column: the next one wraps first.
  bool pendingWrap = false;
};
constexpr size_t kHeldOutputLimit = size_t(8) << 20; // then the shell waits

// The terminal as the resident run uses it: raw mode on the normal screen,
// nothing drawn until a pop-up (ShellToDisplay). False without a terminal.
bool StartPassThrough();
void TerminalSize(int& cols, int& rows);

// Starts `program` ("" = $SHELL, else /bin/sh) in a pseudo-terminal. False
// with ShellStartFailure saying why (the program and the system's reason).
bool ShellStart(Shell& sh, const std::string& program, int cols, int rows);
extern std::string ShellStartFailure;
// The shell gets TAVO_RESIDENT = "PID HOTKEY TTY" (this process, the hot key
// word in hex, its terminal), so that a tavo started inside it can tell it
// would be a second one in the same terminal with the same hot key.
void SetResidentMark(uint16_t hotKey);
// True when TAVO_RESIDENT names this terminal and this hot key.
bool ResidentHere(uint16_t hotKey);
// Waits up to timeoutMs (-1: no limit) for the terminal or the shell.
constexpr int kTerminalInput = 1, kShellOutput = 2, kTerminalResized = 4;
int WaitTerminalOrShell(Shell& sh, int timeoutMs);
// The bytes the terminal has sent, as they came ("" when none).
std::string ReadTerminalBytes();
// What the shell has written since: fed to the screen model and written to
// the terminal as it came.
// False once the pseudo-terminal is closed on the shell's side.
bool ShellPassOutput(Shell& sh);
void ShellWrite(Shell& sh, const std::string& bytes);
// True between sequences and characters of the shell's output.
bool ShellOutputAtRest(const Shell& sh);
// Holding on: output read from the shell is kept (up to kHeldOutputLimit)
// instead of shown. Off: what was kept goes to the model and the terminal.
void ShellHoldOutput(Shell& sh, bool on);
// Bytes shown on the terminal and fed to the model alike (a banner).
void ShellShow(Shell& sh, const std::string& bytes);
// The sequences that switch off the input modes the shell has set (cursor
// keys, keypad, bracketed paste, focus, mouse), and those that set them again.
std::string ShellModesOff(const Shell& sh);
// The input modes off and the modes in which the pop-up draws: the whole
// screen as scroll region, absolute positions, replace mode, autowrap, ASCII.
std::string ShellDrawModes(const Shell& sh);
std::string ShellModesOn(const Shell& sh);
// What leaves the terminal as the user had it when the shell goes away:
// the modes off, the normal screen back.
std::string ShellLeaveTerminal(const Shell& sh);
void ShellResize(Shell& sh, int cols, int rows); // model and pseudo-terminal
// SIGSTOP to every process of the pseudo-terminal's session, each parent
// (stopped for sure) before its children; resuming continues the children
// first. No shell, however nested, sees a job stop, reports it or takes the
// terminal back. Processes that were stopped already stay so.
void ShellFreeze(Shell& sh);
void ShellResume(Shell& sh);
// The model as display memory (CP437, PC colours) with the cursor; from here
// on the program's drawing is rendered over it.
void ShellToDisplay(const Shell& sh);
// Ends the pop-up's drawing and repaints the shell's screen exactly from the
// model, cursor included.
void ShellRepaintTerminal(const Shell& sh);
std::string ShellRepaint(const Shell& sh); // the bytes of that repaint
// The shell's text from column `fromCol` (0-based) to the right edge, on
// every row, in the pop-up's modes; the cursor left hidden.
std::string ShellRepaintBeside(const Shell& sh, int fromCol);
// Output of the shell to the model, as the pass-through feeds it.
void ShellFeedOutput(Shell& sh, const std::string& bytes);
// Feeds bytes to the model only, each one (tests).
void ShellModelFeed(Shell& sh, const std::string& bytes);
// True once the shell has ended (exitStatus set).
bool ShellEnded(Shell& sh);
void ShellClose(Shell& sh); // hangs up the pseudo-terminal, frees the model
// Ends the shell's session as a terminal multiplexer does: the
// pseudo-terminal hung up, SIGHUP to the shell and its job, both resumed.
void ShellHangUp(Shell& sh);
// Rows of display memory as coloured text lines (CR LF after each), for the
// normal screen.
std::string DisplayRowsText(int firstRow, int lastRow);
// A line on standard error, ended as the terminal's mode needs.
void ErrorLine(const std::string& text);

} // namespace platform

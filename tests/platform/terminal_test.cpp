// The terminal back end, run in a child process on a pseudo-terminal.
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vector>
#include <vterm.h>

#include "platform/backend.h"
#include "platform/console.h"
#include "platform/display.h"
#include "platform/keyboard.h"
#include "platform/printer.h"
#include "platform/process.h"
#include "platform/shell.h"
#include "temp_dir.h"

using namespace platform;

namespace {
// A scripted reaction of the terminal's user. The text is looked for in all the output since the
// start, not just what came after the previous step, so it must not turn up earlier than meant,
// for example in the echo of a typed command. An empty text would match at once.
struct Step {
  std::string waitFor; // output seen so far must contain this
  std::function<void(int master, pid_t child)> action;
};
// What a run leaves behind: everything the child wrote, its raw waitpid status (to be read with
// WIFEXITED and the like) and the terminal modes found once it had ended. The modes stay all zero
// when the child had to be killed at the deadline.
struct PtyRun {
  std::string out;
  int status = -1;
  struct termios after {};
};

// Forks a child with a new pseudo-terminal as its controlling terminal and runs the given function
// there, while the parent plays the user: it collects output, runs the steps in their order and
// reaps the child. The child function has to end the process itself, through Halt, _exit or a
// signal.
PtyRun RunInPty(int cols, int rows, const std::vector<std::string>& env,
                std::function<void()> child, std::vector<Step> steps) {
  PtyRun r;
  struct winsize ws {};
  ws.ws_col = uint16_t(cols);
  ws.ws_row = uint16_t(rows);
  int master = -1;
  pid_t pid = forkpty(&master, nullptr, nullptr, &ws);
  if (pid == 0) {
    // A fixed TERM and no NO_COLOR keep the runner's own environment out of the results. Both come
    // before the caller's entries, so that a test can still set NO_COLOR itself.
    setenv("TERM", "xterm-256color", 1);
    unsetenv("NO_COLOR");
    // putenv keeps the pointer and makes no copy. The strings last long enough because the child
    // never leaves this function.
    for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
    try { // the child must never return into the test runner
      child();
    } catch (...) {
      _exit(96);
    }
    // 99 means that the child function returned without ending the process, 96 above that it
    // threw. The child functions use 97 and 98 for their own failures, so a wrong exit status
    // tells where the run broke off.
    _exit(99);
  }
  // One deadline for the whole run, not one for each step.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  size_t next = 0;
  bool exited = false;
  while (std::chrono::steady_clock::now() < deadline) {
    // Steps are checked before more output is read, and one runs per pass. If the texts of two
    // steps are already there, their actions run back to back.
    if (next < steps.size() && r.out.find(steps[next].waitFor) != std::string::npos) {
      steps[next].action(master, pid);
      ++next;
      continue;
    }
    struct pollfd pf {
      master, POLLIN, 0
    };
    // The 50 ms limit lets the loop reach waitpid even when the child writes nothing.
    if (poll(&pf, 1, 50) > 0) {
      char buf[4096];
      ssize_t n = read(master, buf, sizeof buf);
      if (n > 0)
        r.out.append(buf, size_t(n));
      else if (exited)
        break;
    } else if (exited) {
      // The child has ended and nothing more is waiting, so the output is complete.
      break;
    }
    // Seeing the child's end does not stop the loop: what it wrote last, such as the sequences
    // that restore the terminal, may still be unread. The flag also keeps waitpid from being
    // called again for a reaped child.
    if (!exited && waitpid(pid, &r.status, WNOHANG) == pid) {
      exited = true;
      // On Linux the master side reports the modes of the pseudo-terminal, so they can be read
      // after the child is gone. This must come before the master is closed.
      tcgetattr(master, &r.after);
    }
  }
  // The deadline passed. The killed child shows up as ended by SIGKILL, which makes a test that
  // expects an exit status fail instead of hang.
  if (!exited) {
    kill(pid, SIGKILL);
    waitpid(pid, &r.status, 0);
  }
  close(master);
  return r;
}

// Bytes written to the master arrive in the child as if typed. A failed write is not reported
// here; the child then misses its keys.
void Send(int master, const std::string& bytes) {
  ssize_t n = write(master, bytes.data(), bytes.size());
  (void)n;
}
} // namespace

// Covers a whole session: the control keys must reach the program as characters instead of raising
// signals or stopping output, and at the end the screen, the kept row and the line modes must be
// back.
TEST(Terminal, RawKeysAlternateScreenAndKeptRows) {
  PtyRun r = RunInPty(80, 25, {},
                      [] {
                        if (!StartTerminal()) _exit(98);
                        // Bright yellow on black, which the kept row must show as SGR 93 and 40
                        // after the program's end.
                        TextAttr = 0x0E;
                        ConsoleWrite("Program halted.");
                        // Called before the rest of the row is written. The row expected below
                        // still includes " ready", so its text has to be taken at the exit and not
                        // at this call.
                        KeepRowsAfterExit(0, 0);
                        ConsoleWrite(" ready");
                        // Ctrl-C, Ctrl-S, Ctrl-Z arrive as keys; then an arrow
                        uint16_t a = BiosReadKey(), b = BiosReadKey(), c = BiosReadKey(),
                                 d = BiosReadKey();
                        // The low byte holds the character: 3, 19 and 26 for Ctrl-C, Ctrl-S and
                        // Ctrl-Z. The up arrow has no character, so its whole value is compared:
                        // scan code 0x48 over a zero byte.
                        bool ok =
                            (a & 0xFF) == 3 && (b & 0xFF) == 19 && (c & 0xFF) == 26 && d == 0x4800;
                        Halt(ok ? 42 : 1);
                      },
                      {{"ready", [](int m, pid_t) { Send(m, "\x03\x13\x1a\x1b[A"); }}});
  ASSERT_TRUE(WIFEXITED(r.status)) << r.out;
  EXPECT_EQ(WEXITSTATUS(r.status), 42);
  // The order is checked by position in the output: the alternate screen is entered first and left
  // later, and the kept row is searched for only from the leaving on.
  size_t enter = r.out.find("\x1b[?1049h");
  size_t leave = r.out.find("\x1b[?1049l");
  ASSERT_NE(enter, std::string::npos);
  ASSERT_NE(leave, std::string::npos);
  EXPECT_LT(enter, leave);
  // the kept row comes after the normal screen is back, in its colours
  EXPECT_NE(r.out.find("\x1b[0;93;40mProgram halted. ready\x1b[0m", leave), std::string::npos);
  // the terminal's modes are back
  EXPECT_TRUE(r.after.c_lflag & ICANON);
  EXPECT_TRUE(r.after.c_lflag & ECHO);
}

// The number of rows comes from the terminal, and a non-empty NO_COLOR selects video mode 7.
TEST(Terminal, RowsColourAndMonochrome) {
  auto probe = [] {
    if (!StartTerminal()) _exit(98);
    // Packs both answers into the one byte of an exit status: 30 rows in colour give 29 * 2 = 58,
    // 25 rows in monochrome give 24 * 2 + 1 = 49.
    int code = BiosRowsMinusOne() * 2 + (VideoMode() == 7 ? 1 : 0);
    Halt(code);
  };
  PtyRun big = RunInPty(100, 30, {}, probe, {});
  ASSERT_TRUE(WIFEXITED(big.status));
  EXPECT_EQ(WEXITSTATUS(big.status), 29 * 2);
  PtyRun mono = RunInPty(80, 25, {"NO_COLOR=1"}, probe, {});
  ASSERT_TRUE(WIFEXITED(mono.status));
  EXPECT_EQ(WEXITSTATUS(mono.status), 24 * 2 + 1);
  PtyRun empty = RunInPty(80, 25, {"NO_COLOR="}, probe, {}); // set but empty: colour
  ASSERT_TRUE(WIFEXITED(empty.status));
  EXPECT_EQ(WEXITSTATUS(empty.status), 24 * 2);
}

// A start on 70 x 20 must ask for more room and go on by itself once the terminal is 80 x 25. The
// exit status 24 is the last row of the new size.
TEST(Terminal, TooSmallWaitsForEnlarging) {
  PtyRun r = RunInPty(70, 20, {},
                      [] {
                        if (!StartTerminal()) _exit(98);
                        ConsoleWrite("drawn");
                        FlushScreen();
                        Halt(BiosRowsMinusOne());
                      },
                      {{"Please enlarge the terminal to 80 x 24 (now 70 x 20)", [](int m, pid_t) {
                          struct winsize ws {};
                          ws.ws_col = 80;
                          ws.ws_row = 25;
                          // Setting the size on the master makes the kernel send SIGWINCH to the
                          // terminal's foreground process group, as a real window does when it is
                          // resized.
                          ioctl(m, TIOCSWINSZ, &ws);
                        }}});
  ASSERT_TRUE(WIFEXITED(r.status)) << r.out;
  EXPECT_EQ(WEXITSTATUS(r.status), 24);
  size_t ask = r.out.find("Please enlarge");
  size_t drawn = r.out.find("drawn");
  ASSERT_NE(ask, std::string::npos);
  ASSERT_NE(drawn, std::string::npos);
  EXPECT_LT(ask, drawn);
}

// Keys typed while the request to enlarge is shown were typed blind: they
// are dropped (a refused character too), and the first key after is the
// first one the program gets.
TEST(Terminal, KeysTypedWhileTooSmallAreDropped) {
  PtyRun r = RunInPty(70, 20, {},
                      [] {
                        // What follows is reached only when the terminal is large enough, so the
                        // step that waits for "drawn" types its key after the request has gone.
                        if (!StartTerminal()) _exit(98);
                        ConsoleWrite("drawn");
                        FlushScreen();
                        KeyEvent ev = ReadKeyEvent();
                        // The euro sign typed during the request must not be remembered as refused
                        // either; 97 tells this failure from a wrong key.
                        if (RefusedCharWaiting()) _exit(97);
                        // The exit status is the character itself: 'k' proves that nothing came
                        // before it, while a kept 'z' would end the run with 122.
                        Halt(ev.ch);
                      },
                      {{"Please enlarge the terminal to 80 x 24 (now 70 x 20)",
                        [](int m, pid_t) {
                          // The keys go out before the resize, so they are typed while the request
                          // still stands: a plain letter, a character of several bytes and an
                          // escape sequence.
                          Send(m, "z\xe2\x82\xac\x1b[A");
                          struct winsize ws {};
                          ws.ws_col = 80;
                          ws.ws_row = 25;
                          ioctl(m, TIOCSWINSZ, &ws);
                        }},
                       {"drawn", [](int m, pid_t) { Send(m, "k"); }}});
  ASSERT_TRUE(WIFEXITED(r.status)) << r.out;
  EXPECT_EQ(WEXITSTATUS(r.status), 'k');
}

// A terminal of 24 rows shows 24 of the 25 rows of display memory: the top
// ones while the cursor is above the last row, the bottom ones while it is on
// it.
TEST(Terminal, TwentyFourRowsShowTheViewAroundTheCursor) {
  PtyRun r = RunInPty(
      80, 24, {},
      [] {
        if (!StartTerminal()) _exit(98);
        // Fills all 25 rows of display memory, so that row n holds "line n+1" and the view can be
        // told from the text at its top and bottom.
        for (int row = 0; row < 25; ++row) {
          SetCursorPos(0, row);
          ConsoleWrite("line " + std::to_string(row + 1));
        }
        SetCursorPos(10, 3);
        ConsoleWrite("cursor up");
        ReadKeyEvent();
        // Row 24 is the last one, so the view moves down by one and holds rows 1 to 24. Display
        // row 3 with "cursor up" then stands on terminal row 2.
        SetCursorPos(10, 24);
        ConsoleWrite("cursor down");
        ReadKeyEvent();
        Halt(BiosRowsMinusOne());
      },
      {{"up", [](int m, pid_t) { Send(m, "a"); }}, {"down", [](int m, pid_t) { Send(m, "b"); }}});
  ASSERT_TRUE(WIFEXITED(r.status)) << r.out;
  EXPECT_EQ(WEXITSTATUS(r.status), 24); // 25 rows
  EXPECT_EQ(r.out.find("Please enlarge"), std::string::npos);
  // Replays the first bytes of the output through a fresh terminal emulator and returns the rows a
  // user would see at that moment. Searching the raw output could not tell where a text stands or
  // whether it was painted over.
  auto shown = [&](size_t upTo) {
    VTerm* vt = vterm_new(24, 80);
    vterm_set_utf8(vt, 1);
    VTermScreen* scr = vterm_obtain_screen(vt);
    // Gives the emulator a second buffer for the alternate screen, on which the program draws.
    vterm_screen_enable_altscreen(scr, 1);
    vterm_screen_reset(scr, 1);
    vterm_input_write(vt, r.out.data(), upTo);
    std::vector<std::string> rows;
    for (int row = 0; row < 24; ++row) {
      std::string text;
      for (int c = 0; c < 80; ++c) {
        VTermScreenCell cell;
        vterm_screen_get_cell(scr, VTermPos{row, c}, &cell);
        text += cell.chars[0] > 0 && cell.chars[0] < 0x80 ? char(cell.chars[0]) : ' ';
      }
      // Cuts the blanks at the end. For an empty row find_last_not_of gives npos, and npos + 1
      // wraps to 0, which leaves an empty string.
      rows.push_back(text.substr(0, text.find_last_not_of(' ') + 1));
    }
    vterm_free(vt);
    return rows;
  };
  const size_t up = r.out.find("up"), leave = r.out.rfind("\x1b[?1049l");
  ASSERT_NE(up, std::string::npos);
  ASSERT_NE(leave, std::string::npos);
  // The first picture ends where the cursor is next shown after "up". The second ends just before
  // the last switch to the normal screen, which would hide the program's rows.
  std::vector<std::string> before = shown(r.out.find("\x1b[?25h", up));
  EXPECT_EQ(before[0], "line 1");
  EXPECT_EQ(before[23], "line 24");
  std::vector<std::string> after = shown(leave);
  EXPECT_EQ(after[0], "line 2");
  EXPECT_EQ(after[2], "line 4    cursor up");
  EXPECT_EQ(after[23], "line 25   cursor down");
}

// The display's rows follow the terminal: started at 100 x 40, shrunk to
// 80 x 25 and grown to 90 x 50, the program goes on at each size, the screen
// repainted; no request to enlarge.
TEST(Terminal, RowsFollowAShrinkingAndGrowingTerminal) {
  // Changes the terminal's size from the user's side, which also signals the program.
  auto resize = [](int m, int cols, int rows) {
    struct winsize ws {};
    ws.ws_col = uint16_t(cols);
    ws.ws_row = uint16_t(rows);
    ioctl(m, TIOCSWINSZ, &ws);
  };
  PtyRun r = RunInPty(100, 40, {},
                      [] {
                        if (!StartTerminal()) _exit(98);
                        ConsoleWrite("start=" + std::to_string(VideoRows()));
                        ReadKeyEvent();
                        ConsoleWrite("/shrunk=" + std::to_string(VideoRows()));
                        ReadKeyEvent();
                        ConsoleWrite("/grown=" + std::to_string(VideoRows()));
                        FlushScreen();
                        Halt(BiosRowsMinusOne());
                      },
                      {{"start=40",
                        [&](int m, pid_t) {
                          // The resize comes before the key, so the new size is already set when
                          // the key wakes the program and it writes VideoRows().
                          resize(m, 80, 25);
                          Send(m, "a");
                        }},
                       {"shrunk=25", [&](int m, pid_t) {
                          resize(m, 90, 50);
                          Send(m, "b");
                        }}});
  ASSERT_TRUE(WIFEXITED(r.status)) << r.out;
  EXPECT_EQ(WEXITSTATUS(r.status), 49);
  EXPECT_EQ(r.out.find("Please enlarge"), std::string::npos);
  // each size is painted whole: cleared, then the text from the top
  size_t shrunk = r.out.find("shrunk=25");
  ASSERT_NE(shrunk, std::string::npos);
  // The last clear before the new text. The older "start=40" has to appear after it, which shows
  // that the kept text was sent again and not just the new words.
  size_t clear = r.out.rfind("\x1b[2J", shrunk);
  ASSERT_NE(clear, std::string::npos);
  EXPECT_NE(r.out.find("start=40", clear), std::string::npos);
  EXPECT_NE(r.out.find("grown=50", shrunk), std::string::npos) << r.out;
}

// Every signal whose default action ends a process ends the program through
// the termination handlers, with the terminal restored, and the program dies
// of that signal.
TEST(Terminal, EndingSignalsRunTheHandlersAndRestore) {
  // One way to end the program: what is done to it, the signal it must die of, and whether the
  // master is still open afterwards, so that the restored terminal can be checked.
  struct Case {
    std::string what;
    std::function<void(int, pid_t)> action;
    int signal;
    bool restoreSeen;
  };
  std::vector<Case> cases = {
      // the terminal window closed: no output can be seen any more
      {"terminal gone", [](int master, pid_t) { close(master); }, SIGHUP, false},
  };
  for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU, SIGXFSZ,
                  SIGVTALRM, SIGPROF, SIGIO, SIGPWR, SIGRTMIN, SIGRTMAX})
    cases.push_back({strsignal(sig), [sig](int, pid_t child) { kill(child, sig); }, sig, true});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir t;
    // The handler runs in the child, whose memory the test cannot see, so a file serves as the
    // sign that it ran.
    std::string marker = t / "closed";
    PtyRun r = RunInPty(80, 25, {},
                        [marker, sig = c.signal] {
                          // as an interactive shell starts us, whatever the test runner ignores
                          signal(sig, SIG_DFL);
                          if (!StartTerminal()) _exit(98);
                          AddExitProc([marker] { TempDir::Touch(marker); });
                          ConsoleWrite("waiting");
                          ReadKeyEvent();
                          // Reached only if ReadKeyEvent returns in spite of the signal; the
                          // normal exit then fails the check for a death by signal.
                          _exit(1);
                        },
                        {{"waiting", c.action}});
    // An exit with some status is not enough: a parent such as a shell must see that the signal
    // ended the program.
    ASSERT_TRUE(WIFSIGNALED(r.status)) << r.status;
    EXPECT_EQ(WTERMSIG(r.status), c.signal);
    // The default action of SIGQUIT, SIGXCPU and SIGXFSZ also dumps core, and even these must end
    // without one.
    EXPECT_FALSE(WCOREDUMP(r.status));
    if (c.restoreSeen) {
      EXPECT_NE(r.out.find("\x1b[?1049l"), std::string::npos);
      EXPECT_TRUE(r.after.c_lflag & ICANON);
    }
    EXPECT_EQ(access(marker.c_str(), F_OK), 0) << "termination handler did not run";
  }
}

// SIGPIPE never ends the program: a printer command that has ended is a
// printer error.
TEST(Terminal, SigpipeIsAPrinterErrorNotAnEnd) {
  // The printer is a pipe to the command true, which ends at once without reading, so writes to it
  // soon meet a pipe with no reader.
  PtyRun r = RunInPty(80, 25, {"TAVO_PRINTER=|true"},
                      [] {
                        // Puts the default action back, in case the runner ignores SIGPIPE;
                        // otherwise the test would pass without the program doing anything about
                        // it.
                        signal(SIGPIPE, SIG_DFL);
                        if (!StartTerminal()) _exit(98);
                        ConsoleWrite("waiting");
                        ReadKeyEvent();
                        OpenPrinterPort();
                        uint8_t st = kPrnSelected;
                        const std::string block(4096, 'x');
                        // The first blocks may still succeed, as the command may not have ended
                        // and the pipe buffers some data. The loop goes on until the error bit
                        // shows, at most 1000 blocks of 4096 bytes, about 4 MB.
                        for (int i = 0; i < 1000 && !(st & kPrnIoError); ++i)
                          st = WritePrinterPort(block.data(), block.size()).status;
                        Halt(st & kPrnIoError ? 42 : 1);
                      },
                      {{"waiting", [](int m, pid_t child) {
                          // First the bare signal, then a key: the program has to survive the one
                          // to read the other, before the printer is tried at all.
                          kill(child, SIGPIPE);
                          Send(m, "x");
                        }}});
  ASSERT_TRUE(WIFEXITED(r.status)) << r.status;
  EXPECT_EQ(WEXITSTATUS(r.status), 42);
  EXPECT_NE(r.out.find("\x1b[?1049l"), std::string::npos);
}

// Bracketed paste is asked of the terminal only when turned on, and turned
// off again when the terminal is restored; pasted keys carry the mark.
TEST(Terminal, BracketedPasteOnRequestOffAtTheEnd) {
  PtyRun r = RunInPty(80, 25, {},
                      [] {
                        if (!StartTerminal()) _exit(98);
                        ConsoleWrite("first");
                        // Read before the paste mode is on, as the unmarked key to compare with.
                        KeyEvent plain = ReadKeyEvent();
                        EnableBracketedPaste(true);
                        ConsoleWrite(" pasting");
                        KeyEvent a = ReadKeyEvent(), b = ReadKeyEvent(), c = ReadKeyEvent();
                        // The step sends h and a line feed inside the paste brackets and x after
                        // them. The line feed must arrive as 13, the brackets themselves as no
                        // key, and the mark must end with the closing bracket.
                        bool ok = plain.ch == 'p' && !plain.pasted && a.ch == 'h' && a.pasted &&
                                  b.ch == 13 && b.pasted && c.ch == 'x' && !c.pasted;
                        Halt(ok ? 42 : 1);
                      },
                      {{"first", [](int m, pid_t) { Send(m, "p"); }},
                       {"pasting", [](int m, pid_t) { Send(m, "\x1b[200~h\n\x1b[201~x"); }}});
  ASSERT_TRUE(WIFEXITED(r.status)) << r.out;
  EXPECT_EQ(WEXITSTATUS(r.status), 42);
  size_t first = r.out.find("first"), on = r.out.find("\x1b[?2004h");
  // The program never turns the mode off itself, so this sequence comes from restoring the
  // terminal, and it must come before the alternate screen is left.
  size_t off = r.out.find("\x1b[?2004l"), leave = r.out.find("\x1b[?1049l");
  ASSERT_NE(on, std::string::npos);
  ASSERT_NE(off, std::string::npos);
  EXPECT_LT(first, on); // not on by default
  EXPECT_LT(on, off);
  EXPECT_LT(off, leave);
}

// With input and output on /dev/null the start must return false. The child turns that into exit
// status 0 and leaves through _exit, so that it does not run the test runner's exit handlers.
TEST(Terminal, NotATerminal) {
  pid_t pid = fork();
  if (pid == 0) {
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    _exit(StartTerminal() ? 1 : 0);
  }
  int status;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

namespace {
struct Hot {
  // Set by the decoder's callback when one of the keys in a read is Alt-T. A new object is made
  // for each read, so a hit does not carry over.
  bool hit = false;
  std::string pass;
};
} // namespace

// Runs a real shell with its output passed straight to the terminal, opens a pop-up on Alt-T, and
// checks that the shell's screen returns and the shell goes on to its own exit status.
TEST(Terminal, PassThroughWithAPopUp) {
  // The prompt is fixed so that the first step can wait for it. The command is typed as hel''lo,
  // so its echo does not contain "hello" and the second step waits for the real output.
  PtyRun r = RunInPty(80, 25, {"PS1=sh> "},
                      [] {
                        if (!StartPassThrough()) _exit(98);
                        int cols, rows;
                        TerminalSize(cols, rows);
                        Shell sh;
                        if (!ShellStart(sh, "/bin/sh", cols, rows)) _exit(97);
                        KeyDecoder d;
                        while (!ShellEnded(sh)) {
                          int what = WaitTerminalOrShell(sh, 55);
                          if (what & kShellOutput) ShellPassOutput(sh);
                          if (!(what & kTerminalInput)) continue;
                          std::string bytes = ReadTerminalBytes();
                          // The decoder only watches for the hot key. Without a hit the bytes go
                          // to the shell just as they were read; with one the whole read is kept
                          // from it.
                          Hot hot;
                          DecodeFeed(
                              d, bytes.data(), bytes.size(), 0,
                              [](const KeyEvent& ev, void* ctx) {
                                auto* h = static_cast<Hot*>(ctx);
                                if (ev.scan == 20 && ev.shift == kAlt) h->hit = true; // Alt-T
                              },
                              &hot);
                          if (!hot.hit) {
                            ShellWrite(sh, bytes);
                            continue;
                          }
                          // Frozen first, so the shell's processes do not go on writing while its
                          // screen is copied to display memory and the pop-up is drawn over it.
                          // Before the resume the terminal is repainted, so that new output
                          // continues on the shell's own screen.
                          ShellFreeze(sh);
                          ShellToDisplay(sh);
                          ConsoleWrite("POPUP");
                          ReadKeyEvent();
                          ShellRepaintTerminal(sh);
                          ShellResume(sh);
                        }
                        // Takes up what the shell wrote just before it ended, which the loop may
                        // have left unread.
                        ShellPassOutput(sh);
                        int status = sh.exitStatus;
                        ShellClose(sh);
                        StopTerminal();
                        _exit(status);
                      },
                      {{"sh> ", [](int m, pid_t) { Send(m, "echo hel''lo\r"); }},
                       {"hello", [](int m, pid_t) { Send(m, "\x1bt"); }},
                       {"POPUP", [](int m, pid_t) { Send(m, "x"); }},
                       {"\x1b[1;1H\x1b[0m\x1b[2K", [](int m, pid_t) { Send(m, "exit 5\r"); }}});
  ASSERT_TRUE(WIFEXITED(r.status)) << r.out;
  EXPECT_EQ(WEXITSTATUS(r.status), 5) << r.out;
  // never the alternate screen, never a cleared screen: the pop-up draws
  // only its own cells over the shell's screen
  EXPECT_EQ(r.out.find("\x1b[?1049h"), std::string::npos);
  EXPECT_EQ(r.out.find("\x1b[2J"), std::string::npos);
  size_t pop = r.out.find("POPUP");
  ASSERT_NE(pop, std::string::npos);
  // The repaint begins by going to the first row and clearing that line. It is looked for only
  // after the pop-up, and the text checked ends at the echo of "exit 5", so "hello" must come from
  // the repaint and not from the first output.
  size_t repaint = r.out.find("\x1b[1;1H\x1b[0m\x1b[2K", pop);
  ASSERT_NE(repaint, std::string::npos);
  // the repaint shows the shell's screen again, the pop-up's text gone
  std::string after = r.out.substr(repaint, r.out.find("exit 5", repaint) - repaint);
  EXPECT_NE(after.find("hello"), std::string::npos);
  EXPECT_EQ(after.find("POPUP"), std::string::npos);
}

// On a terminal wider than display memory the pop-up draws its 80 columns
// over the shell's screen; while a full-screen view runs, the columns right
// of it are blank, and the shell's text there comes back when it ends.
TEST(Terminal, AFullScreenViewBlanksTheColumnsBesideIt) {
  // The row the shell's printf makes: 106 zeros and WIDE, 110 characters. On 120 columns, 30 of
  // them lie right of column 80, followed by 10 blanks.
  const std::string wide = std::string(106, '0') + "WIDE";
  PtyRun r = RunInPty(120, 25, {"PS1=sh> "},
                      [] {
                        if (!StartPassThrough()) _exit(98);
                        int cols, rows;
                        TerminalSize(cols, rows);
                        Shell sh;
                        if (!ShellStart(sh, "/bin/sh", cols, rows)) _exit(97);
                        while (!ShellEnded(sh)) {
                          int what = WaitTerminalOrShell(sh, 55);
                          if (what & kShellOutput) ShellPassOutput(sh);
                          if (!(what & kTerminalInput)) continue;
                          std::string bytes = ReadTerminalBytes();
                          // No decoder here: Alt-T counts only when a read returns exactly its two
                          // bytes, ESC and t.
                          if (bytes != "\x1bt") {
                            ShellWrite(sh, bytes);
                            continue;
                          }
                          ShellFreeze(sh);
                          ShellToDisplay(sh);
                          // The repaint callback below captures nothing, so it reaches the shell
                          // through this static pointer. The pointer is set anew for each pop-up
                          // and refers to the local sh.
                          static const Shell* held;
                          held = &sh;
                          SetBesideRepaint([] { return ShellRepaintBeside(*held, kColumns); });
                          ConsoleWrite("MENU");
                          ReadKeyEvent();
                          {
                            // The view lasts as long as this object. The end of the block destroys
                            // it, which brings the shell's text beside it back before BACK is
                            // written.
                            const FullScreenView view;
                            SetCursorPos(0, 5);
                            ConsoleWrite("VIEW");
                            ReadKeyEvent();
                          }
                          ConsoleWrite("BACK");
                          ReadKeyEvent();
                          // Removed before the shell runs on, as the callback refers to a shell
                          // that is closed further down.
                          SetBesideRepaint(nullptr);
                          ShellRepaintTerminal(sh);
                          ShellResume(sh);
                        }
                        ShellPassOutput(sh);
                        int status = sh.exitStatus;
                        ShellClose(sh);
                        StopTerminal();
                        _exit(status);
                      },
                      {{"sh> ", [](int m, pid_t) { Send(m, "printf '%0106dWI''DE\\n' 0\r"); }},
                       {"0WIDE", [](int m, pid_t) { Send(m, "\x1bt"); }},
                       {"MENU", [](int m, pid_t) { Send(m, "x"); }},
                       {"VIEW", [](int m, pid_t) { Send(m, "y"); }},
                       {"BACK", [](int m, pid_t) { Send(m, "z"); }},
                       {"\x1b[1;1H\x1b[0m\x1b[2K", [](int m, pid_t) { Send(m, "exit 5\r"); }}});
  ASSERT_TRUE(WIFEXITED(r.status)) << r.out;
  EXPECT_EQ(WEXITSTATUS(r.status), 5) << r.out;
  // rows 0 to 2 as the terminal shows them after the first `upTo` bytes
  auto shown = [&](size_t upTo) {
    // As large as the real terminal, and without an alternate screen, which the pass-through does
    // not use. Rows keep their full 120 characters, so the part from column 80 on is 40 long.
    VTerm* vt = vterm_new(25, 120);
    vterm_set_utf8(vt, 1);
    VTermScreen* scr = vterm_obtain_screen(vt);
    vterm_screen_reset(scr, 1);
    vterm_input_write(vt, r.out.data(), upTo);
    std::vector<std::string> rows;
    for (int row = 0; row < 25; ++row) {
      std::string text;
      for (int c = 0; c < 120; ++c) {
        VTermScreenCell cell;
        vterm_screen_get_cell(scr, VTermPos{row, c}, &cell);
        text += cell.chars[0] > 0 && cell.chars[0] < 0x80 ? char(cell.chars[0]) : ' ';
      }
      rows.push_back(text);
    }
    vterm_free(vt);
    return rows;
  };
  // Each picture ends right after its marker word, hence the + 4 below: at that point the screen
  // must already have been brought into the state being checked.
  const size_t menu = r.out.find("MENU"), view = r.out.find("VIEW");
  ASSERT_NE(menu, std::string::npos);
  ASSERT_NE(view, std::string::npos);
  // over the menu the shell's text stays beside display memory
  EXPECT_EQ(shown(menu + 4)[1].substr(80), wide.substr(80) + std::string(10, ' '));
  // in the view every row is blank right of column 80
  const std::vector<std::string> inView = shown(view + 4);
  EXPECT_EQ(inView[5].substr(0, 4), "VIEW");
  for (int row = 0; row < 25; ++row)
    EXPECT_EQ(inView[size_t(row)].substr(80), std::string(40, ' ')) << "row " << row;
  // after the view, back in the menu, the shell's text is beside it again
  const size_t back = r.out.find("BACK");
  ASSERT_NE(back, std::string::npos);
  const std::vector<std::string> afterView = shown(back + 4);
  EXPECT_EQ(afterView[1].substr(80), wide.substr(80) + std::string(10, ' '));
  // BACK follows VIEW directly: ending the view gives back the columns beside it but leaves the
  // cursor and the text in display memory alone.
  EXPECT_EQ(afterView[5].substr(0, 8), "VIEWBACK");
  // after the pop-up the shell's screen is whole again
  const std::vector<std::string> after = shown(r.out.size());
  // All the output replayed: the zeros in the first 80 columns, over which the pop-up had its
  // display, are there again too.
  EXPECT_EQ(after[1].substr(0, 110), wide);
  EXPECT_EQ(r.out.find("\x1b[2J"), std::string::npos) << "the view clears no screen";
}

TEST(Terminal, AnUncaughtExceptionRestoresTheTerminal) {
  PtyRun r = RunInPty(80, 25, {},
                      [] {
                        if (!StartTerminal()) _exit(98);
                        // Called directly, because RunInPty catches what the child function throws
                        // and an exception would never get this far.
                        std::terminate(); // where an uncaught exception ends
                      },
                      {});
  ASSERT_TRUE(WIFSIGNALED(r.status)) << r.status;
  EXPECT_NE(r.out.find("\x1b[?1049l"), std::string::npos);
  // Line mode is back even though the process died of a signal instead of going through Halt.
  EXPECT_TRUE(r.after.c_lflag & ICANON);
}

// A signal that comes while the handlers run for the end (the terminal
// closed: end of input, then its SIGHUP) lets them finish.
TEST(Terminal, ASignalDuringTheEndLetsTheHandlersFinish) {
  TempDir t;
  std::string marker = t / "finished";
  PtyRun r = RunInPty(80, 25, {},
                      [marker] {
                        signal(SIGHUP, SIG_DFL);
                        if (!StartTerminal()) _exit(98);
                        // The handler signals its own process before it makes the file. An
                        // unblocked signal sent this way is delivered before kill returns, so one
                        // that still ended the program would leave no file.
                        AddExitProc([marker] {
                          kill(getpid(), SIGHUP);
                          kill(getpid(), SIGTERM);
                          TempDir::Touch(marker);
                        });
                        ConsoleWrite("waiting");
                        ReadKeyEvent();
                        _exit(1);
                      },
                      {{"waiting", [](int, pid_t child) { kill(child, SIGTERM); }}});
  ASSERT_TRUE(WIFSIGNALED(r.status)) << r.status;
  // The signal that began the end decides the status, not the SIGHUP that came while the handler
  // ran.
  EXPECT_EQ(WTERMSIG(r.status), SIGTERM);
  EXPECT_EQ(access(marker.c_str(), F_OK), 0) << "the handler was cut short";
}

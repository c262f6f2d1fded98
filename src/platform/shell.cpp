// The shell in a pseudo-terminal and its screen model.
#include "platform/shell.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vterm.h>

#include "platform/backend.h"
#include "platform/display.h"
#include "platform/internal.h"
#include "platform/keyboard.h"
#include "platform/process.h"
#include "platform/renderer.h"

namespace platform {

namespace {

// Called by libvterm when a terminal property changes. The cursor values kept here are what
// ShellToDisplay and ShellRepaint later read. user is the Shell given to NewModel, so that Shell
// must stay at its address while its model lives.
int OnTermProp(VTermProp prop, VTermValue* val, void* user) {
  Shell* sh = static_cast<Shell*>(user);
  switch (prop) {
  case VTERM_PROP_CURSORVISIBLE:
    sh->cursorVisible = val->boolean;
    break;
  case VTERM_PROP_CURSORBLINK:
    sh->cursorBlink = val->boolean;
    break;
  case VTERM_PROP_CURSORSHAPE:
    sh->cursorShape = val->number;
    break;
  default:
    break;
  }
  return 1;
}

// The real terminal answers the shell's queries; the model's answers go nowhere.
void DropOutput(const char*, size_t, void*) {}

// One table serves every model. libvterm keeps the pointer rather than a copy, so it needs static
// storage.
VTermScreenCallbacks callbacks;

// Builds the model at sh.rows x sh.cols, which must be set before. The callbacks go in ahead of
// the reset, so that the cursor properties reported by the reset already reach sh.
void NewModel(Shell& sh) {
  sh.vt = vterm_new(sh.rows, sh.cols);
  vterm_set_utf8(sh.vt, 1);
  vterm_output_set_callback(sh.vt, DropOutput, nullptr);
  VTermScreen* scr = vterm_obtain_screen(sh.vt);
  std::memset(&callbacks, 0, sizeof callbacks);
  callbacks.settermprop = OnTermProp;
  vterm_screen_set_callbacks(scr, &callbacks, &sh);
  // Without this the model has no second buffer, and a full-screen program would overwrite the
  // shell's main screen in it.
  vterm_screen_enable_altscreen(scr, 1);
  vterm_screen_reset(scr, 1);
}

// BIOS colour 0-15 nearest to an RGB colour.
int NearestPc(uint8_t r, uint8_t g, uint8_t b) {
  // Indexed by BIOS number, so blue is 1 and red is 4, unlike the ANSI order.
  static const uint8_t pal[16][3] = {
      {0, 0, 0},     {0, 0, 170},     {0, 170, 0},    {0, 170, 170},  {170, 0, 0},   {170, 0, 170},
      {170, 85, 0},  {170, 170, 170}, {85, 85, 85},   {85, 85, 255},  {85, 255, 85}, {85, 255, 255},
      {255, 85, 85}, {255, 85, 255},  {255, 255, 85}, {255, 255, 255}};
  int best = 0;
  long bestD = -1;
  for (int i = 0; i < 16; ++i) {
    long dr = long(r) - pal[i][0], dg = long(g) - pal[i][1], db = long(b) - pal[i][2];
    long d = dr * dr + dg * dg + db * db;
    // A negative bestD means nothing is chosen yet; on equal distance the lower number stays.
    // (200,0,0) is 900 from entry 4 and 17475 from entry 12, so it becomes 4.
    if (bestD < 0 || d < bestD) bestD = d, best = i;
  }
  return best;
}

// A model colour as a BIOS colour number, -1 for the default.
int PcColor(const VTermScreen* scr, VTermColor c) {
  // Defaults are told apart first, so that the caller can put in its own: ShellToDisplay uses 7 on
  // 0.
  if (VTERM_COLOR_IS_DEFAULT_FG(&c) || VTERM_COLOR_IS_DEFAULT_BG(&c)) return -1;
  if (VTERM_COLOR_IS_INDEXED(&c) && c.indexed.idx < 16) {
    int i = c.indexed.idx;
    // ANSI 9, bright red, has low bits 1, which become 4; with the bright bit 8 that gives BIOS
    // 12.
    return render::AnsiIndex(i & 7) | (i & 8); // the swap is its own inverse
  }
  vterm_screen_convert_color_to_rgb(scr, &c);
  return NearestPc(c.rgb.red, c.rgb.green, c.rgb.blue);
}

void AppendNum(std::string& out, int n) { out += std::to_string(n); }

// Adds SGR parameters with their leading ';', to follow an opening such as ESC [0. Palette colours
// stay indices, so the terminal's own palette applies: background 12 becomes 100 + 12 - 8 = 104.
void AppendColor(std::string& out, const VTermScreen* scr, VTermColor c, bool fg) {
  if (fg ? VTERM_COLOR_IS_DEFAULT_FG(&c) : VTERM_COLOR_IS_DEFAULT_BG(&c)) {
    out += fg ? ";39" : ";49";
    return;
  }
  if (VTERM_COLOR_IS_INDEXED(&c)) {
    int i = c.indexed.idx;
    if (i < 8)
      out += ';', AppendNum(out, (fg ? 30 : 40) + i);
    else if (i < 16)
      out += ';', AppendNum(out, (fg ? 90 : 100) + i - 8);
    else
      out += fg ? ";38;5;" : ";48;5;", AppendNum(out, i);
    return;
  }
  vterm_screen_convert_color_to_rgb(scr, &c);
  out += fg ? ";38;2;" : ";48;2;";
  AppendNum(out, c.rgb.red);
  out += ';';
  AppendNum(out, c.rgb.green);
  out += ';';
  AppendNum(out, c.rgb.blue);
}

// True for a cell that looks just like one erased in the default colours. The foreground is not
// tested because it shows nothing on an empty cell; reverse, underline and strike would show. A
// written space does not count as erased.
bool Erased(const VTermScreenCell& c) {
  return c.chars[0] == 0 && VTERM_COLOR_IS_DEFAULT_BG(&c.bg) && !c.attrs.reverse &&
         !c.attrs.underline && !c.attrs.strike;
}

// Starts from a reset, so the result does not depend on the pen before it, and two cells look
// alike when their strings are equal.
std::string CellSgr(const VTermScreen* scr, const VTermScreenCell& c) {
  std::string s = "\x1b[0";
  if (c.attrs.bold) s += ";1";
  if (c.attrs.italic) s += ";3";
  if (c.attrs.underline == VTERM_UNDERLINE_DOUBLE)
    s += ";21";
  else if (c.attrs.underline)
    s += ";4";
  if (c.attrs.blink) s += ";5";
  if (c.attrs.reverse) s += ";7";
  if (c.attrs.strike) s += ";9";
  AppendColor(s, scr, c.fg, true);
  AppendColor(s, scr, c.bg, false);
  s += 'm';
  return s;
}

// Picks the length by range: U+20AC falls in the three-byte case and gives E2 82 AC.
void AppendUtf8(std::string& out, uint32_t u) {
  if (u < 0x80)
    out.push_back(char(u));
  else if (u < 0x800) {
    out.push_back(char(0xC0 | u >> 6));
    out.push_back(char(0x80 | (u & 0x3F)));
  } else if (u < 0x10000) {
    out.push_back(char(0xE0 | u >> 12));
    out.push_back(char(0x80 | ((u >> 6) & 0x3F)));
    out.push_back(char(0x80 | (u & 0x3F)));
  } else {
    out.push_back(char(0xF0 | u >> 18));
    out.push_back(char(0x80 | ((u >> 12) & 0x3F)));
    out.push_back(char(0x80 | ((u >> 6) & 0x3F)));
    out.push_back(char(0x80 | (u & 0x3F)));
  }
}

// kGround means between sequences. kString covers the string sequences (OSC, DCS, SOS, PM, APC),
// and kStringEsc an ESC seen inside one, which may begin its terminator.
constexpr int kGround = 0, kEsc = 1, kEscInter = 2, kCsi = 3, kString = 4, kStringEsc = 5;
// The position is the bit number in OutputScan::mouseModes: 1006 is entry 4, so its bit is 16.
// Reordering the list changes the order in which ShellModesOn and ShellModesOff send the modes;
// the loops spell out the count of 6.
constexpr int kMouseNumbers[] = {1000, 1002, 1003, 1005, 1006, 1015};

// Records the DEC private modes that have to be undone or restored when the terminal changes
// hands. Other numbers are ignored.
void PrivateMode(OutputScan& s, long n, bool on) {
  switch (n) {
  case 1:
    s.appCursor = on;
    return;
  case 47:
  case 1047:
  case 1049:
    s.altScreen = on;
    return;
  case 1004:
    s.focusEvents = on;
    return;
  case 2004:
    s.bracketedPaste = on;
    return;
  default:
    break;
  }
  for (int i = 0; i < 6; ++i)
    if (n == kMouseNumbers[i]) {
      if (on)
        s.mouseModes |= 1u << i;
      else
        s.mouseModes &= ~(1u << i);
    }
}

// Only private mode set (h) and reset (l) matter here; other control sequences leave the record
// alone.
void CsiDone(OutputScan& s, char final) {
  if ((final == 'h' || final == 'l') && !s.params.empty() && s.params[0] == '?') {
    long n = 0;
    bool any = false;
    for (size_t i = 1; i <= s.params.size(); ++i) {
      // The pass one beyond the end acts as a closing ';', so the last number is handled too:
      // "?1000;1006" with h switches on both 1000 and 1006.
      char c = i < s.params.size() ? s.params[i] : ';';
      if (c >= '0' && c <= '9') {
        n = n * 10 + (c - '0');
        any = true;
      } else if (c == ';') {
        if (any) PrivateMode(s, n, final == 'h');
        n = 0;
        any = false;
      }
      // Capping after each byte keeps n from overflowing on a long digit string: the next step
      // gives at most 1000009. No listed mode is that large, so a capped number matches nothing.
      if (n > 100000) n = 100000;
    }
  }
}

// One byte of output through the scanner (ECMA-48 structure).
void Scan(OutputScan& s, unsigned char b) {
  if (b == 0x18 || b == 0x1A) { // CAN, SUB end any sequence
    s.state = kGround;
    s.utf8Left = 0;
    return;
  }
  switch (s.state) {
  case kGround:
    if (s.utf8Left > 0) {
      if ((b & 0xC0) == 0x80) {
        --s.utf8Left;
        return;
      }
      // The character was cut short. This byte is then taken as a fresh one, so an ESC right after
      // a broken character still starts a sequence.
      s.utf8Left = 0;
    }
    if (b == 0x1B)
      s.state = kEsc;
    else if (b >= 0xC2 && b <= 0xF4)
      s.utf8Left = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : 1;
    return;
  case kEsc:
    if (b == '[') {
      s.state = kCsi;
      s.params.clear();
    } else if (b == ']' || b == 'P' || b == 'X' || b == '^' || b == '_') {
      s.state = kString;
    } else if (b >= 0x20 && b <= 0x2F) {
      s.state = kEscInter;
    } else if (b == 0x1B) {
      s.state = kEsc;
    } else {
      if (b == '=') s.appKeypad = true;
      if (b == '>') s.appKeypad = false;
      if (b == 'c') { // full reset
        // A full reset switches the terminal's modes off, so the record of them starts over as
        // well.
        OutputScan fresh;
        s = fresh;
      }
      s.state = kGround;
    }
    return;
  case kEscInter:
    if (b >= 0x30 && b <= 0x7E) s.state = kGround;
    return;
  case kCsi:
    if (b >= 0x40 && b <= 0x7E) {
      CsiDone(s, char(b));
      s.state = kGround;
    } else if (b == 0x1B) {
      s.state = kEsc;
    } else if (b >= 0x20 && s.params.size() < 64) {
      s.params.push_back(char(b));
    }
    return;
  case kString:
    if (b == 0x07)
      s.state = kGround;
    else if (b == 0x1B)
      s.state = kStringEsc;
    return;
  case kStringEsc:
    s.state = b == '\\' ? kGround : kString;
    return;
  default:
    s.state = kGround;
  }
}

void ScanBytes(OutputScan& s, const char* p, size_t n) {
  for (size_t i = 0; i < n; ++i) Scan(s, static_cast<unsigned char>(p[i]));
}

// The shell's end must wake the loop even while a job it left behind keeps
// the pseudo-terminal open.
void OnChild(int) {
  // The handler may interrupt code that is about to read errno, so its value is put back at the
  // end. Only async-signal-safe calls such as write may be used in here.
  int saved = errno;
  if (detail::wakeFd >= 0) {
    char b = 1;
    ssize_t r = ::write(detail::wakeFd, &b, 1);
    (void)r;
  }
  errno = saved;
}

void ResetSignalsForChild() {
  // every disposition we set (handlers, SIGPIPE ignored) back to the default
  for (int sig = 1; sig < NSIG; ++sig)
    if (sig != SIGKILL && sig != SIGSTOP) ::signal(sig, SIG_DFL);
  // The signal mask survives exec, so a signal blocked here would stay blocked in the shell and
  // its jobs.
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
}

} // namespace

// Takes the given program, else $SHELL, else /bin/sh. Returns false only when no process could be
// made; a program that cannot be executed shows up later as exit status 127. The old contents of
// sh are overwritten, so run ShellClose first on one that was in use.
bool ShellStart(Shell& sh, const std::string& program, int cols, int rows) {
  std::string prog = program;
  if (prog.empty()) prog = GetEnv("SHELL");
  if (prog.empty()) prog = "/bin/sh";
  sh = Shell{};
  sh.cols = cols > 0 ? cols : 80;
  sh.rows = rows > 0 ? rows : 25;
  struct winsize ws {};
  ws.ws_col = uint16_t(sh.cols);
  ws.ws_row = uint16_t(sh.rows);
  struct termios tio;
  struct termios* tp = nullptr;
  if (detail::SavedTerminalModes(tio)) tp = &tio; // the shell gets the user's modes
  int master = -1;
  // The size is given at creation, so the shell reads the right one from its first moment.
  pid_t pid = ::forkpty(&master, nullptr, tp, &ws);
  if (pid < 0) return false;
  if (pid == 0) {
    ResetSignalsForChild();
    // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole name is kept;
    // "/bin/bash" gives "bash".
    std::string base = prog.substr(prog.rfind('/') + 1);
    ::execlp(prog.c_str(), base.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::fcntl(master, F_SETFD, FD_CLOEXEC);
  struct sigaction sa {};
  sa.sa_handler = OnChild;
  sigemptyset(&sa.sa_mask);
  // SA_NOCLDSTOP keeps the stop made by ShellFreeze from being reported as if the shell had ended.
  sa.sa_flags = SA_RESTART | SA_NOCLDSTOP;
  sigaction(SIGCHLD, &sa, nullptr);
  sh.master = master;
  sh.pid = pid;
  NewModel(sh);
  return true;
}

// Feeds the model every byte, without the shortcut of FeedModel, and writes nothing to the
// terminal.
void ShellModelFeed(Shell& sh, const std::string& bytes) {
  if (!sh.vt) NewModel(sh);
  vterm_input_write(sh.vt, bytes.data(), bytes.size());
  ScanBytes(sh.scan, bytes.data(), bytes.size());
}

namespace {

// A byte that only prints or moves the cursor within the screen's rows
// (no control sequence, no C1 control written in UTF-8).
bool PlainAt(const char* p, size_t i, size_t n) {
  const unsigned char b = static_cast<unsigned char>(p[i]);
  if (b >= 0x20 && b < 0x7F) return true;
  if (b == '\r' || b == '\n' || b == '\t') return true;
  // C2 followed by 80-9F is a C1 control: C2 9B is CSI, while C2 A9 is a printable character. At
  // the end of the data the second byte is unknown, so the answer is no.
  if (b == 0xC2) return i + 1 < n && (static_cast<unsigned char>(p[i + 1]) & 0xE0) != 0x80;
  return b >= 0x80;
}

// Output to the model. A long run of plain lines scrolls everything before
// its last 2 x rows lines off the screen whatever the cursor's row, so the
// model is fed only those: the screen comes out the same, without scrolling
// the model once per line.
void FeedModel(Shell& sh, const char* p, size_t n) {
  // For 25 rows this keeps 52 lines.
  const size_t keep = size_t(2 * sh.rows + 2);
  // i is how far the scanner has come. Everything before fedTo has been given to the model or left
  // out on purpose.
  size_t i = 0, fedTo = 0;
  while (i < n) {
    // Bytes inside a sequence can look plain, so a run may begin only where the scanner is at
    // rest.
    if (!(sh.scan.state == kGround && sh.scan.utf8Left == 0 && PlainAt(p, i, n))) {
      Scan(sh.scan, static_cast<unsigned char>(p[i]));
      ++i;
      continue;
    }
    size_t j = i, lines = 0;
    for (; j < n && PlainAt(p, j, n); ++j)
      if (p[j] == '\n') ++lines;
    // The scanner sees the whole run, even the part the model skips, since the run may end in the
    // middle of a character.
    ScanBytes(sh.scan, p + i, j - i);
    if (lines > keep) {
      // What came before the run is fed first: it may hold modes, colours or a screen switch that
      // the kept lines depend on.
      vterm_input_write(sh.vt, p + fedTo, i - fedTo);
      // With 25 rows and 100 line ends, 48 are skipped; k stops just past the 48th, at the start
      // of a line.
      size_t skip = lines - keep, k = i;
      for (; skip > 0; ++k)
        if (p[k] == '\n') --skip;
      fedTo = k;
    }
    i = j;
  }
  vterm_input_write(sh.vt, p + fedTo, n - fedTo);
}

} // namespace

// Brings the model and the mode record up to date without writing to the terminal; ShellShow does
// both.
void ShellFeedOutput(Shell& sh, const std::string& bytes) {
  if (!sh.vt) NewModel(sh);
  FeedModel(sh, bytes.data(), bytes.size());
}

// True when the output so far ends between sequences and characters. Only then can other text go
// to the terminal without landing inside one.
bool ShellOutputAtRest(const Shell& sh) {
  return sh.scan.state == kGround && sh.scan.utf8Left == 0;
}

void ShellShow(Shell& sh, const std::string& bytes) {
  ShellFeedOutput(sh, bytes);
  TerminalWrite(bytes);
}

// While on, ShellPassOutput collects output in held instead of showing it. Switching off shows the
// collected bytes at once, ahead of anything read later.
void ShellHoldOutput(Shell& sh, bool on) {
  sh.holding = on;
  if (on || sh.held.empty()) return;
  std::string kept;
  kept.swap(sh.held);
  ShellShow(sh, kept);
}

// Switches off just the modes the shell has on. The record itself stays unchanged, so ShellModesOn
// can bring them back afterwards.
std::string ShellModesOff(const Shell& sh) {
  const OutputScan& s = sh.scan;
  std::string out;
  if (s.appCursor) out += "\x1b[?1l";
  if (s.appKeypad) out += "\x1b>";
  if (s.bracketedPaste) out += "\x1b[?2004l";
  if (s.focusEvents) out += "\x1b[?1004l";
  // Mouse modes are undone in the reverse of the order in which ShellModesOn sets them.
  for (int i = 5; i >= 0; --i)
    if (s.mouseModes & (1u << i)) out += "\x1b[?" + std::to_string(kMouseNumbers[i]) + "l";
  return out;
}

std::string ShellModesOn(const Shell& sh) {
  const OutputScan& s = sh.scan;
  std::string out;
  if (s.appCursor) out += "\x1b[?1h";
  if (s.appKeypad) out += "\x1b=";
  if (s.bracketedPaste) out += "\x1b[?2004h";
  if (s.focusEvents) out += "\x1b[?1004h";
  for (int i = 0; i < 6; ++i)
    if (s.mouseModes & (1u << i)) out += "\x1b[?" + std::to_string(kMouseNumbers[i]) + "h";
  return out;
}

// Adds leaving the alternate screen, which ShellModesOff does not touch.
std::string ShellLeaveTerminal(const Shell& sh) {
  std::string out = ShellModesOff(sh);
  if (sh.scan.altScreen) out += "\x1b[?1049l";
  return out;
}

// Passes on what the shell has written, without waiting for more. Returns false once the shell's
// side is closed or when there is no master.
bool ShellPassOutput(Shell& sh) {
  if (sh.master < 0) return false;
  // What is there now, gathered up to a limit (a pseudo-terminal hands out
  // a few KiB per read): one pass through the model and one write.
  constexpr size_t kPass = size_t(256) << 10;
  // Static because of its size, so two calls must not overlap.
  static char buf[kPass];
  size_t got = 0;
  bool open = true;
  while (got < kPass) {
    // At the limit the rest stays unread in the pseudo-terminal, which in time makes the writing
    // program wait. The last read may carry held past the limit.
    if (sh.holding && sh.held.size() >= kHeldOutputLimit) break;
    struct pollfd pf {
      sh.master, POLLIN, 0
    };
    if (::poll(&pf, 1, 0) <= 0) break;
    ssize_t n = ::read(sh.master, buf + got, kPass - got);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) { // EIO: the shell's side is closed
      open = false;
      break;
    }
    if (sh.holding)
      sh.held.append(buf + got, size_t(n));
    else
      got += size_t(n);
  }
  // Output read just before the close is still shown, even when the result is false.
  if (got > 0) {
    FeedModel(sh, buf, got);
    TerminalWrite(std::string(buf, got));
  }
  return open;
}

// Repeats after partial writes and interruptions. On any other error the remaining bytes are
// dropped without a report.
void ShellWrite(Shell& sh, const std::string& bytes) {
  size_t done = 0;
  while (sh.master >= 0 && done < bytes.size()) {
    ssize_t w = ::write(sh.master, bytes.data() + done, bytes.size() - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return;
    done += size_t(w);
  }
}

// Sizes of zero or less are ignored. The model is resized first, then the pseudo-terminal, where a
// changed size makes the kernel send SIGWINCH to the foreground job.
void ShellResize(Shell& sh, int cols, int rows) {
  if (cols <= 0 || rows <= 0) return;
  sh.cols = cols;
  sh.rows = rows;
  if (sh.vt) vterm_set_size(sh.vt, rows, cols);
  if (sh.master >= 0) {
    struct winsize ws {};
    ws.ws_col = uint16_t(cols);
    ws.ws_row = uint16_t(rows);
    ::ioctl(sh.master, TIOCSWINSZ, &ws);
  }
}

void ShellFreeze(Shell& sh) {
  if (sh.pid <= 0) return;
  ::kill(sh.pid, SIGSTOP);
  // The shell must be stopped before its job is: a shell still waiting for
  // the job would see it stop and report it.
  int st = 0;
  pid_t r;
  // WUNTRACED makes waitpid return when the shell stops, not only when it ends.
  while ((r = ::waitpid(sh.pid, &st, WUNTRACED)) < 0 && errno == EINTR) {
  }
  // The shell ended instead of stopping. This wait has reaped it, so the status must be kept now;
  // ShellEnded could not fetch it again. A death by signal 9 is stored as 137.
  if (r == sh.pid && !WIFSTOPPED(st)) {
    sh.exited = true;
    sh.exitStatus = WIFEXITED(st) ? WEXITSTATUS(st) : WIFSIGNALED(st) ? 128 + WTERMSIG(st) : 1;
    return;
  }
  pid_t group = sh.master >= 0 ? ::tcgetpgrp(sh.master) : -1;
  sh.frozenGroup = -1;
  // When the shell itself is in the foreground it is already stopped, and no group is recorded.
  if (group > 0 && group != ::getpgid(sh.pid)) {
    ::kill(-group, SIGSTOP);
    sh.frozenGroup = group;
  }
}

// Wakes in the reverse order of ShellFreeze: the job runs again before the shell can look at it.
// Clearing frozenGroup keeps a second call from signalling that group again.
void ShellResume(Shell& sh) {
  if (sh.pid <= 0 || sh.exited) return;
  if (sh.frozenGroup > 0) ::kill(-sh.frozenGroup, SIGCONT);
  sh.frozenGroup = -1;
  ::kill(sh.pid, SIGCONT);
}

// Copies the model into display memory, reduced to CP437 and the 16 PC colours. Places outside the
// model become blanks in grey on black.
void ShellToDisplay(const Shell& sh) {
  uint8_t* v = VideoMemory();
  int rows = VideoRows();
  VTermScreen* scr = sh.vt ? vterm_obtain_screen(sh.vt) : nullptr;
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < kColumns; ++c) {
      uint8_t ch = ' ', at = 0x07;
      VTermScreenCell cell;
      if (scr && r < sh.rows && c < sh.cols && vterm_screen_get_cell(scr, VTermPos{r, c}, &cell)) {
        // A cell can hold combining characters after the first; display memory has room for one,
        // so the others are left out.
        uint32_t u = cell.chars[0];
        if (u >= 0x20) {
          uint8_t b = Cp437FromUnicode(char32_t(u));
          ch = b >= 0x20 && b != 0x7F ? b : (u < 0x80 ? uint8_t(u) : uint8_t('?'));
        } else if (u == 0x7F) {
          ch = '?';
        }
        int fg = PcColor(scr, cell.fg), bg = PcColor(scr, cell.bg);
        if (fg < 0) fg = 7;
        if (bg < 0) bg = 0;
        if (cell.attrs.bold && fg < 8) fg |= 8;
        // Swapped after bold has brightened the foreground. Bold reversed default text goes from
        // 15 on 0 to 0 on 15, and the 3-bit background makes that attribute 0x70.
        if (cell.attrs.reverse) std::swap(fg, bg);
        at = uint8_t((fg & 15) | (bg & 7) << 4 | (cell.attrs.blink ? 0x80 : 0));
      }
      v[(size_t(r) * kColumns + c) * 2] = ch;
      v[(size_t(r) * kColumns + c) * 2 + 1] = at;
    }
  VTermPos pos{0, 0};
  if (sh.vt) vterm_state_get_cursorpos(vterm_obtain_state(sh.vt), &pos);
  SetCursorPos(pos.col, pos.row);
  // Both visible shapes span two scan lines, which CursorModeOf reads as Normal; 0x2020 has the
  // bit it reads as Hidden.
  SetCursorShape(sh.cursorVisible ? (VideoMode() == 7 ? 0x0C0D : 0x0607) : 0x2020);
  detail::AssumeShown(); // the terminal shows this already
}

// Builds what redraws the whole model and then restores the pen, cursor and modes, so that the
// shell's next output continues as if nothing had come between. Without a model it only hides the
// cursor.
std::string ShellRepaint(const Shell& sh) {
  std::string out = "\x1b[?25l";
  if (!sh.vt) return out;
  VTermScreen* scr = vterm_obtain_screen(sh.vt);
  std::string lastSgr;
  for (int r = 0; r < sh.rows; ++r) {
    out += "\x1b[";
    AppendNum(out, r + 1);
    out += ";1H";
    // The row is erased first and its erased cells at the end are left so,
    // rather than written as blanks: the terminal then holds what it held.
    if (lastSgr != "\x1b[0m") out += "\x1b[0m", lastSgr = "\x1b[0m";
    // Terminals may erase with the current background, hence the reset before it.
    out += "\x1b[2K";
    int end = sh.cols;
    for (VTermScreenCell cell; end > 0; --end)
      if (!vterm_screen_get_cell(scr, VTermPos{r, end - 1}, &cell) || !Erased(cell)) break;
    for (int c = 0; c < end; ++c) {
      VTermScreenCell cell;
      if (!vterm_screen_get_cell(scr, VTermPos{r, c}, &cell)) continue;
      std::string sgr = CellSgr(scr, cell);
      if (sgr != lastSgr) out += sgr, lastSgr = sgr;
      // An empty cell before the end still needs a blank, or the cells after it would move left.
      if (cell.chars[0] == 0) out += ' ';
      for (int k = 0; k < VTERM_MAX_CHARS_PER_CELL && cell.chars[k]; ++k)
        AppendUtf8(out, cell.chars[k]);
      // A wide character fills two columns, so its second cell is passed over.
      if (cell.width == 2) ++c;
    }
  }
  // the shell's own pen, cursor place, shape and visibility
  VTermState* st = vterm_obtain_state(sh.vt);
  VTermValue val;
  std::string pen = "\x1b[0";
  if (vterm_state_get_penattr(st, VTERM_ATTR_BOLD, &val) && val.boolean) pen += ";1";
  if (vterm_state_get_penattr(st, VTERM_ATTR_UNDERLINE, &val) && val.number) pen += ";4";
  if (vterm_state_get_penattr(st, VTERM_ATTR_REVERSE, &val) && val.boolean) pen += ";7";
  if (vterm_state_get_penattr(st, VTERM_ATTR_FOREGROUND, &val))
    AppendColor(pen, scr, val.color, true);
  if (vterm_state_get_penattr(st, VTERM_ATTR_BACKGROUND, &val))
    AppendColor(pen, scr, val.color, false);
  out += pen + "m";
  VTermPos pos{0, 0};
  vterm_state_get_cursorpos(st, &pos);
  out += "\x1b[";
  AppendNum(out, pos.row + 1);
  out += ';';
  AppendNum(out, pos.col + 1);
  out += 'H';
  if (sh.cursorShape == 0)
    out += "\x1b[0 q";
  else {
    // DECSCUSR numbers come in pairs, blinking then steady: a steady underline is 3 + 1 = 4.
    int n = sh.cursorShape == VTERM_PROP_CURSORSHAPE_BLOCK       ? 1
            : sh.cursorShape == VTERM_PROP_CURSORSHAPE_UNDERLINE ? 3
                                                                 : 5;
    out += "\x1b[";
    AppendNum(out, sh.cursorBlink ? n : n + 1);
    out += " q";
  }
  if (sh.cursorVisible) out += "\x1b[?25h";
  out += ShellModesOn(sh);
  return out;
}

void ShellRepaintTerminal(const Shell& sh) {
  detail::StopRendering();
  TerminalWrite(ShellRepaint(sh));
}

// Asks without waiting. A process can be reaped only once, so the result is remembered and later
// calls answer from exited.
bool ShellEnded(Shell& sh) {
  if (sh.exited) return true;
  if (sh.pid <= 0) return false;
  int st = 0;
  pid_t r = ::waitpid(sh.pid, &st, WNOHANG);
  if (r != sh.pid) return false;
  sh.exited = true;
  sh.exitStatus = WIFEXITED(st) ? WEXITSTATUS(st) : WIFSIGNALED(st) ? 128 + WTERMSIG(st) : 1;
  return true;
}

// Closes the master and tells the shell and a frozen job to end, but does not wait for them. The
// model stays until ShellClose.
void ShellHangUp(Shell& sh) {
  if (sh.master >= 0) ::close(sh.master);
  sh.master = -1;
  if (sh.pid > 0 && !sh.exited) {
    ::kill(sh.pid, SIGHUP);
    if (sh.frozenGroup > 0) ::kill(-sh.frozenGroup, SIGHUP);
    // A stopped process acts on SIGHUP only once it is continued, so the wake-up follows the
    // signals.
    ShellResume(sh);
  }
}

// Both row numbers count from 0 and are inclusive; rows past the bottom of the screen are left
// out.
std::string DisplayRowsText(int firstRow, int lastRow) {
  std::string out;
  const uint8_t* v = VideoMemory();
  for (int r = firstRow; r <= lastRow && r < VideoRows(); ++r) {
    out += render::RowAsText(v + size_t(r) * kColumns * 2, TerminalHasColor(), true);
    out += "\r\n";
  }
  return out;
}

void ErrorLine(const std::string& text) {
  struct termios t;
  // With OPOST off the terminal does not turn a line feed into a new line at column 1, so the
  // carriage return has to be sent as well.
  bool raw = ::isatty(2) && ::tcgetattr(2, &t) == 0 && !(t.c_oflag & OPOST);
  std::string line = text + (raw ? "\r\n" : "\n");
  ssize_t w = ::write(2, line.data(), line.size());
  (void)w;
}

// Releases the master and the model without signalling or reaping the shell; that is left to
// ShellHangUp and ShellEnded. The cleared fields make a second call do nothing.
void ShellClose(Shell& sh) {
  if (sh.master >= 0) ::close(sh.master);
  sh.master = -1;
  if (sh.vt) vterm_free(sh.vt);
  sh.vt = nullptr;
}

} // namespace platform

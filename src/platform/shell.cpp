// The shell in a pseudo-terminal and its screen model.
#include "platform/shell.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vector>
#include <vterm.h>

#include "platform/backend.h"
#include "platform/display.h"
#include "platform/internal.h"
#include "platform/keyboard.h"
#include "platform/process.h"
#include "platform/renderer.h"

namespace platform {

namespace {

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

VTermScreenCallbacks callbacks;

void NewModel(Shell& sh) {
  sh.vt = vterm_new(sh.rows, sh.cols);
  vterm_set_utf8(sh.vt, 1);
  vterm_output_set_callback(sh.vt, DropOutput, nullptr);
  VTermScreen* scr = vterm_obtain_screen(sh.vt);
  std::memset(&callbacks, 0, sizeof callbacks);
  callbacks.settermprop = OnTermProp;
  vterm_screen_set_callbacks(scr, &callbacks, &sh);
  vterm_screen_enable_altscreen(scr, 1);
  vterm_screen_reset(scr, 1);
}

// BIOS colour 0-15 nearest to an RGB colour.
int NearestPc(uint8_t r, uint8_t g, uint8_t b) {
  static const uint8_t pal[16][3] = {
      {0, 0, 0},     {0, 0, 170},     {0, 170, 0},    {0, 170, 170},  {170, 0, 0},   {170, 0, 170},
      {170, 85, 0},  {170, 170, 170}, {85, 85, 85},   {85, 85, 255},  {85, 255, 85}, {85, 255, 255},
      {255, 85, 85}, {255, 85, 255},  {255, 255, 85}, {255, 255, 255}};
  int best = 0;
  long bestD = -1;
  for (int i = 0; i < 16; ++i) {
    long dr = long(r) - pal[i][0], dg = long(g) - pal[i][1], db = long(b) - pal[i][2];
    long d = dr * dr + dg * dg + db * db;
    if (bestD < 0 || d < bestD) bestD = d, best = i;
  }
  return best;
}

// A model colour as a BIOS colour number, -1 for the default.
int PcColor(const VTermScreen* scr, VTermColor c) {
  if (VTERM_COLOR_IS_DEFAULT_FG(&c) || VTERM_COLOR_IS_DEFAULT_BG(&c)) return -1;
  if (VTERM_COLOR_IS_INDEXED(&c) && c.indexed.idx < 16) {
    int i = c.indexed.idx;
    return render::AnsiIndex(i & 7) | (i & 8); // the swap is its own inverse
  }
  vterm_screen_convert_color_to_rgb(scr, &c);
  return NearestPc(c.rgb.red, c.rgb.green, c.rgb.blue);
}

void AppendNum(std::string& out, int n) { out += std::to_string(n); }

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

bool Erased(const VTermScreenCell& c) {
  return c.chars[0] == 0 && VTERM_COLOR_IS_DEFAULT_BG(&c.bg) && !c.attrs.reverse &&
         !c.attrs.underline && !c.attrs.strike;
}

std::string CellSgr(const VTermScreen* scr, const VTermScreenCell& c) {
  std::string s = "\x1b[0";
  if (c.attrs.bold) s += ";1";
  if (c.attrs.italic) s += ";3";
  if (c.attrs.underline == VTERM_UNDERLINE_DOUBLE)
    s += ";21";
  else if (c.attrs.underline == VTERM_UNDERLINE_CURLY)
    s += ";4:3";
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

constexpr int kGround = 0, kEsc = 1, kEscInter = 2, kCsi = 3, kString = 4, kStringEsc = 5;
constexpr int kMouseNumbers[] = {1000, 1002, 1003, 1005, 1006, 1015};
constexpr size_t kParamsKept = 1024;

void PrivateMode(OutputScan& s, long n, bool on) {
  switch (n) {
  case 1:
    s.appCursor = on;
    return;
  case 6:
    s.originMode = on;
    return;
  case 7:
    s.autowrap = on;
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

// The numbers of a parameter string, split at ';' (subparameters after ':'
// stay with their group); an empty group is -1.
struct Group {
  long n = -1;
  std::string text; // the whole group, subparameters included
  std::vector<long> sub;
};
std::vector<Group> Groups(const std::string& params, size_t from) {
  std::vector<Group> out(1);
  for (size_t i = from; i < params.size(); ++i) {
    const char c = params[i];
    Group& g = out.back();
    if (c == ';') {
      out.emplace_back();
      continue;
    }
    g.text.push_back(c);
    if (c == ':') {
      g.sub.push_back(-1);
    } else if (c >= '0' && c <= '9') {
      long& v = g.sub.empty() ? g.n : g.sub.back();
      v = std::min(100000L, (v < 0 ? 0 : v) * 10 + (c - '0'));
    }
  }
  return out;
}

// The pen attributes that the model drops, from the parameters of an SGR.
void SgrExtras(OutputScan& s, const std::vector<Group>& gs) {
  for (size_t i = 0; i < gs.size(); ++i) {
    const Group& g = gs[i];
    switch (g.n) {
    case -1:
    case 0:
      s.dim = s.conceal = s.overline = false;
      s.underlineStyle = 0;
      s.underlineColor.clear();
      break;
    case 2:
      s.dim = true;
      break;
    case 22:
      s.dim = false;
      break;
    case 4:
      s.underlineStyle = g.sub.empty() ? 1 : int(std::clamp(g.sub[0], 0L, 5L));
      break;
    case 21:
      s.underlineStyle = 2;
      break;
    case 24:
      s.underlineStyle = 0;
      break;
    case 8:
      s.conceal = true;
      break;
    case 28:
      s.conceal = false;
      break;
    case 53:
      s.overline = true;
      break;
    case 55:
      s.overline = false;
      break;
    case 59:
      s.underlineColor.clear();
      break;
    case 38:
    case 48:
    case 58: {
      // a colour: its own subparameters, or the groups that follow
      std::string text = g.text;
      if (g.sub.empty() && i + 1 < gs.size()) {
        const size_t more = gs[i + 1].n == 5 ? 2 : gs[i + 1].n == 2 ? 4 : 0;
        for (size_t k = 1; k <= more && i + 1 < gs.size(); ++k) text += ";" + gs[++i].text;
      }
      if (g.n == 58) s.underlineColor = text;
      break;
    }
    default:
      break;
    }
  }
}

// Whether a control sequence with this final byte can move the cursor (and
// so end a pending wrap); the pen, modes and the cursor's shape do not.
bool CsiMovesCursor(const OutputScan& s, char final) {
  const std::string& p = s.params;
  if (final == 'm') return false;
  if (final == 'q' && !p.empty() && p.back() == ' ') return false;
  if (final == 'h' || final == 'l') {
    if (p.empty() || p[0] != '?') return false;
    for (const Group& g : Groups(p, 1))
      if (g.n == 6 || g.n == 3 || g.n == 47 || g.n == 1047 || g.n == 1048 || g.n == 1049)
        return true;
    return false;
  }
  return true;
}

void SoftReset(OutputScan& s) {
  s.scrollTop = s.scrollBottom = 0;
  s.originMode = s.insertMode = false;
  s.autowrap = true;
  s.g0 = s.g1 = 'B';
  s.shiftOut = false;
  s.dim = s.conceal = s.overline = false;
  s.underlineStyle = 0;
  s.underlineColor.clear();
}

void CsiDone(OutputScan& s, char final) {
  if (CsiMovesCursor(s, final)) s.glyphLast = false;
  const std::string& p = s.params;
  const bool priv = !p.empty() && (p[0] == '?' || p[0] == '>' || p[0] == '<' || p[0] == '=');
  if ((final == 'h' || final == 'l') && !p.empty() && p[0] == '?') {
    for (const Group& g : Groups(p, 1))
      if (g.n >= 0) PrivateMode(s, g.n, final == 'h');
    return;
  }
  if (priv) return;
  const bool inter = !p.empty() && p.back() >= 0x20 && p.back() <= 0x2F;
  if (inter) {
    if (final == 'p' && p == "!") SoftReset(s);
    return;
  }
  if (final == 'h' || final == 'l') {
    for (const Group& g : Groups(p, 0))
      if (g.n == 4) s.insertMode = final == 'h';
  } else if (final == 'm') {
    SgrExtras(s, Groups(p, 0));
  } else if (final == 'r') {
    std::vector<Group> gs = Groups(p, 0);
    const long top = gs[0].n > 0 ? gs[0].n : 1;
    const long bottom = gs.size() > 1 && gs[1].n > 0 ? gs[1].n : 0;
    if (bottom != 0 && bottom <= top) return; // refused by terminals
    s.scrollTop = top <= 1 && bottom == 0 ? 0 : int(top);
    s.scrollBottom = int(bottom);
  }
}

// One byte of output through the scanner (ECMA-48 structure); `at` is its
// place in the piece of output being scanned.
void Scan(OutputScan& s, unsigned char b, long at) {
  if (b == 0x18 || b == 0x1A) { // CAN, SUB end any sequence
    s.state = kGround;
    s.utf8Left = 0;
    return;
  }
  switch (s.state) {
  case kGround:
    if (s.utf8Left > 0) {
      if ((b & 0xC0) == 0x80) {
        if (--s.utf8Left == 0) s.glyphLast = true;
        return;
      }
      s.utf8Left = 0;
    }
    if (b >= 0x20 && b != 0x7F) {
      if (b >= 0xC2 && b <= 0xF4) {
        s.utf8Left = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : 1;
        // C1 controls written in UTF-8 are no glyphs
        if (b == 0xC2) s.glyphLast = false;
      } else {
        s.glyphLast = true;
      }
      s.glyphAt = at;
    } else if (b == 0x1B) {
      s.state = kEsc;
    } else if (b == 0x0E) {
      s.shiftOut = true;
    } else if (b == 0x0F) {
      s.shiftOut = false;
    } else if (b != 0 && b != 0x07 && b != 0x7F) {
      s.glyphLast = false;
    }
    return;
  case kEsc:
    if (b == '[') {
      s.state = kCsi;
      s.params.clear();
      s.csiAt = at;
      s.csiArgs = 1;
    } else if (b == ']' || b == 'P' || b == 'X' || b == '^' || b == '_') {
      s.state = kString;
    } else if (b >= 0x20 && b <= 0x2F) {
      s.state = kEscInter;
      s.inter = char(b);
    } else if (b == 0x1B) {
      s.state = kEsc;
    } else {
      if (b == '=') s.appKeypad = true;
      if (b == '>') s.appKeypad = false;
      if (b != '=' && b != '>') s.glyphLast = false;
      if (b == 'c') { // full reset
        OutputScan fresh;
        s = fresh;
      }
      s.state = kGround;
    }
    return;
  case kEscInter:
    if (b >= 0x30 && b <= 0x7E) {
      if (s.inter == '(')
        s.g0 = char(b);
      else if (s.inter == ')')
        s.g1 = char(b);
      else if (s.inter == '#')
        s.glyphLast = false; // screen alignment and line sizes
      s.state = kGround;
    }
    return;
  case kCsi:
    if (b >= 0x40 && b <= 0x7E) {
      CsiDone(s, char(b));
      s.state = kGround;
    } else if (b == 0x1B) {
      s.state = kEsc;
    } else if (b >= 0x20 && s.params.size() < kParamsKept) {
      s.params.push_back(char(b));
      if (b == ';' || b == ':') ++s.csiArgs;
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

void ScanBytes(OutputScan& s, const char* p, size_t from, size_t to) {
  for (size_t i = from; i < to; ++i) Scan(s, static_cast<unsigned char>(p[i]), long(i));
}

// The shell's end must wake the loop even while a job it left behind keeps
// the pseudo-terminal open.
void OnChild(int) {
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
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
}

} // namespace

std::string ShellStartFailure;

namespace {
int residentKey = -1;

std::string Hex(unsigned v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%04X", v & 0xFFFF);
  return buf;
}
} // namespace

void SetResidentMark(uint16_t hotKey) { residentKey = hotKey; }

bool ResidentHere(uint16_t hotKey) {
  const std::string mark = GetEnv("TAVO_RESIDENT");
  const char* tty = ::ttyname(0);
  if (mark.empty() || !tty) return false;
  char key[8] = {}, path[256] = {};
  long pid = 0;
  if (std::sscanf(mark.c_str(), "%ld %7s %255s", &pid, key, path) != 3) return false;
  return Hex(hotKey) == key && std::string(path) == tty;
}

bool ShellStart(Shell& sh, const std::string& program, int cols, int rows) {
  std::string prog = program;
  if (prog.empty()) prog = GetEnv("SHELL");
  if (prog.empty()) prog = "/bin/sh";
  ShellStartFailure.clear();
  // a path that cannot run is said before anything starts
  if (prog.find('/') != std::string::npos && ::access(prog.c_str(), X_OK) != 0) {
    ShellStartFailure = "cannot start the shell " + prog + ": " + std::strerror(errno);
    return false;
  }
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
  pid_t pid = ::forkpty(&master, nullptr, tp, &ws);
  if (pid < 0) {
    ShellStartFailure = std::string("cannot open a pseudo-terminal: ") + std::strerror(errno);
    return false;
  }
  if (pid == 0) {
    ResetSignalsForChild();
    if (residentKey >= 0) {
      const char* tty = ::ttyname(0);
      const std::string mark =
          std::to_string(::getppid()) + " " + Hex(unsigned(residentKey)) + " " + (tty ? tty : "?");
      ::setenv("TAVO_RESIDENT", mark.c_str(), 1);
    }
    std::string base = prog.substr(prog.rfind('/') + 1);
    ::execlp(prog.c_str(), base.c_str(), static_cast<char*>(nullptr));
    const std::string why =
        "tavo: cannot start the shell " + prog + ": " + std::strerror(errno) + "\r\n";
    ssize_t w = ::write(2, why.data(), why.size());
    (void)w;
    ::_exit(127);
  }
  ::fcntl(master, F_SETFD, FD_CLOEXEC);
  struct sigaction sa {};
  sa.sa_handler = OnChild;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART | SA_NOCLDSTOP;
  sigaction(SIGCHLD, &sa, nullptr);
  sh.master = master;
  sh.pid = pid;
  NewModel(sh);
  return true;
}

namespace {

// The model reads at most this many arguments of a control sequence and
// breaks on more; it never sees a sequence before it is complete, and a
// longer one goes in cut down (an SGR split in several).
constexpr int kModelArgs = 16;

std::string SafeCsi(const OutputScan& s, char final) {
  std::string out = "[";
  if (s.csiArgs <= kModelArgs) return out + s.params + final;
  if (final == 'm' && !s.params.empty() && s.params[0] >= '0' && s.params[0] <= ';') {
    // whole attributes, a colour with the groups that belong to it
    const std::vector<Group> gs = Groups(s.params, 0);
    int args = 0;
    for (size_t i = 0; i < gs.size(); ++i) {
      std::string unit = gs[i].text;
      int n = 1 + int(gs[i].sub.size());
      if ((gs[i].n == 38 || gs[i].n == 48 || gs[i].n == 58) && gs[i].sub.empty() &&
          i + 1 < gs.size()) {
        const size_t more = gs[i + 1].n == 5 ? 2 : gs[i + 1].n == 2 ? 4 : 0;
        for (size_t k = 0; k < more && i + 1 < gs.size(); ++k, ++n) unit += ";" + gs[++i].text;
      }
      if (n > kModelArgs) continue;
      if (args > 0 && args + n > kModelArgs) out += "m\x1b[", args = 0;
      if (args > 0) out += ';';
      out += unit;
      args += n;
    }
    return out + 'm';
  }
  int args = 1;
  for (char c : s.params) {
    if (c == ';' || c == ':') ++args;
    if (args > kModelArgs) break;
    out += c;
  }
  // intermediate bytes stay
  if (!s.params.empty() && s.params.back() >= 0x20 && s.params.back() <= 0x2F &&
      (out.empty() || out.back() != s.params.back()))
    out += s.params.back();
  return out + final;
}

void Write(Shell& sh, const char* p, size_t n) {
  if (n > 0) vterm_input_write(sh.vt, p, n);
}

// The model takes the rest of a piece of output from `from`, short of an
// unfinished control sequence. When the piece ends in a glyph, the glyph
// goes in by itself, to see whether it went into the last column and left a
// wrap pending: the cursor then stays where the glyph went.
void FeedTail(Shell& sh, const char* p, size_t from, size_t n) {
  const OutputScan& s = sh.scan;
  if (s.state == kCsi) n = s.csiAt >= long(from) ? size_t(s.csiAt) : from;
  if (!s.glyphLast || s.glyphAt < long(from) || s.glyphAt >= long(n)) {
    Write(sh, p + from, n - from);
    if (!s.glyphLast) sh.pendingWrap = false;
    return;
  }
  const size_t g = size_t(s.glyphAt);
  VTermState* st = vterm_obtain_state(sh.vt);
  Write(sh, p + from, g - from);
  VTermPos before{0, 0}, after{0, 0};
  vterm_state_get_cursorpos(st, &before);
  Write(sh, p + g, n - g);
  vterm_state_get_cursorpos(st, &after);
  bool pending = false;
  VTermScreenCell cell;
  if (s.autowrap && after.row == before.row && after.col == before.col &&
      vterm_screen_get_cell(vterm_obtain_screen(sh.vt), before, &cell))
    pending = before.col + std::max<int>(cell.width, 1) >= sh.cols;
  sh.pendingWrap = pending;
}

// A byte that only prints or moves the cursor within the screen's rows
// (no control sequence, no C1 control written in UTF-8).
bool PlainAt(const char* p, size_t i, size_t n) {
  const unsigned char b = static_cast<unsigned char>(p[i]);
  if (b >= 0x20 && b < 0x7F) return true;
  if (b == '\r' || b == '\n' || b == '\t') return true;
  if (b == 0xC2) return i + 1 < n && (static_cast<unsigned char>(p[i + 1]) & 0xE0) != 0x80;
  return b >= 0x80;
}

// The end of an SGR sequence that starts at j and that the model can take
// (no more arguments than it holds), or 0.
size_t SgrEnd(const char* p, size_t j, size_t n) {
  if (p[j] != 0x1B || j + 1 >= n || p[j + 1] != '[') return 0;
  int args = 1;
  size_t k = j + 2;
  for (; k < n && ((p[k] >= '0' && p[k] <= '9') || p[k] == ';' || p[k] == ':'); ++k)
    if (p[k] == ';' || p[k] == ':') ++args;
  return k < n && p[k] == 'm' && args <= kModelArgs ? k + 1 : 0;
}

// Output to the model. A long run of plain lines scrolls everything before
// its last 2 x rows lines off the screen whatever the cursor's row, so the
// model may be fed only those (`skip`): the screen comes out the same,
// without scrolling the model once per line. The cut comes right after a
// CR LF, where the column is 0 whatever came before, and never under a
// scroll region, which keeps the rows outside it.
void FeedModel(Shell& sh, const char* p, size_t n, bool skip) {
  const size_t keep = size_t(2 * sh.rows + 2);
  size_t i = 0, fedTo = 0;
  OutputScan& s = sh.scan;
  s.glyphAt = -1;
  s.csiAt = -1;
  while (i < n) {
    if (!(s.state == kGround && s.utf8Left == 0 && PlainAt(p, i, n))) {
      const bool inCsi = s.state == kCsi;
      const long csiAt = s.csiAt;
      const unsigned char b = static_cast<unsigned char>(p[i]);
      Scan(s, b, long(i));
      // a finished control sequence that began in an earlier piece, or is
      // too long for the model, goes in rebuilt
      if (inCsi && s.state == kGround && b >= 0x40 && b <= 0x7E &&
          (csiAt < 0 || s.csiArgs > kModelArgs)) {
        const size_t start = csiAt < 0 ? fedTo : size_t(csiAt);
        Write(sh, p + fedTo, start - fedTo);
        const std::string safe = SafeCsi(s, char(b));
        Write(sh, safe.data(), safe.size());
        fedTo = i + 1;
      }
      ++i;
      continue;
    }
    // plain text with colours: the colours of skipped lines still go in
    size_t j = i, lines = 0;
    std::vector<std::pair<size_t, size_t>> sgrs;
    while (j < n) {
      if (PlainAt(p, j, n)) {
        if (p[j] == '\n') ++lines;
        ++j;
        continue;
      }
      const size_t k = SgrEnd(p, j, n);
      if (k == 0) break;
      sgrs.emplace_back(j, k);
      j = k;
    }
    ScanBytes(s, p, i, j);
    if (skip && lines > keep && s.scrollTop == 0 && s.scrollBottom == 0) {
      size_t left = lines - keep, k = i, cut = 0;
      for (; left > 0; ++k)
        if (p[k] == '\n') {
          --left;
          if (k > i && p[k - 1] == '\r') cut = k + 1;
        }
      if (cut > 0) {
        Write(sh, p + fedTo, i - fedTo);
        for (const auto& [from, to] : sgrs)
          if (to <= cut) Write(sh, p + from, to - from);
        fedTo = cut;
      }
    }
    i = j;
  }
  FeedTail(sh, p, fedTo, n);
}

} // namespace

void ShellModelFeed(Shell& sh, const std::string& bytes) {
  if (!sh.vt) NewModel(sh);
  FeedModel(sh, bytes.data(), bytes.size(), false);
}

void ShellFeedOutput(Shell& sh, const std::string& bytes) {
  if (!sh.vt) NewModel(sh);
  FeedModel(sh, bytes.data(), bytes.size(), true);
}

bool ShellOutputAtRest(const Shell& sh) {
  return sh.scan.state == kGround && sh.scan.utf8Left == 0;
}

void ShellShow(Shell& sh, const std::string& bytes) {
  ShellFeedOutput(sh, bytes);
  TerminalWrite(bytes);
}

void ShellHoldOutput(Shell& sh, bool on) {
  sh.holding = on;
  if (on || sh.held.empty()) return;
  std::string kept;
  kept.swap(sh.held);
  ShellShow(sh, kept);
}

std::string ShellModesOff(const Shell& sh) {
  const OutputScan& s = sh.scan;
  std::string out;
  if (s.appCursor) out += "\x1b[?1l";
  if (s.appKeypad) out += "\x1b>";
  if (s.bracketedPaste) out += "\x1b[?2004l";
  if (s.focusEvents) out += "\x1b[?1004l";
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

std::string ShellLeaveTerminal(const Shell& sh) {
  std::string out = ShellModesOff(sh);
  if (sh.scan.altScreen) out += "\x1b[?1049l";
  return out;
}

bool ShellPassOutput(Shell& sh) {
  if (sh.master < 0) return false;
  // What is there now, gathered up to a limit (a pseudo-terminal hands out
  // a few KiB per read): one pass through the model and one write.
  constexpr size_t kPass = size_t(256) << 10;
  static char buf[kPass];
  size_t got = 0;
  bool open = true;
  while (got < kPass) {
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
  if (got > 0) {
    // the terminal first; the model reads the same bytes meanwhile
    QueueTerminalOutput(std::string(buf, got));
    FeedModel(sh, buf, got, true);
  }
  return open;
}

void ShellWrite(Shell& sh, const std::string& bytes) {
  size_t done = 0;
  while (sh.master >= 0 && done < bytes.size()) {
    ssize_t w = ::write(sh.master, bytes.data() + done, bytes.size() - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return;
    done += size_t(w);
  }
}

void ShellResize(Shell& sh, int cols, int rows) {
  if (cols <= 0 || rows <= 0) return;
  sh.cols = cols;
  sh.rows = rows;
  sh.pendingWrap = false;
  if (sh.vt) vterm_set_size(sh.vt, rows, cols);
  if (sh.master >= 0) {
    struct winsize ws {};
    ws.ws_col = uint16_t(cols);
    ws.ws_row = uint16_t(rows);
    ::ioctl(sh.master, TIOCSWINSZ, &ws);
  }
}

namespace {

struct Proc {
  int pid, ppid;
  char state;
};

// The processes of session `sid`, from /proc.
std::vector<Proc> SessionProcs(int sid) {
  std::vector<Proc> out;
  DIR* d = ::opendir("/proc");
  if (!d) return out;
  while (struct dirent* e = ::readdir(d)) {
    char* end = nullptr;
    const long pid = std::strtol(e->d_name, &end, 10);
    if (pid <= 0 || *end != 0) continue;
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%ld/stat", pid);
    int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    char buf[512];
    const ssize_t n = ::read(fd, buf, sizeof buf - 1);
    ::close(fd);
    if (n <= 0) continue;
    buf[n] = 0;
    // pid (comm) state ppid pgrp session ...; comm may hold anything
    const char* p = std::strrchr(buf, ')');
    if (!p) continue;
    char state = 0;
    int ppid = 0, pgrp = 0, session = 0;
    if (std::sscanf(p + 1, " %c %d %d %d", &state, &ppid, &pgrp, &session) != 4) continue;
    if (session == sid) out.push_back(Proc{int(pid), ppid, state});
  }
  ::closedir(d);
  return out;
}

char ProcState(int pid) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/stat", pid);
  int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  char buf[512];
  const ssize_t n = ::read(fd, buf, sizeof buf - 1);
  ::close(fd);
  if (n <= 0) return 0;
  buf[n] = 0;
  const char* p = std::strrchr(buf, ')');
  return p && p[1] == ' ' ? p[2] : 0;
}

// Until the process shows as stopped (or gone), at most about 200 ms.
void AwaitStop(int pid) {
  for (int i = 0; i < 200; ++i) {
    const char st = ProcState(pid);
    if (st == 0 || st == 'T' || st == 't' || st == 'Z' || st == 'X') return;
    ::usleep(1000);
  }
}

} // namespace

void ShellFreeze(Shell& sh) {
  sh.frozen.clear();
  if (sh.pid <= 0) return;
  sh.frozenGroup = sh.master >= 0 ? ::tcgetpgrp(sh.master) : -1;
  ::kill(sh.pid, SIGSTOP);
  // The shell must be stopped before its jobs are: a shell still waiting for
  // a job would see it stop and report it.
  int st = 0;
  pid_t r;
  while ((r = ::waitpid(sh.pid, &st, WUNTRACED)) < 0 && errno == EINTR) {
  }
  if (r == sh.pid && !WIFSTOPPED(st)) {
    sh.exited = true;
    sh.exitStatus = WIFEXITED(st) ? WEXITSTATUS(st) : WIFSIGNALED(st) ? 128 + WTERMSIG(st) : 1;
    return;
  }
  sh.frozen.push_back(sh.pid);
  // Then the rest of the session, parents first. A parent stopped before it
  // could be seen forks no more; a child it forked meanwhile shows up in the
  // next round.
  for (int round = 0; round < 8; ++round) {
    std::vector<Proc> procs = SessionProcs(sh.pid);
    auto depth = [&](int pid) {
      int d = 0;
      for (int guard = 0; guard < 64; ++guard, ++d) {
        auto it =
            std::find_if(procs.begin(), procs.end(), [&](const Proc& p) { return p.pid == pid; });
        if (it == procs.end() || it->pid == sh.pid) break;
        pid = it->ppid;
      }
      return d;
    };
    std::vector<std::pair<int, int>> order; // (depth, pid)
    for (const Proc& p : procs) {
      if (std::find(sh.frozen.begin(), sh.frozen.end(), p.pid) != sh.frozen.end()) continue;
      if (p.state == 'T' || p.state == 't' || p.state == 'Z' || p.state == 'X') continue;
      order.emplace_back(depth(p.pid), p.pid);
    }
    if (order.empty()) break;
    std::sort(order.begin(), order.end());
    for (const auto& [d, pid] : order) {
      (void)d;
      if (::kill(pid, SIGSTOP) != 0) continue;
      AwaitStop(pid);
      sh.frozen.push_back(pid);
    }
  }
}

void ShellResume(Shell& sh) {
  if (sh.pid <= 0 || sh.exited) return;
  // children first, the shell last
  for (auto it = sh.frozen.rbegin(); it != sh.frozen.rend(); ++it) ::kill(*it, SIGCONT);
  if (sh.frozen.empty()) ::kill(sh.pid, SIGCONT);
  sh.frozen.clear();
  sh.frozenGroup = -1;
}

void ShellToDisplay(const Shell& sh) {
  uint8_t* v = VideoMemory();
  int rows = VideoRows();
  VTermScreen* scr = sh.vt ? vterm_obtain_screen(sh.vt) : nullptr;
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < kColumns; ++c) {
      uint8_t ch = ' ', at = 0x07;
      VTermScreenCell cell;
      if (scr && r < sh.rows && c < sh.cols && vterm_screen_get_cell(scr, VTermPos{r, c}, &cell)) {
        uint32_t u = cell.chars[0];
        // a wide glyph has no place in display memory: both its halves are
        // blanks there, and a pop-up that cuts it shows blanks; the repaint
        // brings it back whole
        if (cell.width == 2 || u == 0xFFFFFFFFu) {
          ch = ' ';
        } else if (u >= 0x20) {
          uint8_t b = Cp437FromUnicode(char32_t(u));
          ch = b >= 0x20 && b != 0x7F ? b : (u < 0x80 ? uint8_t(u) : uint8_t('?'));
        } else if (u == 0x7F) {
          ch = '?';
        }
        int fg = PcColor(scr, cell.fg), bg = PcColor(scr, cell.bg);
        if (fg < 0) fg = 7;
        if (bg < 0) bg = 0;
        if (cell.attrs.bold && fg < 8) fg |= 8;
        if (cell.attrs.reverse) std::swap(fg, bg);
        at = uint8_t((fg & 15) | (bg & 7) << 4 | (cell.attrs.blink ? 0x80 : 0));
      }
      v[(size_t(r) * kColumns + c) * 2] = ch;
      v[(size_t(r) * kColumns + c) * 2 + 1] = at;
    }
  VTermPos pos{0, 0};
  if (sh.vt) vterm_state_get_cursorpos(vterm_obtain_state(sh.vt), &pos);
  SetCursorPos(pos.col, pos.row);
  SetCursorShape(sh.cursorVisible ? (VideoMode() == 7 ? 0x0C0D : 0x0607) : 0x2020);
  detail::AssumeShown(); // the terminal shows this already
}

namespace {

// Absolute cursor position 0-based, in origin mode relative to the region.
void AppendCup(std::string& out, const OutputScan& s, int row, int col) {
  if (s.originMode && s.scrollTop > 0) row -= s.scrollTop - 1;
  out += "\x1b[";
  AppendNum(out, row + 1);
  out += ';';
  AppendNum(out, col + 1);
  out += 'H';
}

// The shell's pen: what the model keeps, and what the scan saw.
std::string PenSgr(const Shell& sh) {
  VTermState* st = vterm_obtain_state(sh.vt);
  const VTermScreen* scr = vterm_obtain_screen(sh.vt);
  const OutputScan& s = sh.scan;
  VTermValue val;
  std::string pen = "\x1b[0";
  auto on = [&](VTermAttr a) { return vterm_state_get_penattr(st, a, &val) && val.boolean; };
  if (on(VTERM_ATTR_BOLD)) pen += ";1";
  if (s.dim) pen += ";2";
  if (on(VTERM_ATTR_ITALIC)) pen += ";3";
  static const char* const kUnderline[] = {"", ";4", ";21", ";4:3", ";4:4", ";4:5"};
  pen += kUnderline[std::clamp(s.underlineStyle, 0, 5)];
  if (on(VTERM_ATTR_BLINK)) pen += ";5";
  if (on(VTERM_ATTR_REVERSE)) pen += ";7";
  if (s.conceal) pen += ";8";
  if (on(VTERM_ATTR_STRIKE)) pen += ";9";
  if (s.overline) pen += ";53";
  if (vterm_state_get_penattr(st, VTERM_ATTR_FOREGROUND, &val))
    AppendColor(pen, scr, val.color, true);
  if (vterm_state_get_penattr(st, VTERM_ATTR_BACKGROUND, &val))
    AppendColor(pen, scr, val.color, false);
  if (!s.underlineColor.empty()) pen += ";" + s.underlineColor;
  return pen + "m";
}

} // namespace

std::string ShellDrawModes(const Shell& sh) {
  (void)sh;
  return ShellModesOff(sh) + "\x1b[r\x1b[?6l\x1b[4l\x1b[?7h\x1b(B\x0f";
}

std::string ShellRepaint(const Shell& sh) {
  // drawn in the pop-up's modes, whatever the terminal was left in
  std::string out = "\x1b[?25l\x1b[r\x1b[?6l\x1b[4l\x1b[?7h\x1b(B\x0f";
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
    out += "\x1b[2K";
    int end = sh.cols;
    for (VTermScreenCell cell; end > 0; --end)
      if (!vterm_screen_get_cell(scr, VTermPos{r, end - 1}, &cell) || !Erased(cell)) break;
    for (int c = 0; c < end; ++c) {
      VTermScreenCell cell;
      if (!vterm_screen_get_cell(scr, VTermPos{r, c}, &cell)) continue;
      std::string sgr = CellSgr(scr, cell);
      if (sgr != lastSgr) out += sgr, lastSgr = sgr;
      if (cell.chars[0] == 0) out += ' ';
      for (int k = 0; k < VTERM_MAX_CHARS_PER_CELL && cell.chars[k]; ++k)
        AppendUtf8(out, cell.chars[k]);
      if (cell.width == 2) ++c;
    }
  }
  // Then the shell's modes: the region and origin mode (both home the
  // cursor), the cursor's place, a pending wrap (the last glyph written
  // again), insert mode, the character sets, the pen.
  const OutputScan& s = sh.scan;
  if (s.scrollTop > 0 || s.scrollBottom > 0) {
    out += "\x1b[";
    AppendNum(out, std::max(s.scrollTop, 1));
    if (s.scrollBottom > 0) out += ';', AppendNum(out, s.scrollBottom);
    out += 'r';
  }
  if (s.originMode) out += "\x1b[?6h";
  VTermState* st = vterm_obtain_state(sh.vt);
  VTermPos pos{0, 0};
  vterm_state_get_cursorpos(st, &pos);
  bool wrapped = false;
  VTermScreenCell cell;
  if (sh.pendingWrap && s.autowrap && vterm_screen_get_cell(scr, pos, &cell)) {
    AppendCup(out, s, pos.row, pos.col);
    out += CellSgr(scr, cell);
    if (cell.chars[0] == 0) out += ' ';
    for (int k = 0; k < VTERM_MAX_CHARS_PER_CELL && cell.chars[k]; ++k)
      AppendUtf8(out, cell.chars[k]);
    wrapped = true;
  }
  if (!wrapped) AppendCup(out, s, pos.row, pos.col);
  if (!s.autowrap) out += "\x1b[?7l";
  if (s.insertMode) out += "\x1b[4h";
  if (s.g0 != 'B') out += std::string("\x1b(") + s.g0;
  if (s.g1 != 'B') out += std::string("\x1b)") + s.g1;
  if (s.shiftOut) out += '\x0e';
  out += PenSgr(sh);
  if (sh.cursorShape == 0)
    out += "\x1b[0 q";
  else {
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

void ShellHangUp(Shell& sh) {
  if (sh.master >= 0) ::close(sh.master);
  sh.master = -1;
  if (sh.pid > 0 && !sh.exited) {
    ::kill(sh.pid, SIGHUP);
    if (sh.frozenGroup > 0) ::kill(-sh.frozenGroup, SIGHUP);
    ShellResume(sh);
  }
}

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
  bool raw = ::isatty(2) && ::tcgetattr(2, &t) == 0 && !(t.c_oflag & OPOST);
  std::string line = text + (raw ? "\r\n" : "\n");
  ssize_t w = ::write(2, line.data(), line.size());
  (void)w;
}

void ShellClose(Shell& sh) {
  if (sh.master >= 0) ::close(sh.master);
  sh.master = -1;
  if (sh.vt) vterm_free(sh.vt);
  sh.vt = nullptr;
}

} // namespace platform

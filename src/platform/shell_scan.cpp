// The scanner of the shell's output: the terminal state that the screen
// model does not keep (modes, scroll region, character sets, the pen).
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

#include "platform/shell_internal.h"

namespace platform {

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

namespace {

// A group of an SGR's parameters as SgrExtras needs it, pointing into them.
struct SgrGroup {
  long n = -1;    // -1: empty
  long sub0 = -1; // the first subparameter, when there is one
  bool sub = false;
  const char* text = nullptr; // the whole group, subparameters included
  size_t len = 0;
};

// Groups(params, 0) without a copy of each group: reused storage.
const std::vector<SgrGroup>& SgrGroups(const char* p, size_t n) {
  static std::vector<SgrGroup> out;
  out.assign(1, SgrGroup{-1, -1, false, p, 0});
  int subs = 0; // subparameters of the group so far
  for (size_t i = 0; i < n; ++i) {
    const char c = p[i];
    SgrGroup& g = out.back();
    if (c == ';') {
      out.push_back(SgrGroup{-1, -1, false, p + i + 1, 0});
      subs = 0;
      continue;
    }
    ++g.len;
    if (c == ':') {
      g.sub = true;
      ++subs;
    } else if (c >= '0' && c <= '9') {
      long* v = subs == 0 ? &g.n : subs == 1 ? &g.sub0 : nullptr;
      if (v) *v = std::min(100000L, (*v < 0 ? 0 : *v) * 10 + (c - '0'));
    }
  }
  return out;
}

} // namespace

// The pen attributes that the model drops, from the parameters of an SGR.
void SgrExtras(OutputScan& s, const char* params, size_t size) {
  const std::vector<SgrGroup>& gs = SgrGroups(params, size);
  for (size_t i = 0; i < gs.size(); ++i) {
    const SgrGroup& g = gs[i];
    if (g.n >= 10 && g.n <= 19) s.modelFont = int(g.n - 10); // the model's fonts
    switch (g.n) {
    case -1:
    case 0:
      s.modelFont = 0;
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
      s.underlineStyle = !g.sub ? 1 : int(std::clamp(g.sub0, 0L, 5L));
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
      if (!g.sub && i + 1 < gs.size()) {
        const size_t more = gs[i + 1].n == 5 ? 2 : gs[i + 1].n == 2 ? 4 : 0;
        for (size_t k = 1; k <= more && i + 1 < gs.size(); ++k) ++i;
      }
      if (g.n == 58) s.underlineColor.assign(g.text, size_t(gs[i].text + gs[i].len - g.text));
      break;
    }
    default:
      break;
    }
  }
  s.fontDue = s.modelFont != ModelFont(s);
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
  s.fontDue = s.modelFont != 0; // the model's own soft reset keeps its font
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
    SgrExtras(s, p.data(), p.size());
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

// Text alone (printable, CR, LF, tab, UTF-8) leaves the scanner in ground
// with what its last ASCII byte says, whatever came before it: only the
// bytes after that one need the scanner.
void ScanPlain(OutputScan& s, const char* p, size_t from, size_t to) {
  size_t q = to;
  while (q > from && static_cast<unsigned char>(p[q - 1]) >= 0x80) --q;
  if (q > from) {
    const unsigned char c = static_cast<unsigned char>(p[q - 1]);
    s.utf8Left = 0;
    s.glyphLast = c >= 0x20 && c != 0x7F;
    if (s.glyphLast) s.glyphAt = long(q - 1);
  }
  ScanBytes(s, p, q, to);
}

// A whole SGR, ESC [ ... m, from `from` to `to` (the scanner in ground).
void ScanSgr(OutputScan& s, const char* p, size_t from, size_t to) {
  s.utf8Left = 0;
  SgrExtras(s, p + from + 2, to - from - 3);
}

} // namespace platform

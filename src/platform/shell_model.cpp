// The shell's screen model: libvterm fed with the shell's output, shown in
// display memory and repainted onto the terminal after a pop-up.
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

} // namespace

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

namespace {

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
  // dim, concealed and overline, carried as the cell's font
  if (c.attrs.font & 1) s += ";2";
  if (c.attrs.font & 2) s += ";8";
  if (c.attrs.font & 4) s += ";53";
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

} // namespace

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

// The pen's dim, concealed and overline into the model as its font (SGR
// 10 to 17, from ModelFont), after the SGR that changed them.
void WriteFont(Shell& sh, int font) {
  const char sgr[] = {'\x1b', '[', '1', char('0' + font), 'm'};
  Write(sh, sgr, sizeof sgr);
}

// The font the model's pen needs after an SGR the scanner just took.
int TakeFontDue(OutputScan& s) {
  s.fontDue = false;
  return s.modelFont = ModelFont(s);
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

} // namespace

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
      if (s.fontDue) {
        FeedTail(sh, p, fedTo, i + 1);
        WriteFont(sh, TakeFontDue(s));
        fedTo = i + 1;
      }
      ++i;
      continue;
    }
    // plain text with colours: the colours of skipped lines still go in
    size_t j = i, lines = 0;
    // each SGR, and the font it leaves the model's pen needing (-1: as it is)
    struct Sgr {
      size_t from, to;
      int font;
    };
    static std::vector<Sgr> sgrs;
    sgrs.clear();
    while (j < n) {
      if (PlainAt(p, j, n)) {
        if (p[j] == '\n') ++lines;
        ++j;
        continue;
      }
      const size_t k = SgrEnd(p, j, n);
      if (k == 0) break;
      sgrs.push_back({j, k, -1});
      j = k;
    }
    size_t at = i;
    for (Sgr& g : sgrs) {
      ScanPlain(s, p, at, g.from);
      ScanSgr(s, p, g.from, g.to);
      if (s.fontDue) g.font = TakeFontDue(s);
      at = g.to;
    }
    ScanPlain(s, p, at, j);
    if (skip && lines > keep && s.scrollTop == 0 && s.scrollBottom == 0) {
      size_t left = lines - keep, k = i, cut = 0;
      for (; left > 0; ++k)
        if (p[k] == '\n') {
          --left;
          if (k > i && p[k - 1] == '\r') cut = k + 1;
        }
      if (cut > 0) {
        Write(sh, p + fedTo, i - fedTo);
        for (const Sgr& g : sgrs)
          if (g.to <= cut) {
            Write(sh, p + g.from, g.to - g.from);
            if (g.font >= 0) WriteFont(sh, g.font);
          }
        // The lines skipped end with that CR LF: the column after them is
        // 0, wherever the model's cursor stood. The row does not matter,
        // since the lines kept scroll the whole screen; the column does,
        // as lines that end with LF alone start where the last one ended.
        Write(sh, "\r", 1);
        fedTo = cut;
      }
    }
    for (const Sgr& g : sgrs)
      if (g.font >= 0 && g.to > fedTo) {
        FeedTail(sh, p, fedTo, g.to);
        WriteFont(sh, g.font);
        fedTo = g.to;
      }
    i = j;
  }
  FeedTail(sh, p, fedTo, n);
}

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

void ShellToDisplay(const Shell& sh) {
  uint8_t* v = VideoMemory();
  int rows = VideoRows(), cols = VideoColumns();
  VTermScreen* scr = sh.vt ? vterm_obtain_screen(sh.vt) : nullptr;
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) {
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
      v[(size_t(r) * cols + c) * 2] = ch;
      v[(size_t(r) * cols + c) * 2 + 1] = at;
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

std::string ShellRepaintBeside(const Shell& sh, int fromCol) {
  std::string out = "\x1b[?25l";
  if (!sh.vt || fromCol >= sh.cols) return out;
  VTermScreen* scr = vterm_obtain_screen(sh.vt);
  std::string lastSgr;
  for (int r = 0; r < sh.rows; ++r) {
    out += "\x1b[";
    AppendNum(out, r + 1);
    out += ';';
    AppendNum(out, fromCol + 1);
    out += "H\x1b[0m\x1b[K";
    lastSgr = "\x1b[0m";
    int end = sh.cols;
    for (VTermScreenCell cell; end > fromCol; --end)
      if (!vterm_screen_get_cell(scr, VTermPos{r, end - 1}, &cell) || !Erased(cell)) break;
    for (int c = fromCol; c < end; ++c) {
      VTermScreenCell cell;
      if (!vterm_screen_get_cell(scr, VTermPos{r, c}, &cell)) continue;
      std::string sgr = CellSgr(scr, cell);
      if (sgr != lastSgr) out += sgr, lastSgr = sgr;
      // the right half of a glyph cut at the edge shows as a blank
      if (cell.chars[0] == 0 || cell.chars[0] == 0xFFFFFFFFu) out += ' ';
      for (int k = 0; k < VTERM_MAX_CHARS_PER_CELL && cell.chars[k] && cell.chars[0] != 0xFFFFFFFFu;
           ++k)
        AppendUtf8(out, cell.chars[k]);
      if (cell.width == 2) ++c;
    }
  }
  return out + "\x1b[0m";
}

void ShellRepaintTerminal(const Shell& sh) {
  detail::StopRendering();
  TerminalWrite(ShellRepaint(sh));
}

bool ShellEnded(Shell& sh) {
  if (sh.exited) return true;
  if (sh.pid <= 0) return false;
  detail::ReapAdopted(sh);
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
    out += render::RowAsText(v + size_t(r) * VideoColumns() * 2, TerminalHasColor(), true,
                             VideoColumns());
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

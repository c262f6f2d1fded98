// Terminal bytes (xterm family, with the rxvt, linux-console and screen/tmux
// variants) to BIOS key events carrying the PC scan code and shift mask.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "platform/keyboard.h"

namespace platform {

namespace {

constexpr uint8_t ESC = 0x1B;

enum class Named { None, Up, Down, Left, Right, Home, End, PgUp, PgDn, Ins, Del, Begin, F1 };
// F1..F12 are Named::F1 + 0..11

struct NavCodes {
  uint8_t plain, ctrl, alt;
};
NavCodes Nav(Named k) {
  switch (k) {
  case Named::Up:
    return {72, 141, 152};
  case Named::Down:
    return {80, 145, 160};
  case Named::Left:
    return {75, 115, 155};
  case Named::Right:
    return {77, 116, 157};
  case Named::Home:
    return {71, 119, 151};
  case Named::End:
    return {79, 117, 159};
  case Named::PgUp:
    return {73, 132, 153};
  case Named::PgDn:
    return {81, 118, 161};
  case Named::Ins:
    return {82, 146, 162};
  case Named::Del:
    return {83, 147, 163};
  case Named::Begin:
    return {76, 143, 76};
  default:
    return {0, 0, 0};
  }
}

// mask from an xterm modifier parameter (1 + shift 1 + alt 2 + ctrl 4 + meta 8)
uint8_t MaskFromParam(long m) {
  if (m < 2 || m > 16) return 0;
  long b = m - 1;
  uint8_t mask = 0;
  if (b & 1) mask |= kShift;
  if (b & (2 | 8)) mask |= kAlt;
  if (b & 4) mask |= kCtrl;
  return mask;
}

KeyEvent Extended(Named k, int fn, uint8_t mask) {
  KeyEvent ev;
  ev.shift = mask;
  if (fn > 0) { // function key 1..12
    static const uint8_t f11[4] = {133, 135, 137, 139}, f12[4] = {134, 136, 138, 140};
    int set = (mask & kAlt) ? 3 : (mask & kCtrl) ? 2 : (mask & kShift) ? 1 : 0;
    if (fn <= 10)
      ev.scan = uint8_t((set == 0 ? 58 : set == 1 ? 83 : set == 2 ? 93 : 103) + fn);
    else
      ev.scan = fn == 11 ? f11[set] : f12[set];
    ev.hw = uint8_t(fn <= 10 ? 58 + fn : fn == 11 ? 87 : 88);
    return ev;
  }
  NavCodes c = Nav(k);
  ev.scan = (mask & kAlt) ? c.alt : (mask & kCtrl) ? c.ctrl : c.plain;
  ev.hw = c.plain;
  return ev;
}

// Scan codes of the US layout for ASCII 0x20..0x7E; bit 7 = needs Shift.
constexpr uint8_t S = 0x80;
constexpr uint8_t kAsciiScan[95] = {
    57,     2 | S,  40 | S, 4 | S,  5 | S,  6 | S,  8 | S,  40,     10 | S, 11 | S, 9 | S,  13 | S,
    51,     12,     52,     53,     11,     2,      3,      4,      5,      6,      7,      8,
    9,      10,     39 | S, 39,     51 | S, 13,     52 | S, 53 | S, 3 | S,  30 | S, 48 | S, 46 | S,
    32 | S, 18 | S, 33 | S, 34 | S, 35 | S, 23 | S, 36 | S, 37 | S, 38 | S, 50 | S, 49 | S, 24 | S,
    25 | S, 16 | S, 19 | S, 31 | S, 20 | S, 22 | S, 47 | S, 17 | S, 45 | S, 21 | S, 44 | S, 26,
    43,     27,     7 | S,  12 | S, 41,     30,     48,     46,     32,     18,     33,     34,
    35,     23,     36,     37,     38,     50,     49,     24,     25,     16,     19,     31,
    20,     22,     47,     17,     45,     21,     44,     26 | S, 43 | S, 27 | S, 41 | S};

// ESC P (DCS), ESC ] (OSC), ESC X (SOS), ESC ^ (PM), ESC _ (APC).
bool IsStringIntroducer(uint8_t b) {
  return b == 'P' || b == ']' || b == 'X' || b == '^' || b == '_';
}

uint8_t LetterScan(uint8_t letter) { return kAsciiScan[(letter | 0x20) - 0x20] & 0x7F; }

// A byte as typed, without Alt.
KeyEvent PlainByte(uint8_t b) {
  KeyEvent ev;
  switch (b) {
  case 8:
  case 0x7F:
    ev = {8, 14, 0, 14};
    return ev;
  case 9:
    ev = {9, 15, 0, 15};
    return ev;
  case 10:
    ev = {10, 28, kCtrl, 28};
    return ev;
  case 13:
    ev = {13, 28, 0, 28};
    return ev;
  case ESC:
    ev = {27, 1, 0, 1};
    return ev;
  case 0:
    ev = {0, 3, kCtrl, 3};
    return ev;
  case 28:
    ev = {28, 43, kCtrl, 43};
    return ev;
  case 29:
    ev = {29, 27, kCtrl, 27};
    return ev;
  case 30:
    ev = {30, 7, kCtrl | kShift, 7};
    return ev;
  case 31:
    ev = {31, 12, kCtrl | kShift, 12};
    return ev;
  default:
    break;
  }
  if (b < 0x20) { // Ctrl-letter
    uint8_t sc = LetterScan(uint8_t('a' + b - 1));
    ev = {b, sc, kCtrl, sc};
    return ev;
  }
  if (b < 0x7F) {
    uint8_t e = kAsciiScan[b - 0x20];
    ev = {b, uint8_t(e & 0x7F), uint8_t((e & S) ? kShift : 0), uint8_t(e & 0x7F)};
    return ev;
  }
  ev = {b, 0, 0, 0};
  return ev;
}

// Alt with a byte: letters and most keys become (0, scan).
KeyEvent AltByte(uint8_t b) {
  KeyEvent ev = PlainByte(b);
  ev.shift |= kAlt;
  if (b >= '1' && b <= '9')
    ev.scan = uint8_t(120 + b - '1');
  else if (b == '0')
    ev.scan = 129;
  else if (b == '-')
    ev.scan = 130;
  else if (b == '=')
    ev.scan = 131;
  if (b == ' ' || b >= 0x80) return ev; // Alt-Space keeps its character
  ev.ch = 0;
  return ev;
}

// A character with an xterm modifier mask (CSI u, modifyOtherKeys).
bool CharWithMask(long cp, uint8_t mask, KeyEvent& ev) {
  if (cp <= 0 || cp > 0x10FFFF) return false;
  uint8_t b;
  if (cp < 0x80)
    b = uint8_t(cp);
  else {
    b = Cp437FromUnicode(char32_t(cp));
    if (b < 0x80) return false;
  }
  bool letter = (b | 0x20) >= 'a' && (b | 0x20) <= 'z';
  if (b == 9 && (mask & kShift) && !(mask & (kAlt | kCtrl))) {
    ev = {0, 15, kShift, 15};
    return true;
  }
  if ((mask & kCtrl) && letter) b = uint8_t(b & 0x1F);
  if ((mask & kShift) && letter && b >= 0x20) b = uint8_t(b & ~0x20);
  ev = (mask & kAlt) ? AltByte(b) : PlainByte(b);
  ev.shift |= mask;
  return true;
}

enum class Status {
  Incomplete,
  Done,
  Drop,
  String,     // the introducer of a control string; its content follows
  PasteStart, // ESC [200~
  PasteEnd,   // ESC [201~
};
struct Parsed {
  Status status = Status::Incomplete;
  size_t used = 0;
  bool has = false;
  KeyEvent ev;
  char32_t refused = 0; // a character dropped because code page 437 lacks it
};

Parsed Emit(size_t used, const KeyEvent& ev) {
  Parsed p;
  p.status = Status::Done;
  p.used = used;
  p.has = true;
  p.ev = ev;
  return p;
}
Parsed Drop(size_t used, Status status = Status::Drop) {
  Parsed p;
  p.status = status;
  p.used = used;
  return p;
}

std::vector<long> Params(const std::string& s, size_t from, size_t to) {
  std::vector<long> v;
  long cur = -1;
  bool sub = false;
  for (size_t i = from; i < to; ++i) {
    char c = s[i];
    if (c >= '0' && c <= '9') {
      if (!sub) cur = (cur < 0 ? 0 : cur) * 10 + (c - '0');
      if (cur > 100000) cur = 100000;
    } else if (c == ';') {
      v.push_back(cur);
      cur = -1;
      sub = false;
    } else if (c == ':') {
      sub = true; // sub-parameters are not used
    }
  }
  v.push_back(cur);
  return v;
}

long P(const std::vector<long>& v, size_t i, long dflt) {
  return i < v.size() && v[i] >= 0 ? v[i] : dflt;
}

Named Letter(char f) {
  switch (f) {
  case 'A':
    return Named::Up;
  case 'B':
    return Named::Down;
  case 'C':
    return Named::Right;
  case 'D':
    return Named::Left;
  case 'H':
    return Named::Home;
  case 'F':
    return Named::End;
  case 'E':
    return Named::Begin;
  default:
    return Named::None;
  }
}

// The key of "CSI n ~".
bool TildeKey(long n, Named& k, int& fn, uint8_t& extraMask) {
  fn = 0;
  extraMask = 0;
  switch (n) {
  case 1:
  case 7:
    k = Named::Home;
    return true;
  case 2:
    k = Named::Ins;
    return true;
  case 3:
    k = Named::Del;
    return true;
  case 4:
  case 8:
    k = Named::End;
    return true;
  case 5:
    k = Named::PgUp;
    return true;
  case 6:
    k = Named::PgDn;
    return true;
  default:
    break;
  }
  static const struct {
    long code;
    int fn;
    uint8_t mask;
  } fkeys[] = {{11, 1, 0},      {12, 2, 0},      {13, 3, 0},      {14, 4, 0},
               {15, 5, 0},      {17, 6, 0},      {18, 7, 0},      {19, 8, 0},
               {20, 9, 0},      {21, 10, 0},     {23, 11, 0},     {24, 12, 0},
               {25, 3, kShift}, {26, 4, kShift}, {28, 5, kShift}, {29, 6, kShift},
               {31, 7, kShift}, {32, 8, kShift}, {33, 9, kShift}, {34, 10, kShift}};
  for (const auto& f : fkeys)
    if (f.code == n) {
      k = Named::F1;
      fn = f.fn;
      extraMask = f.mask;
      return true;
    }
  return false;
}

// s[from] is the byte after "ESC [".
Parsed ParseCsi(const std::string& s, size_t from, uint8_t alt) {
  size_t i = from;
  if (i >= s.size()) return Parsed{};
  // linux console: ESC [ [ A..E are F1..F5
  if (s[i] == '[') {
    if (i + 1 >= s.size()) return Parsed{};
    char c = s[i + 1];
    if (c >= 'A' && c <= 'E') return Emit(i + 2, Extended(Named::F1, c - 'A' + 1, alt));
    return Drop(i + 2);
  }
  // parameter bytes 0x30-0x3F and intermediate bytes 0x20-0x2F up to the
  // final byte 0x40-0x7E; controls inside are taken out before (DecodeFeed)
  bool number = true; // only digits so far
  for (; i < s.size(); ++i) {
    unsigned char c = s[i];
    // rxvt's shift marker after a single number ends its key ("ESC [3$");
    // elsewhere '$' is an intermediate byte, as in "CSI 2;1 $ y"
    if (c == '$' && number && i > from) break;
    if (c >= 0x40 && c <= 0x7E) break;
    if (c < 0x20 || c > 0x7E) return Drop(i);
    number = number && c >= '0' && c <= '9';
  }
  if (i >= s.size()) return Parsed{};
  char fin = s[i];
  size_t used = i + 1;
  unsigned char first = s[from];
  if (first == '<' || first == '=' || first == '>' || first == '?') return Drop(used);
  for (size_t k = from; k < i; ++k)
    if (!(s[k] >= '0' && s[k] <= '9') && s[k] != ';' && s[k] != ':') return Drop(used);
  if (fin == '~' && !alt && i - from == 3 && s.compare(from, 3, "200") == 0)
    return Drop(used, Status::PasteStart);
  if (fin == '~' && !alt && i - from == 3 && s.compare(from, 3, "201") == 0)
    return Drop(used, Status::PasteEnd);
  std::vector<long> p = Params(s, from, i);
  if (p.size() > 3) return Drop(used); // no key has more
  Named k = Letter(fin);
  if (k != Named::None) return Emit(used, Extended(k, 0, MaskFromParam(P(p, 1, 1)) | alt));
  switch (fin) {
  case 'P':
  case 'Q':
  case 'R':
  case 'S':
    return Emit(used, Extended(Named::F1, fin - 'P' + 1, MaskFromParam(P(p, 1, 1)) | alt));
  case 'Z': {
    KeyEvent ev{0, 15, uint8_t(kShift | alt | MaskFromParam(P(p, 1, 1))), 15};
    return Emit(used, ev);
  }
  case 'a':
  case 'b':
  case 'c':
  case 'd': { // rxvt: shifted arrows
    static const Named arrows[4] = {Named::Up, Named::Down, Named::Right, Named::Left};
    return Emit(used, Extended(arrows[fin - 'a'], 0, uint8_t(kShift | alt)));
  }
  case '~':
  case '^':
  case '$':
  case '@': {
    long n = P(p, 0, -1);
    if (fin == '~' && n == 27) { // xterm modifyOtherKeys: 27;mod;code~
      KeyEvent ev;
      if (!CharWithMask(P(p, 2, -1), MaskFromParam(P(p, 1, 1)) | alt, ev)) return Drop(used);
      return Emit(used, ev);
    }
    Named key;
    int fn;
    uint8_t extra;
    if (!TildeKey(n, key, fn, extra)) return Drop(used);
    uint8_t mask = extra | alt | MaskFromParam(P(p, 1, 1));
    if (fin == '^') mask |= kCtrl;
    if (fin == '$') mask |= kShift;
    if (fin == '@') mask |= kCtrl | kShift;
    return Emit(used, Extended(key, fn, mask));
  }
  case 'u': { // CSI code;mod u
    KeyEvent ev;
    if (!CharWithMask(P(p, 0, -1), MaskFromParam(P(p, 1, 1)) | alt, ev)) return Drop(used);
    return Emit(used, ev);
  }
  default:
    return Drop(used);
  }
}

// s[from] is the byte after "ESC O".
Parsed ParseSs3(const std::string& s, size_t from, uint8_t alt) {
  size_t i = from;
  for (; i < s.size(); ++i) {
    unsigned char c = s[i];
    if (c >= 0x40 && c <= 0x7E) break;
    if (c < 0x20 || c > 0x7E) return Drop(i);
  }
  if (i >= s.size()) return Parsed{};
  char fin = s[i];
  size_t used = i + 1;
  for (size_t k = from; k < i; ++k)
    if (!(s[k] >= '0' && s[k] <= '9') && s[k] != ';') return Drop(used);
  std::vector<long> p = Params(s, from, i);
  if (p.size() > 2) return Drop(used);
  // "ESC O 5 P" and "ESC O 1;5 P" both carry the modifier last
  uint8_t mask = uint8_t(alt | MaskFromParam(p.empty() ? 1 : P(p, p.size() - 1, 1)));
  Named k = Letter(fin);
  if (k != Named::None) return Emit(used, Extended(k, 0, mask));
  if (fin >= 'P' && fin <= 'S') return Emit(used, Extended(Named::F1, fin - 'P' + 1, mask));
  if (fin >= 'a' && fin <= 'd') { // rxvt: Ctrl-arrows
    static const Named arrows[4] = {Named::Up, Named::Down, Named::Right, Named::Left};
    return Emit(used, Extended(arrows[fin - 'a'], 0, uint8_t(kCtrl | alt)));
  }
  // application keypad
  static const char pad[] = "jklmnopqrstuvwxyX";
  static const char padChar[] = "*+,-./0123456789=";
  if (fin == 'M') {
    KeyEvent ev = PlainByte(13);
    ev.shift |= mask;
    return Emit(used, ev);
  }
  for (int n = 0; pad[n]; ++n)
    if (pad[n] == fin) {
      KeyEvent ev = alt ? AltByte(uint8_t(padChar[n])) : PlainByte(uint8_t(padChar[n]));
      return Emit(used, ev);
    }
  return Drop(used);
}

// One UTF-8 character starting at s[at]; cp < 0 when invalid.
Parsed ParseUtf8(const std::string& s, size_t at, uint8_t alt) {
  unsigned char b = s[at];
  int len;
  char32_t cp;
  if (b >= 0xC2 && b <= 0xDF)
    len = 2, cp = b & 0x1F;
  else if (b >= 0xE0 && b <= 0xEF)
    len = 3, cp = b & 0x0F;
  else if (b >= 0xF0 && b <= 0xF4)
    len = 4, cp = b & 0x07;
  else
    return Drop(at + 1); // stray continuation or invalid lead
  for (int k = 1; k < len; ++k) {
    if (at + k >= s.size()) return Parsed{};
    unsigned char c = s[at + k];
    if ((c & 0xC0) != 0x80) return Drop(at + k); // the next byte starts afresh
    cp = cp << 6 | (c & 0x3F);
  }
  // overlong forms and surrogates are invalid
  if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
      (cp >= 0xD800 && cp <= 0xDFFF))
    return Drop(at + len);
  uint8_t ch = Cp437FromUnicode(cp);
  // CP437 lacks it, or it is a C1 control or a control picture: refused;
  // a character that was typed (not a C1 control) is remembered
  if (ch < 0x80) {
    Parsed p = Drop(at + len);
    if (cp >= 0xA0) p.refused = cp;
    return p;
  }
  KeyEvent ev{ch, 0, alt, 0};
  return Emit(at + len, ev);
}

Parsed ParseOne(const std::string& s) {
  unsigned char b0 = s[0];
  if (b0 != ESC) {
    if (b0 < 0x80) return Emit(1, PlainByte(b0));
    return ParseUtf8(s, 0, 0);
  }
  if (s.size() < 2) return Parsed{};
  unsigned char b1 = s[1];
  if (b1 == '[') return ParseCsi(s, 2, 0);
  if (b1 == 'O') return ParseSs3(s, 2, 0);
  if (IsStringIntroducer(b1)) {
    // alone, it is the Alt key of its byte (DecodeTimeout); with more
    // bytes at once, a string up to ST or BEL
    if (s.size() < 3) return Parsed{};
    return Drop(2, Status::String);
  }
  if (b1 == ESC) {
    if (s.size() < 3) return Parsed{};
    if (s[2] == '[') return ParseCsi(s, 3, kAlt);
    if (s[2] == 'O') return ParseSs3(s, 3, kAlt);
    return Emit(2, KeyEvent{0, 1, kAlt, 1}); // Alt-Esc
  }
  if (b1 >= 0x80) return ParseUtf8(s, 1, kAlt);
  return Emit(2, AltByte(b1));
}

constexpr size_t kDroppedLimit = 4096;
// Longer than any key: the rest of such a sequence is dropped as it comes.
constexpr size_t kMaxKept = 64;
constexpr uint8_t kSkipString = 1, kSkipSequence = 2;
constexpr uint8_t BEL = 0x07, CAN = 0x18, SUB = 0x1A;

struct Sink {
  uint64_t nowMs;
  void (*emit)(const KeyEvent&, void*);
  void* ctx;
};

void Dropped(KeyDecoder& d, const char* p, size_t n) {
  size_t room = kDroppedLimit - std::min(kDroppedLimit, d.droppedBytes.size());
  d.droppedBytes.append(p, std::min(n, room));
}
void Dropped(KeyDecoder& d, char b) { Dropped(d, &b, 1); }

void Give(KeyDecoder& d, const Sink& k, KeyEvent ev, const std::string& bytes) {
  ev.pasted = d.pasting;
  d.lastBytes = bytes;
  if (k.emit) k.emit(ev, k.ctx);
}

// The pending bytes are a CSI or SS3 past its introducer.
bool InControlSequence(const std::string& s) {
  if (s.size() >= 2 && s[0] == ESC && (s[1] == '[' || s[1] == 'O')) return true;
  return s.size() >= 3 && s[0] == ESC && s[1] == ESC && (s[2] == '[' || s[2] == 'O');
}

void FeedByte(KeyDecoder& d, const Sink& k, uint8_t b);

// Bytes taken back out of pending, fed again in the state just entered.
void Refeed(KeyDecoder& d, const Sink& k, std::string bytes) {
  for (unsigned char c : bytes) FeedByte(d, k, c);
}

// A pasted byte without ESC: a character; CR, LF and a CR LF pair are Enter.
// The bytes stay as they came, for a pass-through.
void GivePasted(KeyDecoder& d, const Sink& k, uint8_t b) {
  bool afterCr = d.pastedCr;
  d.pastedCr = b == 13;
  if (b == 10 && afterCr) return Dropped(d, char(b));
  Give(d, k, PlainByte(b == 10 ? 13 : b), std::string(1, char(b)));
}

// Inside a paste only the end marker is a sequence; ESC is otherwise a
// character and what follows it characters too.
void ProcessPasted(KeyDecoder& d, const Sink& k) {
  static const std::string kEnd = "\x1b[201~";
  while (!d.pending.empty() && d.pasting) {
    unsigned char b0 = d.pending[0];
    if (b0 == ESC) {
      if (d.pending.size() >= kEnd.size() && d.pending.compare(0, kEnd.size(), kEnd) == 0) {
        d.pasting = d.pastedCr = false;
        Dropped(d, kEnd.data(), kEnd.size()); // no event; a pass-through takes it
        std::string rest = d.pending.substr(kEnd.size());
        d.pending.clear();
        Refeed(d, k, rest);
        return;
      }
      if (kEnd.compare(0, d.pending.size(), d.pending) == 0) return; // maybe the marker
      std::string rest = d.pending.substr(1);
      d.pending.clear();
      d.pastedCr = false;
      Give(d, k, PlainByte(ESC), "\x1b");
      Refeed(d, k, rest);
      return;
    }
    if (b0 < 0x80) {
      d.pending.erase(0, 1);
      GivePasted(d, k, b0);
      continue;
    }
    Parsed p = ParseUtf8(d.pending, 0, 0);
    if (p.status == Status::Incomplete) return;
    d.pastedCr = false;
    if (p.has)
      Give(d, k, p.ev, d.pending.substr(0, p.used));
    else
      Dropped(d, d.pending.data(), p.used);
    if (p.refused) d.refused = p.refused;
    d.pending.erase(0, p.used);
  }
}

void Process(KeyDecoder& d, const Sink& k) {
  while (!d.pending.empty() && d.skipping == 0) {
    if (d.pasting) return ProcessPasted(d, k);
    Parsed p = ParseOne(d.pending);
    if (p.status == Status::Incomplete) {
      if (d.pending.size() >= kMaxKept) { // a CSI or SS3 longer than any key
        Dropped(d, d.pending.data(), d.pending.size());
        d.pending.clear();
        d.skipping = kSkipSequence;
      }
      return;
    }
    if (p.used == 0) p.used = 1;
    if (p.has) {
      Give(d, k, p.ev, d.pending.substr(0, p.used));
    } else {
      Dropped(d, d.pending.data(), p.used);
    }
    if (p.refused) d.refused = p.refused;
    std::string rest = d.pending.substr(p.used);
    d.pending.clear();
    d.pendingSinceMs = k.nowMs;
    if (p.status == Status::String) d.skipping = kSkipString;
    if (p.status == Status::PasteStart) d.pasting = true, d.pastedCr = false;
    Refeed(d, k, rest);
    return;
  }
}

void FeedByte(KeyDecoder& d, const Sink& k, uint8_t b) {
  if (d.skipping == kSkipString) {
    if (d.pending == "\x1b") { // ESC inside a string: ST, or the string ends
      d.pending.clear();
      d.skipping = 0;
      if (b == '\\') {
        Dropped(d, "\x1b\\", 2);
        return;
      }
      FeedByte(d, k, ESC);
      FeedByte(d, k, b);
      return;
    }
    if (b == ESC) {
      d.pending.assign(1, char(ESC));
      d.pendingSinceMs = k.nowMs;
      return;
    }
    Dropped(d, char(b));
    if (b == BEL || b == CAN || b == SUB) d.skipping = 0;
    return;
  }
  if (d.skipping == kSkipSequence) {
    if (b >= 0x20 && b <= 0x7E) {
      Dropped(d, char(b));
      if (b >= 0x40) d.skipping = 0; // the final byte
      return;
    }
    if (b != ESC && b < 0x80 && b != CAN && b != SUB) {
      if (b != 0x7F) Give(d, k, PlainByte(b), std::string(1, char(b)));
      return;
    }
    d.skipping = 0; // ended by CAN or SUB, or cut by ESC or a non-ASCII byte
    if (b == CAN || b == SUB) return;
  }
  if (!d.pasting && InControlSequence(d.pending)) {
    // a control inside a sequence acts on its own and the sequence goes on
    if (b < 0x20 && b != ESC && b != CAN && b != SUB) {
      Give(d, k, PlainByte(b), std::string(1, char(b)));
      return;
    }
    if (b == 0x7F) return;
    if (b == ESC || b >= 0x80 || b == CAN || b == SUB) {
      Dropped(d, d.pending.data(), d.pending.size());
      d.pending.clear();
      if (b == CAN || b == SUB) return;
    }
  }
  if (d.pending.empty()) d.pendingSinceMs = k.nowMs;
  d.pending.push_back(char(b));
  Process(d, k);
}

} // namespace

KeyEvent KeyEventFromChar(uint8_t ch) { return PlainByte(ch); }

void DecodeTimeout(KeyDecoder& d, uint64_t nowMs, void (*emit)(const KeyEvent&, void*), void* ctx) {
  if (d.pending.empty() || nowMs - d.pendingSinceMs < kEscDelayMs) return;
  Sink k{nowMs, emit, ctx};
  std::string s;
  s.swap(d.pending);
  if (d.skipping == kSkipString) {
    // ESC that ended a string, alone: Esc
    d.skipping = 0;
    Give(d, k, PlainByte(ESC), s);
    return;
  }
  if (d.pasting && s[0] == ESC) {
    // a beginning of the end marker that never came: characters
    Give(d, k, PlainByte(ESC), "\x1b");
    Refeed(d, k, s.substr(1));
    return;
  }
  if (s == "\x1b") {
    Give(d, k, KeyEvent{27, 1, 0, 1}, s);
    return;
  }
  if (s == "\x1b\x1b") {
    Give(d, k, KeyEvent{0, 1, kAlt, 1}, s);
    return;
  }
  // ESC and the first byte of a sequence, nothing after: Alt with that byte
  if (s.size() == 2 && s[0] == ESC &&
      (s[1] == '[' || s[1] == 'O' || IsStringIntroducer(uint8_t(s[1])))) {
    Give(d, k, AltByte(uint8_t(s[1])), s);
    return;
  }
  // a cut-off sequence or character
  Dropped(d, s.data(), s.size());
}

void DecodeFeed(KeyDecoder& d, const char* bytes, size_t n, uint64_t nowMs,
                void (*emit)(const KeyEvent&, void*), void* ctx) {
  DecodeTimeout(d, nowMs, emit, ctx);
  Sink k{nowMs, emit, ctx};
  for (size_t i = 0; i < n; ++i) FeedByte(d, k, uint8_t(bytes[i]));
}

} // namespace platform

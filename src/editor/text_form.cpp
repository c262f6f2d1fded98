// How a text file keeps its characters and line ends. The line table holds
// code page 437; a file that is valid UTF-8 is read and written back as
// UTF-8, any other file byte for byte. File names live in the form the file
// system uses (UTF-8) and are shown and typed in code page 437.
#include "editor/internal.h"
#include "platform/keyboard.h"
#include "platform/process.h"
#include "screen/strings.h"

namespace editor::detail {

namespace {

// One UTF-8 character at data[i]; false when the bytes are not UTF-8.
bool NextChar(const std::string& data, size_t& i, char32_t& u) {
  uint8_t b = uint8_t(data[i]);
  if (b < 0x80) {
    u = b;
    ++i;
    return true;
  }
  int more = b >= 0xF0 && b <= 0xF4  ? 3
             : b >= 0xE0 && b < 0xF0 ? 2
             : b >= 0xC2 && b < 0xE0 ? 1
                                     : -1;
  if (more < 0 || i + size_t(more) >= data.size()) return false;
  char32_t v = b & (0x3F >> more);
  for (int k = 1; k <= more; ++k) {
    uint8_t c = uint8_t(data[i + k]);
    if ((c & 0xC0) != 0x80) return false;
    v = v << 6 | (c & 0x3F);
  }
  // overlong forms, surrogates and code points past U+10FFFF are not UTF-8
  static const char32_t kMin[4] = {0, 0x80, 0x800, 0x10000};
  if (v < kMin[more] || (v >= 0xD800 && v <= 0xDFFF) || v > 0x10FFFF) return false;
  u = v;
  i += size_t(more) + 1;
  return true;
}

// The code-page-437 byte that writes back as exactly this character, or 0.
// ASCII stands for itself; the pictures of the control codes and the
// look-alikes the keyboard accepts would come back as other characters.
uint8_t ByteFor(char32_t u) {
  if (u < 0x80) return uint8_t(u);
  uint8_t b = platform::Cp437FromUnicode(u);
  return b >= 0x80 && platform::UnicodeFromCp437(b) == u ? b : 0;
}

// The character a byte of a single-byte charset stands for (0: none).
char32_t FromCharset(uint8_t b, Charset cs) {
  static const char32_t k1252[32] = {
      0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
  if (b < 0x80 || cs == Charset::Latin1) return b;
  if (b < 0xA0) return k1252[b - 0x80];
  return b;
}

// The byte of a single-byte charset for a character; -1 when it has none.
int ToCharset(char32_t u, Charset cs) {
  if (u < 0x80) return int(u);
  for (int b = 0x80; b <= 0xFF; ++b)
    if (FromCharset(uint8_t(b), cs) == u) return b;
  return -1;
}

} // namespace

Charset EditCharset() {
  std::string v = screen::UpperCase(platform::GetEnv("TAVO_EDIT_CHARSET"));
  if (v == "LATIN1" || v == "ISO-8859-1") return Charset::Latin1;
  if (v == "CP1252") return Charset::Cp1252;
  return Charset::Cp437;
}

const char* CharsetName(Charset c) {
  return c == Charset::Latin1 ? "latin1" : c == Charset::Cp1252 ? "cp1252" : "cp437";
}

bool CharsetHas(char32_t u, Charset cs) {
  if (cs == Charset::Cp437) return u < 0x80 || platform::Cp437FromUnicode(u) >= 0x80;
  return ToCharset(u, cs) >= 0;
}

bool CanEncode(uint8_t c, const TextForm& form) {
  if (c < 0x80 || (!form.utf8 && form.charset == Charset::Cp437)) return true;
  char32_t u = platform::UnicodeFromCp437(c);
  return form.utf8 || ToCharset(u, form.charset) >= 0;
}

bool IsUtf8(const std::string& data) {
  char32_t u;
  for (size_t i = 0; i < data.size();)
    if (!NextChar(data, i, u)) return false;
  return true;
}

std::string DecodeText(const std::string& data, TextForm& form, bool& lossy) {
  lossy = false;
  form.bom = false;
  form.utf8 = IsUtf8(data);
  size_t nl = data.find('\n');
  form.crlf = nl != std::string::npos && nl > 0 && data[nl - 1] == '\r';
  form.charset = form.utf8 ? Charset::Cp437 : EditCharset();
  if (!form.utf8 && form.charset == Charset::Cp437) return data; // byte for byte
  if (!form.utf8) {
    std::string out;
    out.reserve(data.size());
    for (unsigned char b : data) {
      uint8_t c = b < 0x80 ? b : ByteFor(FromCharset(b, form.charset));
      if (c == 0 && b != 0) {
        lossy = true;
        c = '?';
      }
      out.push_back(char(c));
    }
    return out;
  }
  size_t i = 0;
  if (data.compare(0, 3, "\xEF\xBB\xBF") == 0) {
    form.bom = true;
    i = 3;
  }
  std::string out;
  out.reserve(data.size());
  char32_t u;
  while (i < data.size()) {
    NextChar(data, i, u);
    uint8_t b = ByteFor(u);
    if (b == 0 && u != 0) {
      lossy = true;
      b = '?';
    }
    out.push_back(char(b));
  }
  return out;
}

void EncodeLine(const std::string& line, const TextForm& form, std::string& out) {
  EncodeChars(line, form, out);
  out += form.crlf ? "\r\n" : "\n";
}

void EncodeChars(const std::string& line, const TextForm& form, std::string& out) {
  if (!form.utf8 && form.charset == Charset::Cp437) {
    out += line;
  } else if (!form.utf8) {
    for (unsigned char c : line) {
      int b = c < 0x80 ? c : ToCharset(platform::UnicodeFromCp437(c), form.charset);
      out.push_back(char(b < 0 ? '?' : b)); // typing refuses what has no byte
    }
  } else {
    for (unsigned char c : line)
      if (c < 0x80)
        out.push_back(char(c));
      else
        platform::AppendUtf8(out, platform::UnicodeFromCp437(c));
  }
}

std::string FsName(const std::string& typed) {
  std::string out;
  for (unsigned char c : typed)
    if (c < 0x80)
      out.push_back(char(c));
    else
      platform::AppendUtf8(out, platform::UnicodeFromCp437(c));
  return out;
}

std::string ShownName(const std::string& name) {
  if (!IsUtf8(name)) return name;
  std::string out;
  char32_t u;
  for (size_t i = 0; i < name.size();) {
    NextChar(name, i, u);
    uint8_t b = ByteFor(u);
    out.push_back(b ? char(b) : '?');
  }
  return out;
}

} // namespace editor::detail

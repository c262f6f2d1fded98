/*
 * Text helpers for byte strings, together with a file probe and a key pause. Case conversion rests
 * on one table of letter pairs: UpCaseChar reads it from lower to upper and LowerCase searches it
 * the other way. UpperCase and Replicate cut their results at 255 bytes, and Spaces inherits that
 * limit. Nothing here keeps state between calls, though UpperCase depends on the current
 * errors::Country.
 */
#include "screen/strings.h"

#include "errors/errors.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/keyboard.h"

namespace screen {

namespace {

constexpr size_t kMaxLen = 255;

// The code-page 437 letters with a case pair: lower, upper.
constexpr uint8_t kPairs[8][2] = {{0x81, 0x9A}, {0x82, 0x90}, {0x84, 0x8E}, {0x86, 0x8F},
                                  {0x87, 0x80}, {0x91, 0x92}, {0x94, 0x99}, {0xA4, 0xA5}};

} // namespace

uint8_t UpCaseChar(uint8_t c) {
  if (c >= 'a' && c <= 'z') return uint8_t(c - 32);
  for (const auto& p : kPairs)
    if (c == p[0]) return p[1];
  return c;
}

std::string UpperCase(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (char ch : s) {
    uint8_t c = UpCaseChar(uint8_t(ch));
    // One byte becomes two here, so positions in the result may no longer match those in the
    // input.
    if (c == 0xE1 && errors::Country == 5)
      out += "SS";
    else
      out += char(c);
  }
  // The cut comes after the growth: 200 bytes of 0xE1 under country 5 make 400, of which 255 stay.
  if (out.size() > kMaxLen) out.resize(kMaxLen);
  return out;
}

std::string& LowerCase(std::string& s) {
  for (char& ch : s) {
    uint8_t c = uint8_t(ch);
    if (c >= 'A' && c <= 'Z') {
      ch = char(c + 32);
      continue;
    }
    for (const auto& p : kPairs)
      if (c == p[1]) {
        ch = char(p[0]);
        break;
      }
  }
  return s;
}

std::string TrimLeft(const std::string& s) {
  size_t a = s.find_first_not_of(' ');
  return a == std::string::npos ? std::string() : s.substr(a);
}

// The error module keeps the one copy: it is used below the screen layer too.
std::string TrimRight(const std::string& s) { return errors::TrimRight(s); }

std::string Replicate(char c, int n) {
  // Must precede the cast below, where a negative count would turn into a huge one.
  if (n <= 0) return std::string();
  return std::string(size_t(n) > kMaxLen ? kMaxLen : size_t(n), c);
}

std::string Spaces(int n) { return Replicate(' ', n); }

int CountChar(char c, const std::string& s) {
  int n = 0;
  for (char ch : s) n += ch == c;
  return n;
}

int NthPos(int n, char c, const std::string& s) {
  if (n < 1) return 0;
  for (size_t i = 0; i < s.size(); ++i)
    if (s[i] == c && --n == 0) return int(i) + 1;
  return 0;
}

bool FileExists(const std::string& path) {
  if (path.empty()) return false;
  platform::SearchRec sr;
  return platform::FindFirst(path,
                             platform::faReadOnly | platform::faHidden | platform::faSysFile |
                                 platform::faArchive,
                             sr) == 0;
}

void PauseKey(const std::string& message) {
  if (!message.empty()) platform::ConsoleWrite(message);
  // An extended key arrives as 0 followed by its code, so the second read takes the rest of the
  // same key.
  if (platform::ReadKey() == 0) platform::ReadKey();
  while (platform::KeyPressed()) platform::ReadKey();
}

std::string RightAligned(long n, size_t width) {
  std::string s = std::to_string(n);
  // The test also keeps the unsigned subtraction from wrapping when the number is wider than the
  // field.
  if (s.size() < width) s.insert(0, width - s.size(), ' ');
  return s;
}

} // namespace screen

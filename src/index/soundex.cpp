// Key transformations: the soundex code and the complement of a key.
#include "index/index.h"

namespace ndx {

namespace {
char SoundexDigit(char c) {
  switch (c) {
  case 'B':
  case 'F':
  case 'P':
  case 'V':
    return '1';
  case 'C':
  case 'G':
  case 'J':
  case 'K':
  case 'Q':
  case 'S':
  case 'X':
  case 'Z':
    return '2';
  case 'D':
  case 'T':
    return '3';
  case 'L':
    return '4';
  case 'M':
  case 'N':
    return '5';
  case 'R':
    return '6';
  default:
    return 0;
  }
}
} // namespace

// Every letter, the first included, gives a digit; equal digits next to each
// other in the result merge, even across skipped characters.
CountedString SoundexCode(const CountedString& s) {
  int len = SoundexLength > 0 ? SoundexLength : 4;
  std::string out(size_t(len), '0');
  size_t n = s.size();
  while (n > 0 && s[n - 1] == ' ') --n;
  int p = 0; // number of codes written
  for (size_t i = 0; i < n && p < len; ++i) {
    char c = s[i];
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    char d = SoundexDigit(c);
    if (!d) continue;
    out[size_t(p)] = d;
    ++p;
    if (p > 1 && out[size_t(p - 1)] == out[size_t(p - 2)]) {
      out[size_t(p - 1)] = '0';
      --p;
    }
  }
  return out;
}

CountedString Complement(const CountedString& s) {
  std::string r = s;
  for (char& c : r) c = char(255 - uint8_t(c));
  return r;
}

} // namespace ndx

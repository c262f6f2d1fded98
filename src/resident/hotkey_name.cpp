// Hot-key names: modifiers joined by "+" before one key, case ignored.
#include <cctype>

#include "platform/keyboard.h"
#include "resident/install.h"
#include "screen/strings.h"

namespace resident {

namespace {

// PC scan code of a key name, 0 when unknown.
uint8_t KeyScan(const std::string& key) {
  const std::string k = screen::UpperCase(key);
  if (k == "TAB") return 15;
  if (k == "ESC") return 1;
  if (k == "SPACE") return 57;
  if (k == "ENTER") return 28;
  if (k == "BACKSPACE") return 14;
  if (k.size() >= 2 && k[0] == 'F' && std::isdigit(static_cast<unsigned char>(k[1]))) {
    int n = std::stoi(k.substr(1));
    if (k.size() > 3 || n < 1 || n > 12) return 0;
    return uint8_t(n <= 10 ? 58 + n : n == 11 ? 87 : 88);
  }
  if (key.size() == 1) {
    unsigned char c = static_cast<unsigned char>(key[0]);
    if (c <= 0x20 || c >= 0x7F) return 0;
    return platform::KeyEventFromChar(uint8_t(std::tolower(c))).hw;
  }
  return 0;
}

// Whether terminals send Ctrl with this key as a sequence of its own. They
// do for a letter, "]", "\\", "^", "_" (a control character no other key
// gives) and the function keys; not for Ctrl+I, M, J, H, [ (Tab, Enter, Line
// Feed, Backspace, Esc), Tab, Enter, Space, Backspace, Esc, digits and other
// signs, and Shift is lost with Ctrl and a character.
bool SentWithCtrl(const std::string& key, uint8_t mask) {
  const std::string k = screen::UpperCase(key);
  if (k.size() >= 2 && k[0] == 'F') return true; // a function key, known to KeyScan
  if (k.size() != 1) return false;
  if (mask & platform::kShift) return false;
  const char c = k[0];
  if (c >= 'A' && c <= 'Z') return c != 'I' && c != 'M' && c != 'J' && c != 'H';
  return c == ']' || c == '\\' || c == '^' || c == '_';
}

} // namespace

bool HotKeyFromName(const std::string& name, uint16_t& hotKey, std::string& shown) {
  uint8_t mask = 0;
  size_t from = 0;
  std::string key;
  for (;;) {
    size_t plus = name.find('+', from);
    // a lone "+" as the key: "Ctrl++"
    if (plus == std::string::npos || plus + 1 == name.size()) {
      key = name.substr(from);
      break;
    }
    const std::string mod = screen::UpperCase(name.substr(from, plus - from));
    if (mod == "ALT")
      mask |= platform::kAlt;
    else if (mod == "CTRL")
      mask |= platform::kCtrl;
    else if (mod == "SHIFT")
      mask |= platform::kShift;
    else
      return false;
    from = plus + 1;
  }
  const uint8_t scan = KeyScan(key);
  // Without Alt or Ctrl the key could no longer be typed into the shell.
  if (scan == 0 || !(mask & (platform::kAlt | platform::kCtrl))) return false;
  if ((mask & platform::kCtrl) && !SentWithCtrl(key, mask)) return false;
  hotKey = uint16_t(mask << 8 | scan);
  shown.clear();
  if (mask & platform::kCtrl) shown += "CTRL-";
  if (mask & platform::kAlt) shown += "ALT-";
  if (mask & platform::kShift) shown += "SHIFT-";
  shown += screen::UpperCase(key);
  return true;
}

} // namespace resident

// Keyboard: terminal bytes decoded into BIOS key pairs kept in a key buffer.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// Shift mask bits as the BIOS keeps them (offset 0x17).
constexpr uint8_t kRightShift = 0x01;
constexpr uint8_t kShift = 0x02;
constexpr uint8_t kCtrl = 0x04;
constexpr uint8_t kAlt = 0x08;
constexpr uint8_t kScrollLock = 0x10;
constexpr uint8_t kNumLock = 0x20;

struct KeyEvent {
  uint8_t ch = 0;      // character (CP437); 0 for an extended key
  uint8_t scan = 0;    // PC scan code
  uint8_t shift = 0;   // Alt/Ctrl/Shift mask of this event
  uint8_t hw = 0;      // hardware scan code of the key (hot keys compare it)
  bool pasted = false; // decoded inside a bracketed paste
  uint16_t Pair() const { return uint16_t(scan << 8 | ch); }
};

// The decoder: a byte stream of xterm-family sequences to key events. It is
// plain data so that the resident kernel can run its own over pty traffic.
// Escape sequences are taken to their end by the ECMA-48 rules, however long:
// CSI and SS3 to their final byte, DCS, OSC, SOS, PM and APC strings to ST
// (ESC \) or BEL; what is not a key is dropped whole. Memory stays bounded:
// a string, or a sequence longer than any key, is dropped as it comes.
struct KeyDecoder {
  std::string pending; // bytes of an unfinished sequence or UTF-8 character
  uint64_t pendingSinceMs = 0;
  std::string lastBytes;    // the bytes of the event being emitted
  std::string droppedBytes; // bytes not understood (at most 4096 kept); a pass-through takes them
  uint8_t skipping = 0;     // 1: inside a control string; 2: in the rest of an overlong sequence
  bool pasting = false;     // between ESC [200~ and ESC [201~
  bool pastedCr = false;    // the last pasted byte was CR (a CR LF pair is one Enter)
  char32_t refused = 0;     // the last character dropped because CP437 lacks it (0: none)
};
// Feeds bytes; complete events are handed to `emit`. Unknown or cut-off
// sequences are dropped. Inside a bracketed paste every byte is a character
// (CR and LF are Enter 13, Tab 9, ESC 27) with `pasted` set; the markers
// themselves give no event.
void DecodeFeed(KeyDecoder& d, const char* bytes, size_t n, uint64_t nowMs,
                void (*emit)(const KeyEvent&, void*), void* ctx);
// A lone ESC becomes Esc after 25 ms, ESC with the first byte of a sequence
// the Alt key of that byte, an unfinished sequence is dropped.
void DecodeTimeout(KeyDecoder& d, uint64_t nowMs, void (*emit)(const KeyEvent&, void*), void* ctx);
constexpr unsigned kEscDelayMs = 25;

// The key buffer.
bool KeyPressed();               // polls input; flushes the screen first
bool PeekKeyEvent(KeyEvent& ev); // the head, without taking it
KeyEvent ReadKeyEvent();         // waits, takes the head
void WaitForKeyEvent();          // waits until a key is in the buffer; takes none
// As WaitForKeyEvent, and returns as well once ScreenResizeCount() differs
// from `resizes`: a full-screen view lays itself out again at once.
void WaitForKeyOrResize(unsigned resizes);
uint16_t BiosReadKey(); // waits; (scan << 8) | char
// Run-time style: returns the character; for an extended key 0, and the next
// call returns its scan code.
uint8_t ReadKey();
void PutKeyEvent(const KeyEvent& ev); // appends to the buffer
// A filter over keys from the terminal or the script: a key for which it
// answers true never reaches the buffer (the resident kernel consumes its
// hot keys during a pop-up). nullptr: none.
void SetKeyFilter(bool (*filter)(const KeyEvent&));
void ClearKeyBuffer(); // also forgets a refused character

// A character typed that code page 437 lacks gives no key; the last one is
// kept, so that a program can say why nothing happened. Take returns it (0:
// none) and forgets it. Its place is the KeysTaken count at which every key
// typed before it has been taken: a reader that took keys past it (a dialog)
// knows it was typed there.
bool RefusedCharWaiting();
char32_t TakeRefusedChar();
uint64_t RefusedCharPlace();
uint64_t KeysTaken(); // keys taken from the buffer so far

// BIOS shift flags (offset 0x17): the mask of the last key event plus the
// kept toggles (NumLock, and Scroll Lock toggled by F12).
uint8_t ShiftFlags();
void SetShiftFlags(uint8_t flags);
bool EnhancedKeyboard(); // BIOS 0x96 bit 4

// The event of a plain character as typed on a US keyboard: its PC scan code
// and the Shift or Ctrl it needs (Backspace 8, Tab 9, Enter 13, Esc 27).
KeyEvent KeyEventFromChar(uint8_t ch);

// UTF-8 <-> CP437 for one character; 0 when CP437 lacks it.
uint8_t Cp437FromUnicode(char32_t u);
char32_t UnicodeFromCp437(uint8_t c);
// Appends the UTF-8 bytes of one character (up to U+10FFFF).
void AppendUtf8(std::string& out, char32_t u);

} // namespace platform

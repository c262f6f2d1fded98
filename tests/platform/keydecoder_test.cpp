#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "platform/keyboard.h"

using namespace platform;

namespace {
std::vector<KeyEvent> Decode(const std::string& bytes, bool oneByOne = false) {
  std::vector<KeyEvent> out;
  auto emit = [](const KeyEvent& ev, void* ctx) {
    static_cast<std::vector<KeyEvent>*>(ctx)->push_back(ev);
  };
  KeyDecoder d;
  if (oneByOne)
    for (char c : bytes) DecodeFeed(d, &c, 1, 1000, emit, &out);
  else
    DecodeFeed(d, bytes.data(), bytes.size(), 1000, emit, &out);
  DecodeTimeout(d, 1000 + kEscDelayMs, emit, &out);
  return out;
}

constexpr uint8_t A = kAlt, C = kCtrl, S = kShift;

struct Case {
  const char* what;
  std::string bytes;
  uint8_t ch, scan, shift;
};
} // namespace

TEST(KeyDecoder, SequencesOfRealTerminals) {
  const Case cases[] = {
      {"letter", "a", 'a', 0x1E, 0},
      {"capital", "Q", 'Q', 16, S},
      {"digit", "7", '7', 8, 0},
      {"shifted symbol", "#", '#', 4, S},
      {"space", " ", ' ', 57, 0},
      {"Enter", "\r", 13, 28, 0},
      {"Ctrl-Enter", "\n", 10, 28, C},
      {"Tab", "\t", 9, 15, 0},
      {"Backspace 0x7F", "\x7f", 8, 14, 0},
      {"Backspace 8", "\x08", 8, 14, 0},
      {"Ctrl-C", "\x03", 3, 46, C},
      {"Ctrl-S", "\x13", 19, 31, C},
      {"Ctrl-Q", "\x11", 17, 16, C},
      {"Ctrl-Z", "\x1a", 26, 44, C},
      {"Ctrl-]", "\x1d", 29, 27, C},
      {"Esc after the delay", "\x1b", 27, 1, 0},
      {"Up", "\x1b[A", 0, 72, 0},
      {"Down (application mode)", "\x1bOB", 0, 80, 0},
      {"Right", "\x1b[C", 0, 77, 0},
      {"Left", "\x1bOD", 0, 75, 0},
      {"Shift-Up", "\x1b[1;2A", 0, 72, S},
      {"Ctrl-Left", "\x1b[1;5D", 0, 115, C},
      {"Ctrl-Right", "\x1b[1;5C", 0, 116, C},
      {"Ctrl-Right rxvt", "\x1bOc", 0, 116, C},
      {"Shift-Left rxvt", "\x1b[d", 0, 75, S},
      {"Alt-Up", "\x1b[1;3A", 0, 152, A},
      {"Alt-Up by ESC prefix", "\x1b\x1b[A", 0, 152, A},
      {"Home xterm", "\x1b[H", 0, 71, 0},
      {"Home SS3", "\x1bOH", 0, 71, 0},
      {"Home tmux/screen", "\x1b[1~", 0, 71, 0},
      {"Home rxvt", "\x1b[7~", 0, 71, 0},
      {"End xterm", "\x1b[F", 0, 79, 0},
      {"End SS3", "\x1bOF", 0, 79, 0},
      {"End tmux/screen", "\x1b[4~", 0, 79, 0},
      {"End rxvt", "\x1b[8~", 0, 79, 0},
      {"Ctrl-Home", "\x1b[1;5H", 0, 119, C},
      {"Ctrl-End", "\x1b[1;5F", 0, 117, C},
      {"Ctrl-Home rxvt", "\x1b[7^", 0, 119, C},
      {"Ins", "\x1b[2~", 0, 82, 0},
      {"Del", "\x1b[3~", 0, 83, 0},
      {"Shift-Del rxvt", "\x1b[3$", 0, 83, S},
      {"PgUp", "\x1b[5~", 0, 73, 0},
      {"PgDn", "\x1b[6~", 0, 81, 0},
      {"Ctrl-PgUp", "\x1b[5;5~", 0, 132, C},
      {"Ctrl-PgDn", "\x1b[6;5~", 0, 118, C},
      {"F1 SS3", "\x1bOP", 0, 59, 0},
      {"F4 SS3", "\x1bOS", 0, 62, 0},
      {"F1 linux console", "\x1b[[A", 0, 59, 0},
      {"F2 vt220", "\x1b[12~", 0, 60, 0},
      {"F5", "\x1b[15~", 0, 63, 0},
      {"F6", "\x1b[17~", 0, 64, 0},
      {"F10", "\x1b[21~", 0, 68, 0},
      {"F11", "\x1b[23~", 0, 133, 0},
      {"Shift-F1", "\x1b[1;2P", 0, 84, S},
      {"Shift-F10", "\x1b[21;2~", 0, 93, S},
      {"Shift-F3 rxvt", "\x1b[25~", 0, 86, S},
      {"Ctrl-F1", "\x1b[1;5P", 0, 94, C},
      {"Ctrl-F10", "\x1b[21;5~", 0, 103, C},
      {"Alt-F1", "\x1b[1;3P", 0, 104, A},
      {"Alt-F10", "\x1b[21;3~", 0, 113, A},
      {"Ctrl-F2 old SS3 form", "\x1bO5Q", 0, 95, C},
      {"Shift-F12", "\x1b[24;2~", 0, 136, S},
      {"Shift-Tab", "\x1b[Z", 0, 15, S},
      {"Alt-X", "\x1bx", 0, 45, A},
      {"Alt-Q", "\x1bq", 0, 16, A},
      {"Alt-H", "\x1bh", 0, 35, A},
      {"Alt-Shift-H", "\x1bH", 0, 35, A | S},
      {"Alt-Tab", "\x1b\t", 0, 15, A},
      {"Alt-1",
       "\x1b"
       "1",
       0, 120, A},
      {"Alt-Backspace", "\x1b\x7f", 0, 14, A},
      {"Ctrl-Alt-T", "\x1b\x14", 0, 20, A | C},
      {"Alt-Esc", "\x1b\x1b", 0, 1, A},
      {"keypad Enter", "\x1bOM", 13, 28, 0},
      {"CSI u Ctrl-Tab", "\x1b[9;5u", 9, 15, C},
      {"modifyOtherKeys Alt-x", "\x1b[27;3;120~", 0, 45, A},
      {"UTF-8 e acute", "\xc3\xa9", 0x82, 0, 0},
      {"UTF-8 box line", "\xe2\x94\x82", 0xB3, 0, 0},
      {"UTF-8 sharp s", "\xc3\x9f", 0xE1, 0, 0},
  };
  for (const Case& c : cases) {
    for (bool split : {false, true}) {
      std::vector<KeyEvent> evs = Decode(c.bytes, split);
      ASSERT_EQ(evs.size(), 1u) << c.what << (split ? " (byte by byte)" : "");
      EXPECT_EQ(evs[0].ch, c.ch) << c.what;
      EXPECT_EQ(evs[0].scan, c.scan) << c.what;
      EXPECT_EQ(evs[0].shift, c.shift) << c.what;
    }
  }
}

TEST(KeyDecoder, RefusedAndBrokenInputIsDropped) {
  const struct {
    const char* what;
    std::string bytes;
    std::string keep; // characters of the events that remain
  } cases[] = {
      {"euro sign, not in CP437",
       "a\xe2\x82\xac"
       "b",
       "ab"},
      {"stray continuation byte", "\x80x", "x"},
      {"lead byte cut by ASCII", "\xc3(", "("},
      {"overlong form",
       "\xc0\xaf"
       "z",
       "z"},
      {"encoded surrogate",
       "\xed\xa0\x80"
       "z",
       "z"},
      {"control picture from UTF-8",
       "\xe2\x98\xba"
       "z",
       "z"},
      {"mouse report",
       "\x1b[<0;10;5M"
       "k",
       "k"},
      {"bracketed paste marker",
       "\x1b[200~"
       "p",
       "p"},
      {"unknown tilde key",
       "\x1b[99~"
       "q",
       "q"},
      {"focus event",
       "\x1b[I"
       "f",
       "f"},
      {"sequence cut by a key",
       "\x1b[1;"
       "\x03",
       "\x03"},
  };
  for (const auto& c : cases) {
    std::string got;
    for (const KeyEvent& ev : Decode(c.bytes)) got.push_back(char(ev.ch ? ev.ch : '?'));
    EXPECT_EQ(got, c.keep) << c.what;
  }
}

TEST(KeyDecoder, LoneEscWaitsForTheDelay) {
  std::vector<KeyEvent> out;
  auto emit = [](const KeyEvent& ev, void* ctx) {
    static_cast<std::vector<KeyEvent>*>(ctx)->push_back(ev);
  };
  KeyDecoder d;
  DecodeFeed(d, "\x1b", 1, 100, emit, &out);
  DecodeTimeout(d, 100 + kEscDelayMs - 1, emit, &out);
  EXPECT_TRUE(out.empty());
  // a byte soon after is Alt with it
  DecodeFeed(d, "x", 1, 110, emit, &out);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].Pair(), 0x2D00);
  EXPECT_EQ(d.lastBytes, "\x1bx");
  // a byte late after is Esc, then the byte itself
  out.clear();
  DecodeFeed(d, "\x1b", 1, 200, emit, &out);
  DecodeFeed(d, "x", 1, 200 + kEscDelayMs, emit, &out);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].Pair(), 0x011B);
  EXPECT_EQ(out[1].Pair(), 0x2D78);
  // a cut-off sequence is dropped at the delay, keeping its bytes aside
  out.clear();
  d.droppedBytes.clear();
  DecodeFeed(d, "\x1b[1;5", 5, 300, emit, &out);
  DecodeTimeout(d, 300 + kEscDelayMs, emit, &out);
  EXPECT_TRUE(out.empty());
  EXPECT_TRUE(d.pending.empty());
  EXPECT_EQ(d.droppedBytes, "\x1b[1;5");
}

TEST(KeyDecoder, EveryEventCarriesTheHardwareScanCode) {
  struct {
    std::string bytes;
    uint8_t hw;
  } cases[] = {{"\x1b\t", 15},
               {"\x1b"
                "1",
                2},
               {"\x1b[1;3P", 59},
               {"\x1b[24~", 88},
               {"\x1b[1;5H", 71},
               {"\x1d", 27},
               {"t", 20}};
  for (const auto& c : cases) {
    auto evs = Decode(c.bytes);
    ASSERT_EQ(evs.size(), 1u);
    EXPECT_EQ(evs[0].hw, c.hw) << c.bytes;
  }
}

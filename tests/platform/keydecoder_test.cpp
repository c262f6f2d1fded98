/*
 * Feeds raw terminal bytes to a KeyDecoder and checks the key events that come out. Bytes enter
 * through DecodeFeed with a time in milliseconds, and events leave through an emit callback, which
 * mostly appends them to a vector passed as the context pointer. The decoder keeps unfinished
 * input between calls, so many cases run twice, with the bytes at once and one at a time, and must
 * give the same result. DecodeTimeout settles what is still pending once the Esc delay has passed;
 * the tests supply the times themselves, so nothing here waits.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "platform/keyboard.h"

using namespace platform;

namespace {
// Runs the bytes through a fresh decoder and returns its events. The callback captures nothing, so
// the result vector travels through the context pointer.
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
  // Without this step a lone Esc, or a prefix such as ESC [ that could still grow into a sequence,
  // would stay pending and give no event.
  DecodeTimeout(d, 1000 + kEscDelayMs, emit, &out);
  return out;
}

constexpr uint8_t A = kAlt, C = kCtrl, S = kShift;

// Expected event for one input. An extended key has ch 0 and is told by scan (Up is 0, 72), while
// a character decoded from UTF-8 has its CP437 code in ch and scan 0 (e acute is 0x82, 0).
struct Case {
  const char* what;
  std::string bytes;
  uint8_t ch, scan, shift;
};
} // namespace

TEST(KeyDecoder, SequencesOfRealTerminals) {
  // The scan code depends on the modifier, not just the key: F1 is 59 plain, 84 with Shift, 94
  // with Ctrl and 104 with Alt. In xterm's form the second parameter is one more than the modifier
  // bits (Shift 1, Alt 2, Ctrl 4), so ESC [ 1 ; 5 D is 5 - 1 = 4, Ctrl-Left, scan 115 instead of
  // the plain 75.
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
      // the first bytes of sequences and strings, alone: Alt keys
      {"Alt-[", "\x1b[", 0, 26, A},
      {"Alt-Shift-O", "\x1bO", 0, 24, A | S},
      {"Alt-Shift-P", "\x1bP", 0, 25, A | S},
      {"Alt-]", "\x1b]", 0, 27, A},
      {"Alt-_", "\x1b_", 0, 12, A | S},
      {"keypad Enter", "\x1bOM", 13, 28, 0},
      {"CSI u Ctrl-Tab", "\x1b[9;5u", 9, 15, C},
      {"modifyOtherKeys Alt-x", "\x1b[27;3;120~", 0, 45, A},
      {"UTF-8 e acute", "\xc3\xa9", 0x82, 0, 0},
      {"UTF-8 box line", "\xe2\x94\x82", 0xB3, 0, 0},
      {"UTF-8 sharp s", "\xc3\x9f", 0xE1, 0, 0},
  };
  for (const Case& c : cases) {
    // Fed byte by byte, a sequence must survive the gaps between calls, so state kept in the
    // decoder is tested as well as the parsing.
    for (bool split : {false, true}) {
      std::vector<KeyEvent> evs = Decode(c.bytes, split);
      // Stops here on any other count, since evs[0] is read next and would not exist for an empty
      // result.
      ASSERT_EQ(evs.size(), 1u) << c.what << (split ? " (byte by byte)" : "");
      EXPECT_EQ(evs[0].ch, c.ch) << c.what;
      EXPECT_EQ(evs[0].scan, c.scan) << c.what;
      EXPECT_EQ(evs[0].shift, c.shift) << c.what;
    }
  }
}

TEST(KeyDecoder, RefusedAndBrokenInputIsDropped) {
  // Rows pair unusable input with what must survive around it. A bad UTF-8 lead byte must not
  // swallow the byte after it: 0xC3 followed by ( still gives the bracket. U+263A does have a
  // CP437 glyph, but at position 1, so passing it on would look like Ctrl-A.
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
    // Extended keys have ch 0 and appear as ?, so a dropped sequence that wrongly produced a key
    // lengthens the string and fails the comparison.
    for (const KeyEvent& ev : Decode(c.bytes)) got.push_back(char(ev.ch ? ev.ch : '?'));
    EXPECT_EQ(got, c.keep) << c.what;
  }
}

// A typed character that CP437 lacks gives no key, but the decoder keeps it
// (the last one) so that a program can say why; its bytes still count as
// dropped, for a pass-through. Broken input and C1 controls are not typed
// characters and leave nothing.
TEST(KeyDecoder, ARefusedCharacterIsKept) {
  const struct {
    const char* what;
    std::string bytes;
    // The code point expected in the decoder afterwards, 0 for none. In the row with two refused
    // characters U+0153 replaces U+20AC, and the z typed after them does not clear it.
    char32_t refused;
  } cases[] = {
      {"euro sign", "a\xe2\x82\xac", 0x20AC},
      {"control picture", "\xe2\x98\xba", 0x263A},
      {"the last of two", "\xe2\x82\xac\xc5\x93z", 0x0153},
      {"inside a bracketed paste", "\x1b[200~5\xe2\x82\xac\x1b[201~", 0x20AC},
      {"C1 control", "\xc2\x85", 0},
      {"cut-off character", "\xe2\x82z", 0},
      {"a character CP437 has", "\xc3\xa9", 0},
  };
  // Events do not matter here, and because this callback ignores its context pointer, null can be
  // passed for it.
  auto emit = [](const KeyEvent&, void*) {};
  for (const auto& c : cases)
    for (bool split : {false, true}) {
      // A new decoder for each run, because the refused character outlives the input that caused
      // it and would carry over to the next row.
      KeyDecoder d;
      if (split)
        for (char b : c.bytes) DecodeFeed(d, &b, 1, 1000, emit, nullptr);
      else
        DecodeFeed(d, c.bytes.data(), c.bytes.size(), 1000, emit, nullptr);
      EXPECT_EQ(uint32_t(d.refused), uint32_t(c.refused))
          << c.what << (split ? " (byte by byte)" : "");
      // Rows that refuse the euro sign also look for its three raw bytes. A search is used, not
      // equality, so other dropped bytes may stand beside them.
      if (c.refused == 0x20AC) {
        EXPECT_NE(d.droppedBytes.find("\xe2\x82\xac"), std::string::npos) << c.what;
      }
    }
}

// The delay itself is 25 ms: long enough for a sequence's bytes, short
// enough that Esc answers at once. The times here are the decoder's clock.
TEST(KeyDecoder, TheEscDelayIs25Ms) {
  std::vector<KeyEvent> out;
  auto emit = [](const KeyEvent& ev, void* ctx) {
    static_cast<std::vector<KeyEvent>*>(ctx)->push_back(ev);
  };
  KeyDecoder d;
  // Literal times, not kEscDelayMs, so a changed constant fails here. Esc arrives at 1000: at 1024
  // only 24 ms have passed and it is held, at 1025 the full 25 ms have passed and it is given, so
  // the limit itself counts as expired.
  DecodeFeed(d, "\x1b", 1, 1000, emit, &out);
  DecodeTimeout(d, 1024, emit, &out);
  EXPECT_TRUE(out.empty()) << "Esc given before 25 ms";
  DecodeTimeout(d, 1025, emit, &out);
  ASSERT_EQ(out.size(), 1u) << "Esc not given at 25 ms";
  // Pair() has the scan code in the high byte and the character in the low one: scan 1 and
  // character 27 make 0x011B.
  EXPECT_EQ(out[0].Pair(), 0x011B);
  // a byte 30 ms after Esc is a key of its own
  out.clear();
  DecodeFeed(d, "\x1b", 1, 2000, emit, &out);
  // No DecodeTimeout is called in between. DecodeFeed has to see from its own time argument that
  // 30 ms have passed and give Esc before it handles the x; otherwise the two would join into
  // Alt-X.
  DecodeFeed(d, "x", 1, 2030, emit, &out);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].Pair(), 0x011B);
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
  // Alt-X is an extended key: scan 0x2D and character 0. The plain x further down has the same
  // scan code but keeps its character, 0x2D78.
  EXPECT_EQ(out[0].Pair(), 0x2D00);
  EXPECT_EQ(d.lastBytes, "\x1bx");
  // a byte late after is Esc, then the byte itself
  out.clear();
  DecodeFeed(d, "\x1b", 1, 200, emit, &out);
  // Exactly kEscDelayMs later already counts as late, matching the limit DecodeTimeout uses.
  DecodeFeed(d, "x", 1, 200 + kEscDelayMs, emit, &out);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].Pair(), 0x011B);
  EXPECT_EQ(out[1].Pair(), 0x2D78);
  // a cut-off sequence is dropped at the delay, keeping its bytes aside
  out.clear();
  // Emptied first so that the comparison below sees just the bytes of this one sequence.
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
    // The scan code of the physical key, whatever the modifiers. It differs from scan where a
    // modified key has a code of its own: Alt-1 has scan 120 but hw 2, Ctrl-Home 119 but 71. Plain
    // F12 differs too, with scan 134 and hw 88.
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

namespace {
// The characters of the events ('?' for an extended key), fed at once and
// byte by byte; both must agree.
std::string Keys(const std::string& bytes) {
  std::string got[2];
  // The bool doubles as the index: got[0] holds the run fed at once, got[1] the one fed byte by
  // byte.
  for (bool split : {false, true})
    for (const KeyEvent& ev : Decode(bytes, split)) got[split].push_back(char(ev.ch ? ev.ch : '?'));
  EXPECT_EQ(got[0], got[1]) << "byte by byte";
  return got[0];
}
std::string Repeat(const std::string& s, size_t n) {
  std::string r;
  for (size_t i = 0; i < n; ++i) r += s;
  return r;
}
} // namespace

// Each sequence is taken to its end, however long, and nothing of it leaks
// as typed keys: the "k" typed after it is the only key left.
TEST(KeyDecoder, SequencesAreTakenToTheirRealEnd) {
  // The keys column holds what must still come out, with ? for an extended key. Overlong sequences
  // give nothing even when their last byte would name a key, as B would name Down. An OSC string
  // must run on past 0x9C inside a UTF-8 character, though that byte alone is the C1 string
  // terminator. In the row with Ctrl-C inside a CSI, 0x03 comes out first and the rest still
  // completes as Ctrl-Left, hence 0x03 and then ?.
  const struct {
    const char* what;
    std::string bytes;
    std::string keys;
  } cases[] = {
      {"CSI longer than 32 bytes", "\x1b[" + Repeat("1;", 40) + "2B", ""},
      {"CSI with more parameters than a key", "\x1b[1;1;1;2B", ""},
      {"CSI with an intermediate byte", "\x1b[2;1$y", ""},
      {"private CSI reply with an intermediate", "\x1b[?2004;1$y", ""},
      {"device attributes reply", "\x1b[>41;380;0c", ""},
      {"SS3 longer than 9 bytes", "\x1bO" + Repeat("1;", 10) + "5P", ""},
      {"SS3 with an intermediate", "\x1bO 5P", ""},
      {"DCS reply to ST", "\x1bP1$r0s\x1b\\", ""},
      {"DCS with controls and ESC-less text", "\x1bP+r\r\n\x03\t;=x\x1b\\", ""},
      {"OSC to BEL", "\x1b]11;rgb:0000/0000/0000\x07", ""},
      {"OSC to ST", "\x1b]52;c;aGVsbG8=\x1b\\", ""},
      {"OSC with UTF-8 holding 0x9C", "\x1b]2;\xe2\x80\x9cq\xe2\x80\x9d\x07", ""},
      {"SOS", "\x1bXstart of string\x1b\\", ""},
      {"PM", "\x1b^privacy message\x1b\\", ""},
      {"APC", "\x1b_Gi=31;OK\x1b\\", ""},
      {"string ended by another sequence", "\x1b]0;title\x1b[A", "?"},
      {"string cancelled by CAN", "\x1bPabc\x18", ""},
      {"a control inside a CSI acts, the CSI goes on",
       "\x1b[1;\x03"
       "5D",
       "\x03?"},
      {"CSI cancelled by SUB", "\x1b[1;5\x1a", ""},
      {"CSI cut by ESC", "\x1b[1;5\x1b[B", "?"},
      {"overlong CSI with a control inside", "\x1b[" + Repeat("9;", 50) + "\r" + "1~", "\r"},
      {"rxvt shift marker still ends its key", "\x1b[3$", "?"},
  };
  // The k catches both kinds of mistake: a sequence ended too early leaks extra characters before
  // it, one ended too late swallows it. It matters most for ESC [ 3 $, where $ could be read as an
  // intermediate byte with k as the final one.
  for (const auto& c : cases) EXPECT_EQ(Keys(c.bytes + "k"), c.keys + "k") << c.what;
}

// An endless string or sequence keeps the decoder's memory bounded and its
// state: the end still comes, and then keys again.
TEST(KeyDecoder, EndlessStringsAndSequencesStayBounded) {
  const struct {
    std::string start, body, end;
  } cases[] = {
      {"\x1bP", "q", "\x1b\\"}, {"\x1b]", "0;", "\x07"}, {"\x1b[", "1;", "B"}, {"\x1bO", "5", "P"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.start);
    std::vector<KeyEvent> out;
    auto emit = [](const KeyEvent& ev, void* ctx) {
      static_cast<std::vector<KeyEvent>*>(ctx)->push_back(ev);
    };
    KeyDecoder d;
    // All feeds use time 0, so the Esc delay never runs out and cannot be what ends the sequence.
    DecodeFeed(d, c.start.data(), c.start.size(), 0, emit, &out);
    // 4096 copies of a body of one or two bytes make 4 or 8 KiB, and 256 rounds of that feed 1 or
    // 2 MiB in total.
    const std::string chunk = Repeat(c.body, 4096);
    size_t most = 0;
    for (int i = 0; i < 256; ++i) { // a megabyte and more
      DecodeFeed(d, chunk.data(), chunk.size(), 0, emit, &out);
      // Tracks the largest sum of both buffers seen after a chunk. Both are counted, since moving
      // bytes from pending to droppedBytes without a limit would be growth all the same.
      most = std::max(most, d.pending.size() + d.droppedBytes.size());
    }
    EXPECT_LE(most, 4096u + 64u);
    EXPECT_TRUE(out.empty());
    const std::string tail = c.end + "k";
    DecodeFeed(d, tail.data(), tail.size(), 0, emit, &out);
    // Just the k: the final byte closes the overlong sequence without giving a key, so B does not
    // arrive as Down, and the decoder is back in its normal state.
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].ch, 'k');
  }
}

TEST(KeyDecoder, BracketedPaste) {
  std::vector<KeyEvent> out;
  auto emit = [](const KeyEvent& ev, void* ctx) {
    static_cast<std::vector<KeyEvent>*>(ctx)->push_back(ev);
  };
  // inside, every byte is a character: CR, LF and CR LF are one Enter each,
  // Tab is 9, an ESC and what follows it are characters, not keys
  const std::string bytes = "a\x1b[200~x\r\ny\nz\r\t\x1b[A\xc3\xa9\x1b[201~b";
  // One entry for each expected event. CR LF gives a single Enter even when the two bytes arrive
  // in separate calls, so the decoder has to remember the CR. Pasted characters still carry the
  // scan code of their key, such as 45 for x, while the one from UTF-8 has 0.
  const struct {
    uint8_t ch, scan;
    bool pasted;
  } want[] = {{'a', 30, false}, {'x', 45, true}, {13, 28, true},  {'y', 21, true}, {13, 28, true},
              {'z', 44, true},  {13, 28, true},  {9, 15, true},   {27, 1, true},   {'[', 26, true},
              {'A', 30, true},  {0x82, 0, true}, {'b', 48, false}};
  for (bool split : {false, true}) {
    SCOPED_TRACE(split ? "byte by byte" : "at once");
    out.clear();
    KeyDecoder d;
    if (split)
      for (char c : bytes) DecodeFeed(d, &c, 1, 0, emit, &out);
    else
      DecodeFeed(d, bytes.data(), bytes.size(), 0, emit, &out);
    ASSERT_EQ(out.size(), std::size(want));
    for (size_t i = 0; i < out.size(); ++i) {
      EXPECT_EQ(out[i].ch, want[i].ch) << i;
      EXPECT_EQ(out[i].scan, want[i].scan) << i;
      EXPECT_EQ(out[i].pasted, want[i].pasted) << i;
    }
  }
  // a paste whose text holds the start of the end marker: characters too
  out.clear();
  KeyDecoder d;
  // After the start marker the text is ESC [ 2 0, the first four bytes of the end marker ESC [ 2 0
  // 1 ~. They have to be held back, as the next byte could complete the marker.
  const std::string cut = "\x1b[200~\x1b[20";
  DecodeFeed(d, cut.data(), cut.size(), 0, emit, &out);
  EXPECT_TRUE(out.empty());
  // Once the delay has passed with no further byte, the held bytes can no longer be the marker and
  // come out as four pasted characters. Dropping them, as happens to a cut-off sequence outside a
  // paste, would lose text.
  DecodeTimeout(d, kEscDelayMs, emit, &out);
  std::string got;
  for (const KeyEvent& ev : out) {
    EXPECT_TRUE(ev.pasted);
    got.push_back(char(ev.ch));
  }
  EXPECT_EQ(got, "\x1b[20");
}

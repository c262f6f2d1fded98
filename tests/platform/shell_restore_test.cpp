// The terminal's state after a pop-up: a second emulator stands for the
// real terminal. It gets the shell's output, the pop-up's drawing and the
// repaint, then more output; it must end exactly as one that got only the
// shell's output.
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <tuple>
#include <vterm.h>

#include "platform/shell.h"
#include "platform/shell_internal.h"

using namespace platform;

namespace {

struct Term {
  VTerm* vt;
  explicit Term(int rows = 25, int cols = 80) : vt(vterm_new(rows, cols)) {
    vterm_set_utf8(vt, 1);
    VTermScreen* s = vterm_obtain_screen(vt);
    vterm_screen_enable_altscreen(s, 1);
    vterm_screen_reset(s, 1);
  }
  ~Term() { vterm_free(vt); }
  Term(const Term&) = delete;
  Term& operator=(const Term&) = delete;
  void Feed(const std::string& b) { vterm_input_write(vt, b.data(), b.size()); }
  VTermScreenCell Cell(int row, int col) const {
    VTermScreenCell c;
    vterm_screen_get_cell(vterm_obtain_screen(vt), VTermPos{row, col}, &c);
    return c;
  }
  std::string Row(int row) const {
    std::string s;
    int rows, cols;
    vterm_get_size(vt, &rows, &cols);
    for (int c = 0; c < cols; ++c) {
      uint32_t u = Cell(row, c).chars[0];
      s += u == 0 ? ' ' : u < 0x80 ? char(u) : '#';
    }
    return s;
  }
  VTermPos Cursor() const {
    VTermPos p;
    vterm_state_get_cursorpos(vterm_obtain_state(vt), &p);
    return p;
  }
};

// Every cell and the cursor of two terminals, as a text for the failure.
std::string Differences(const Term& a, const Term& b) {
  std::string out;
  int rows, cols;
  vterm_get_size(a.vt, &rows, &cols);
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      VTermScreenCell x = a.Cell(r, c), y = b.Cell(r, c);
      bool same = x.chars[0] == y.chars[0] && x.width == y.width && x.attrs.bold == y.attrs.bold &&
                  x.attrs.underline == y.attrs.underline && x.attrs.italic == y.attrs.italic &&
                  x.attrs.blink == y.attrs.blink && x.attrs.reverse == y.attrs.reverse &&
                  x.attrs.strike == y.attrs.strike && vterm_color_is_equal(&x.fg, &y.fg) &&
                  vterm_color_is_equal(&x.bg, &y.bg);
      if (!same) {
        out += "row " + std::to_string(r + 1) + ": '" + a.Row(r) + "'\n   vs '" + b.Row(r) + "'\n";
        break;
      }
    }
  }
  VTermPos p = a.Cursor(), q = b.Cursor();
  if (p.row != q.row || p.col != q.col)
    out += "cursor " + std::to_string(p.row) + "," + std::to_string(p.col) + " vs " +
           std::to_string(q.row) + "," + std::to_string(q.col) + "\n";
  return out;
}

// What the pop-up draws: a menu line at row 5 over columns 50..58 and the
// swap message on the bottom row, as the renderer writes them.
const std::string kMenuDrawing =
    "\x1b[0;93;41m\x1b[5;50H Enter # \x1b[0;30;47m\x1b[25;1H  Swapping in...";

struct Case {
  const char* name;
  std::string shellOutput; // before the pop-up
  std::string after;       // typed or written after it
};

} // namespace

TEST(ShellRestore, TheTerminalEndsAsWithoutThePopup) {
  std::string full80(80, 'x');
  const Case cases[] = {
      {"scroll region", "top\r\n\x1b[5;8r\x1b[8;1H", "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n"},
      {"scroll region, cursor above it", "\x1b[5;8r\x1b[2;3H", "a\r\n\n\n\n\n\n\n\nb"},
      {"line drawing in G0", "\x1b(0lqk\r\n", "lqqk plain\r\n"},
      {"line drawing in G1, shifted out", "\x1b)0\x0elqk\r\n", "x\x0fx\x0ex\r\n"},
      {"G1 designated, shifted in", "\x1b)0", "lqk\x0elqk\r\n"},
      {"pending wrap", "\x1b[3;1H" + full80, "XY"},
      {"pending wrap, wide glyph", "\x1b[3;1H" + std::string(78, 'y') + "\xe4\xb8\x80", "Z"},
      {"no pending wrap one short", "\x1b[3;1H" + std::string(79, 'y'), "XY"},
      {"pending wrap, then colour", "\x1b[3;1H" + full80 + "\x1b[31m", "XY"},
      {"pending wrap on the bottom row", "\x1b[25;1H" + full80, "XY\r\n"},
      {"autowrap off", "\x1b[?7l\x1b[3;1H" + full80, "XY"},
      {"insert mode", "\x1b[6;1H" + std::string(70, 'r') + "\x1b[6;10H\x1b[4h", "INS"},
      {"origin mode with a region", "\x1b[5;10r\x1b[?6h\x1b[2;3H",
       "abc\x1b[1;1Hd\r\n\r\n\r\n\r\n\r\n\r\ne"},
      {"pen", "\x1b[1;3;5;7;9;31;44m", "pen\x1b[0m"},
  };
  for (const Case& c : cases) {
    Shell sh;
    ShellFeedOutput(sh, c.shellOutput);
    Term ref, term;
    ref.Feed(c.shellOutput + c.after);
    term.Feed(c.shellOutput + ShellDrawModes(sh));
    term.Feed(kMenuDrawing);
    // the pop-up draws in ASCII, replacing, on absolute rows
    EXPECT_EQ(term.Row(4).substr(49, 9), " Enter # ") << c.name;
    EXPECT_EQ(term.Row(24).substr(0, 16), "  Swapping in...") << c.name;
    if (c.shellOutput.find("\x1b[6;1H") != std::string::npos) {
      EXPECT_EQ(term.Row(5).substr(60, 10), std::string(10, 'r')) << c.name;
    }
    term.Feed(ShellRepaint(sh) + c.after);
    EXPECT_EQ(Differences(ref, term), "") << c.name;
    ShellClose(sh);
  }
}

TEST(ShellRestore, ThePenComesBackWithWhatTheModelDrops) {
  Shell sh;
  ShellFeedOutput(sh, "\x1b[1;2;3;4:3;5;7;8;9;53;38;5;202;48;2;1;2;3;58;5;196mx");
  std::string repaint = ShellRepaint(sh);
  EXPECT_NE(repaint.find("\x1b[0;1;2;3;4:3;5;7;8;9;53;38;5;202;48;2;1;2;3;58;5;196m"),
            std::string::npos)
      << repaint.substr(repaint.size() - 120);
  // each is undone by its own reset
  ShellFeedOutput(sh, "\x1b[22;24;28;55;59m");
  repaint = ShellRepaint(sh);
  EXPECT_NE(repaint.find("\x1b[0;3;5;7;9;38;5;202;48;2;1;2;3m"), std::string::npos)
      << repaint.substr(repaint.size() - 120);
  ShellClose(sh);
}

TEST(ShellRestore, CurlyUnderlinedCellsComeBackCurly) {
  Shell sh;
  ShellFeedOutput(sh, "\x1b[4:3mc\x1b[0m");
  EXPECT_NE(ShellRepaint(sh).find("\x1b[0;4:3;39;49mc"), std::string::npos);
  ShellClose(sh);
}

// The SGR in effect when each character was first drawn by a repaint.
std::map<char, std::string> PenOfEachGlyph(const std::string& repaint) {
  std::map<char, std::string> pens;
  std::string pen;
  for (size_t i = 0; i < repaint.size(); ++i) {
    if (repaint[i] == '\x1b') {
      size_t k = i + 1;
      if (k < repaint.size() && repaint[k] == '[') {
        ++k;
        while (k < repaint.size() && !(repaint[k] >= 0x40 && repaint[k] <= 0x7E)) ++k;
      } else if (k < repaint.size() && (repaint[k] == '(' || repaint[k] == ')')) {
        ++k;
      }
      if (k < repaint.size() && repaint[k] == 'm') pen = repaint.substr(i, k + 1 - i);
      i = k;
      continue;
    }
    if (repaint[i] > ' ' && repaint[i] < 0x7F) pens.emplace(repaint[i], pen);
  }
  return pens;
}

// Dim, concealed and overlined cells come back so, by every way the output
// can reach the model: byte by byte, in a burst of lines, with the font
// SGRs some programs send, and after a reset.
TEST(ShellRestore, DimConcealedAndOverlinedCellsComeBackSo) {
  const struct {
    const char* name;
    std::string out;
    std::vector<std::pair<const char*, const char*>> cells; // text, its SGR
  } cases[] = {
      {"one of each",
       "\x1b[2md\x1b[22mn\x1b[8ms\x1b[28mv\x1b[53mo\x1b[55mp\x1b[1;2;8;53ma\x1b[0mz",
       {{"d", "\x1b[0;2;39;49m"},
        {"n", "\x1b[0;39;49m"},
        {"s", "\x1b[0;8;39;49m"},
        {"o", "\x1b[0;53;39;49m"},
        {"a", "\x1b[0;1;2;8;53;39;49m"},
        {"z", "\x1b[0;39;49m"}}},
      {"a program's own font is not taken for them",
       "\x1b[2;11mf\x1b[10mg\x1b[22mh",
       {{"f", "\x1b[0;2;39;49m"}, {"g", "\x1b[0;2;39;49m"}, {"h", "\x1b[0;39;49m"}}},
      {"a soft reset ends them",
       "\x1b[2;8mq\x1b[!pr",
       {{"q", "\x1b[0;2;8;39;49m"}, {"r", "\x1b[0;39;49m"}}},
  };
  for (const auto& c : cases) {
    // a burst of coloured lines first, long enough for the model to skip
    // most of them, so that the fast path and the skip see them too
    std::string burst;
    for (int i = 0; i < 100; ++i) burst += "\x1b[31mXY\x1b[2m" + std::to_string(i) + "\x1b[0m\r\n";
    for (const std::string& out : {c.out, burst + c.out}) {
      Shell fast, slow;
      ShellFeedOutput(fast, out);
      for (char b : out) ShellModelFeed(slow, std::string(1, b));
      for (Shell* sh : {&fast, &slow}) {
        const std::map<char, std::string> pens = PenOfEachGlyph(ShellRepaint(*sh));
        for (const auto& [text, sgr] : c.cells) {
          auto it = pens.find(text[0]);
          EXPECT_EQ(it == pens.end() ? "(not drawn)" : it->second, sgr)
              << c.name << ": " << text << (sh == &fast ? " (fast)" : " (byte by byte)");
        }
      }
      ShellClose(fast);
      ShellClose(slow);
    }
  }
}

// A full-screen view on a wider terminal blanked the columns right of 80;
// when it ends they come back from the model, and nothing left of them moves.
TEST(ShellRestore, TheTextBesideDisplayMemoryComesBackAlone) {
  Shell sh;
  sh.cols = 120;
  sh.rows = 25;
  const std::string output = "\x1b[2;1H" + std::string(79, 'a') + "\xe4\xb8\x80" +
                             "tail \x1b[31mred\x1b[0m\x1b[5;100Hfar\x1b[44m\x1b[7;90H  \x1b[0m" +
                             "\x1b[3;1H";
  ShellFeedOutput(sh, output);
  Term ref(25, 120), term(25, 120);
  ref.Feed(output);
  term.Feed(output + ShellDrawModes(sh));
  for (int r = 1; r <= 25; ++r) term.Feed("\x1b[" + std::to_string(r) + ";81H\x1b[K");
  term.Feed("\x1b[1;1HVIEW\x1b[25;1Hbottom");
  term.Feed(ShellRepaintBeside(sh, 80));
  for (int r = 0; r < 25; ++r) EXPECT_EQ(term.Row(r).substr(81), ref.Row(r).substr(81)) << r;
  EXPECT_EQ(term.Row(1).substr(81, 8), "tail red");
  // the right half of the glyph cut at the edge is a blank
  EXPECT_EQ(term.Cell(1, 80).chars[0], uint32_t(' '));
  VTermScreenCell red = term.Cell(1, 86), refRed = ref.Cell(1, 86);
  EXPECT_TRUE(vterm_color_is_equal(&red.fg, &refRed.fg));
  VTermScreenCell blue = term.Cell(6, 89), refBlue = ref.Cell(6, 89);
  EXPECT_TRUE(vterm_color_is_equal(&blue.bg, &refBlue.bg));
  EXPECT_EQ(term.Row(0).substr(0, 4), "VIEW");
  EXPECT_EQ(term.Row(24).substr(0, 6), "bottom");
  EXPECT_EQ(term.Row(1).substr(0, 79), std::string(79, 'a'));
  ShellClose(sh);
}

TEST(ShellRestore, SoftResetEndsTheRegionInsertModeAndCharacterSets) {
  // as terminals of the xterm family do (the test emulator keeps them)
  Shell sh;
  ShellFeedOutput(sh, "\x1b[5;8r\x1b[4h\x1b[?6h\x1b(0\x1b[!p");
  const std::string repaint = ShellRepaint(sh);
  const std::string tail = repaint.substr(repaint.rfind("\x1b[?7h\x1b(B\x0f"));
  for (const char* seq : {"r", "\x1b[4h", "\x1b[?6h", "\x1b(0"})
    EXPECT_EQ(tail.find(seq, 8), std::string::npos) << seq;
  ShellClose(sh);
}

namespace {

// Random terminal output: plain lines ended by CR LF or a bare LF, tabs,
// wide and accented glyphs, colours, cursor moves, erasures, a scroll
// region now and then, and control sequences with many arguments.
std::string RandomOutput(unsigned seed, size_t pieces) {
  unsigned x = seed * 2654435761u + 1;
  auto next = [&](unsigned n) {
    x ^= x << 13, x ^= x >> 17, x ^= x << 5;
    return x % n;
  };
  std::string out;
  for (size_t i = 0; i < pieces; ++i) {
    switch (next(16)) {
    case 0:
      out += "\x1b[" + std::to_string(1 + next(30)) + ";" + std::to_string(1 + next(90)) + "H";
      break;
    case 1:
      out += "\x1b[3" + std::to_string(next(8)) + ";4" + std::to_string(next(8)) + "m";
      break;
    case 2:
      out += next(2) ? "\x1b[K" : "\x1b[J";
      break;
    case 3:
      out += next(4) ? "\x1b[r" : "\x1b[3;12r";
      break;
    case 4:
      out += "\xe4\xb8\x80\xc3\xa9";
      break;
    case 5:
      out += '\t';
      break;
    case 6: {
      std::string sgr = "\x1b[0";
      for (unsigned k = 0, n = 10 + next(20); k < n; ++k) sgr += ";" + std::to_string(next(9));
      out += sgr + "m";
      break;
    }
    case 7:
      out += "\x1b[1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16;17;18;19;20H";
      break;
    default: {
      // a burst of lines, all ended the same way
      const bool bare = next(3) == 0, colours = next(2) == 0;
      for (unsigned k = 0, n = next(4) ? 1 + next(5) : 100 + next(200); k < n; ++k) {
        if (colours) out += "\x1b[3" + std::to_string(next(8)) + (next(2) ? ";1m" : "m");
        out += std::to_string(k) + std::string(next(100), 'a' + char(next(26)));
        if (colours && next(2)) out += "\x1b[4:3;48;5;" + std::to_string(next(256)) + "mx\x1b[0m";
        // the pen's parts the model does not keep, in both forms of colour
        // (chosen by the line's number: the draws above stay as they were)
        if (colours && k % 5 == 2)
          out += std::string(k % 2 ? "\x1b[2;8;53;58;2;1;2;3m" : "\x1b[58:5:9;4:2m") + "\xc3\xa9" +
                 (k % 3 ? "\x1b[22;28;55;59;24m" : "");
        out += bare ? "\n" : "\r\n";
      }
    }
    }
  }
  return out;
}

} // namespace

TEST(ShellRestore, TheFastModelIsTheModelOfEveryByte) {
  for (unsigned seed = 1; seed <= 200; ++seed) {
    const std::string out = RandomOutput(seed, 60);
    Shell fast, slow;
    fast.rows = slow.rows = 30;
    fast.cols = slow.cols = 90;
    // the fast model gets the output in pieces cut anywhere, as reads come
    unsigned x = seed;
    for (size_t at = 0; at < out.size();) {
      x = x * 1103515245u + 12345u;
      const size_t n = std::min(out.size() - at, size_t(1 + (x >> 8) % 5000));
      ShellFeedOutput(fast, out.substr(at, n));
      at += n;
    }
    ShellModelFeed(slow, out);
    EXPECT_EQ(ShellRepaint(fast), ShellRepaint(slow)) << seed;
    // and the scanner's state is that of every byte through it in turn
    OutputScan each;
    ScanBytes(each, out.data(), 0, out.size());
    for (const OutputScan* m : {&fast.scan, &slow.scan}) {
      EXPECT_EQ(m->state, each.state) << seed;
      EXPECT_EQ(m->utf8Left, each.utf8Left) << seed;
      EXPECT_EQ(m->glyphLast, each.glyphLast) << seed;
      EXPECT_EQ(std::make_tuple(m->scrollTop, m->scrollBottom, m->originMode, m->insertMode,
                                m->autowrap, m->g0, m->g1, m->shiftOut),
                std::make_tuple(each.scrollTop, each.scrollBottom, each.originMode, each.insertMode,
                                each.autowrap, each.g0, each.g1, each.shiftOut))
          << seed;
      EXPECT_EQ(
          std::make_tuple(m->dim, m->conceal, m->overline, m->underlineStyle, m->underlineColor),
          std::make_tuple(each.dim, each.conceal, each.overline, each.underlineStyle,
                          each.underlineColor))
          << seed;
    }
    ShellClose(fast);
    ShellClose(slow);
  }
}

TEST(ShellRestore, BareLineFeedsAfterALongBurstKeepTheirColumns) {
  // the staircase of LF-only lines: each starts where the last one ended
  std::string out;
  for (int i = 1; i <= 300; ++i) out += std::to_string(i) + "\n";
  out += "\r\n";
  Shell fast, slow;
  ShellFeedOutput(fast, out);
  ShellModelFeed(slow, out);
  EXPECT_EQ(ShellRepaint(fast), ShellRepaint(slow));
  ShellClose(fast);
  ShellClose(slow);
}

TEST(ShellRestore, ManyArgumentsDoNotBreakTheModel) {
  Shell sh;
  std::string sgr = "\x1b[1";
  for (int i = 0; i < 40; ++i) sgr += ";3";
  ShellFeedOutput(sh, sgr + ";31mred\x1b[0m \x1b[1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16;17;18;19H");
  ShellFeedOutput(sh, "\r\n\x1b[1:2:3:4:5:6:7:8:9:10:11:12:13:14:15:16:17mx");
  const std::string repaint = ShellRepaint(sh);
  EXPECT_NE(repaint.find("red"), std::string::npos);
  ShellClose(sh);
}

TEST(ShellRestore, LinesAfterSkippedOnesStartWhereTheTerminalsDo) {
  // The cursor left far right, lines ended by CR LF, then a staircase of
  // lines ended by LF alone, long enough for the first ones to be skipped:
  // the staircase starts at column 0 in the terminal, so in the model too.
  for (int crlf : {1, 3})
    for (int bare : {62, 63, 90, 200}) {
      std::string out = "\x1b[27;88H";
      for (int i = 0; i < crlf; ++i) out += "L" + std::to_string(i) + "\r\n";
      for (int i = 0; i < bare; ++i) out += std::to_string(i) + "\n";
      Shell fast, slow;
      fast.rows = slow.rows = 30;
      fast.cols = slow.cols = 90;
      ShellFeedOutput(fast, out);
      ShellModelFeed(slow, out);
      EXPECT_EQ(ShellRepaint(fast), ShellRepaint(slow)) << crlf << " then " << bare;
      ShellClose(fast);
      ShellClose(slow);
    }
}

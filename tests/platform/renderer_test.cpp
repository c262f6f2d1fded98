/*
 * Checks the exact bytes that Render appends for a page of display memory. A Screen remembers what
 * the terminal already shows, so most tests paint a first frame, clear the output string, change a
 * few cells and compare what the next call sends. Because of that memory the order of calls
 * matters: each expected string depends on the position, colours and cursor left by the frame
 * before. The remaining tests cover the helpers that map attributes, glyphs and cursor shapes, and
 * the one that turns a row into text.
 */
#include <gtest/gtest.h>
#include <vector>

#include "platform/display.h"
#include "platform/keyboard.h"
#include "platform/renderer.h"

using namespace platform;
using namespace platform::render;

namespace {
// A cell is two bytes, the character and then its attribute, so 25 rows of 80 columns take 4000
// bytes.
std::vector<uint8_t> Blank(int rows, uint8_t attr = 0x07) {
  std::vector<uint8_t> v(size_t(rows) * 80 * 2);
  for (size_t i = 0; i < v.size(); i += 2) v[i] = ' ', v[i + 1] = attr;
  return v;
}
// Column and row count from 0 and are not checked against the buffer. Column 10 of row 5 is cell
// 410, at bytes 820 and 821.
void Put(std::vector<uint8_t>& v, int col, int row, uint8_t ch, uint8_t attr) {
  v[(size_t(row) * 80 + col) * 2] = ch;
  v[(size_t(row) * 80 + col) * 2 + 1] = attr;
}
// Passed as the cursor shape to keep the cursor hidden, so that later frames hold cell output
// alone.
constexpr uint16_t kHidden = 0x2020;
} // namespace

TEST(Renderer, SendsOnlyTheCellsThatChanged) {
  Screen s;
  auto cells = Blank(25);
  std::string out;
  Render(s, cells.data(), 25, 0, 0, kHidden, out);
  EXPECT_EQ(out.rfind("\x1b[0m\x1b[H\x1b[2J", 0), 0u) << "first frame repaints all";
  // The page has 2000 cells, so a larger size shows that the blanks were sent as characters after
  // the erase.
  EXPECT_GT(out.size(), 2000u);

  out.clear();
  Render(s, cells.data(), 25, 0, 0, kHidden, out);
  EXPECT_EQ(out, "") << "nothing changed, nothing sent";

  Put(cells, 10, 5, 'A', 0x1E);
  out.clear();
  Render(s, cells.data(), 25, 0, 0, kHidden, out);
  // Terminal positions count from 1, so row 5, column 10 becomes 6;11. Attribute 0x1E is bright
  // yellow (93) on blue (44).
  EXPECT_EQ(out, "\x1b[6;11H\x1b[0;93;44mA");

  // the cells right after it in the same attribute: no move, no colour
  Put(cells, 11, 5, 'B', 0x1E);
  // Drawing "A" left the terminal's cursor at column 11 with the colours still set, so "BC" needs
  // no escape sequence.
  Put(cells, 12, 5, 'C', 0x1E);
  out.clear();
  Render(s, cells.data(), 25, 0, 0, kHidden, out);
  EXPECT_EQ(out, "BC");
  Put(cells, 20, 5, 'D', 0x07);
  out.clear();
  Render(s, cells.data(), 25, 0, 0, kHidden, out);
  EXPECT_EQ(out, "\x1b[6;21H\x1b[0;37;40mD");

  // a cell in the last column leaves the cursor position unknown
  Put(cells, 79, 0, 'x', 0x1E);
  // This cell directly follows the last one in display memory, yet it needs its own move because
  // the terminal may hold back the wrap. The colours are unchanged and are not sent again.
  Put(cells, 0, 1, 'y', 0x1E);
  out.clear();
  Render(s, cells.data(), 25, 0, 0, kHidden, out);
  EXPECT_EQ(out, "\x1b[1;80H\x1b[0;93;44mx\x1b[2;1Hy");

  // Forgets what the terminal shows, so unchanged cells are sent in full again.
  Invalidate(s);
  out.clear();
  Render(s, cells.data(), 25, 0, 0, kHidden, out);
  EXPECT_GT(out.size(), 2000u);
}

TEST(Renderer, ColourMapping) {
  struct {
    uint8_t attr;
    const char* color;
    const char* bold; // bright as bold, for terminals without 90-97
    const char* mono;
  } cases[] = {
      {0x07, "\x1b[0;37;40m", "\x1b[0;37;40m", "\x1b[0m"},
      {0x1E, "\x1b[0;93;44m", "\x1b[0;1;33;44m", "\x1b[0;1m"},
      {0x70, "\x1b[0;30;47m", "\x1b[0;30;47m", "\x1b[0;7m"},
      {0x4F, "\x1b[0;97;41m", "\x1b[0;1;37;41m", "\x1b[0;1m"},
      {0x01, "\x1b[0;34;40m", "\x1b[0;34;40m", "\x1b[0;4m"},
      {0x0C, "\x1b[0;91;40m", "\x1b[0;1;31;40m", "\x1b[0;1m"},
      {0x09, "\x1b[0;94;40m", "\x1b[0;1;34;40m", "\x1b[0;4;1m"},
      {0x36, "\x1b[0;33;46m", "\x1b[0;33;46m", "\x1b[0m"},
      {0x08, "\x1b[0;90;40m", "\x1b[0;1;30;40m", "\x1b[0;1m"},
      {0xCE, "\x1b[0;93;41;5m", "\x1b[0;1;33;41;5m", "\x1b[0;1;5m"},
  };
  // The second argument of Sgr turns colour on, the third allows codes 90-97. The top bit of an
  // attribute is blink, not a bright background: 0xCE gives background 4 (41), foreground 14 (93)
  // and 5 for blink.
  for (const auto& c : cases) {
    EXPECT_EQ(Sgr(c.attr, true, true), c.color) << int(c.attr);
    EXPECT_EQ(Sgr(c.attr, true, false), c.bold) << int(c.attr);
    EXPECT_EQ(Sgr(c.attr, false, true), c.mono) << int(c.attr);
  }
  // BIOS colour numbers to ANSI indexes: red and blue swap
  const int ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  // Bits 0 and 2 trade places, so cyan and brown swap too: 3 (011) becomes 6 (110).
  for (int b = 0; b < 8; ++b) EXPECT_EQ(AnsiIndex(b), ansi[b]);
}

TEST(Renderer, Cp437Glyphs) {
  struct {
    uint8_t ch;
    const char* utf8;
  } cases[] = {{0x00, " "},      {0x01, "\u263A"}, {0x07, "\u2022"}, {0x0D, "\u266A"},
               {0x1B, "\u2190"}, {0x7F, "\u2302"}, {0x80, "\u00C7"}, {0xB3, "\u2502"},
               {0xC9, "\u2554"}, {0xDB, "\u2588"}, {0xE1, "\u00DF"}, {0xFE, "\u25A0"},
               {0xFF, "\u00A0"}, {'A', "A"}};
  for (const auto& c : cases) {
    std::string out;
    AppendGlyph(out, c.ch);
    EXPECT_EQ(out, c.utf8) << int(c.ch);
  }
  // every byte but the blanks maps back to itself
  for (int b = 1; b < 256; ++b) EXPECT_EQ(Cp437FromUnicode(UnicodeFromCp437(uint8_t(b))), b) << b;
}

TEST(Renderer, CursorPositionAndShape) {
  Screen s;
  auto cells = Blank(25);
  std::string out;
  Render(s, cells.data(), 25, 4, 2, 0x0607, out);
  EXPECT_NE(out.find("\x1b[3;5H\x1b[3 q\x1b[?25h"), std::string::npos);
  out.clear();
  Render(s, cells.data(), 25, 4, 2, 0x0607, out);
  EXPECT_EQ(out, "");
  // The string is still empty from the frame before, so it needs no clearing here.
  Render(s, cells.data(), 25, 5, 2, 0x0407, out); // insert shape, moved
  EXPECT_EQ(out, "\x1b[3;6H\x1b[1 q");
  out.clear();
  Put(cells, 0, 0, 'z', 0x07);
  Render(s, cells.data(), 25, 5, 2, 0x0407, out);
  // hidden while the cell is drawn, shown again at its place
  EXPECT_EQ(out, "\x1b[?25l\x1b[1;1Hz\x1b[3;6H\x1b[?25h");
  out.clear();
  Render(s, cells.data(), 25, 5, 2, 0x2020, out);
  EXPECT_EQ(out, "\x1b[?25l");
  // The high byte is the cursor's first scan line, the low byte its last. 0x0C0D covers two lines
  // and is Normal, 0x070D covers seven and is Insert. 0x2607 has bit 5 of the high byte set, which
  // hides the cursor.
  EXPECT_EQ(CursorModeOf(0x0C0D), CursorMode::Normal);
  EXPECT_EQ(CursorModeOf(0x070D), CursorMode::Insert);
  EXPECT_EQ(CursorModeOf(0x2607), CursorMode::Hidden);
}

TEST(Renderer, MonochromeHidesInvisibleCells) {
  Screen s;
  s.color = false;
  auto cells = Blank(25);
  std::string out;
  Render(s, cells.data(), 25, 0, 0, kHidden, out);
  Put(cells, 3, 3, 'S', 0x00);
  out.clear();
  Render(s, cells.data(), 25, 0, 0, kHidden, out);
  // Black on black cannot be expressed without colour, so a blank goes out in place of the "S",
  // which would otherwise be readable.
  EXPECT_EQ(out, "\x1b[4;4H\x1b[0m ");
}

TEST(Renderer, RowAsTextKeepsColoursAndDropsTrailingBlanks) {
  auto cells = Blank(1, 0x0E);
  const char* text = "Program halted.";
  for (int i = 0; text[i]; ++i) Put(cells, i, 0, uint8_t(text[i]), 0x0E);
  // The text fills 15 of 80 columns and the other 65 are dropped. The closing reset keeps the
  // colours from leaking into what is printed next.
  EXPECT_EQ(RowAsText(cells.data(), true, true), "\x1b[0;93;40mProgram halted.\x1b[0m");
  EXPECT_EQ(RowAsText(cells.data(), false, true), "\x1b[0;1mProgram halted.\x1b[0m");
}

TEST(Renderer, ErasingInTheBackgroundSavesTheBlanks) {
  Screen s;
  s.bce = true;
  auto cells = Blank(25, 0x17);
  Put(cells, 1, 0, 'T', 0x17);
  std::string out;
  Render(s, cells.data(), 25, 0, 0, kHidden, out);
  // With bce an erase fills the screen with the current background, so the colours are set before
  // it. Of 2000 cells only the "T" is then left to send.
  EXPECT_EQ(out, "\x1b[0;37;44m\x1b[H\x1b[2J\x1b[?25l\x1b[1;2HT");
  // the colours of most blanks, not those of the first cell
  Screen s2;
  s2.bce = true;
  auto menu = Blank(25, 0x07);
  // This blank differs from the erased background, so it must be sent. The erase left the cursor
  // at home, so no move precedes it.
  Put(menu, 0, 0, ' ', 0x4E);
  Put(menu, 1, 0, 'M', 0x4E);
  out.clear();
  Render(s2, menu.data(), 25, 0, 0, kHidden, out);
  EXPECT_EQ(out, "\x1b[0;37;40m\x1b[H\x1b[2J\x1b[?25l\x1b[0;93;41m M");
}

TEST(Renderer, LinuxConsoleCursorSizes) {
  Screen s;
  s.cursorShapes = false;
  // With cursorShapes off, the size goes out in the Linux console's own sequence: ?2c for 0x0607
  // and ?4c for 0x0407.
  s.linuxCursor = true;
  auto cells = Blank(25);
  std::string out;
  Render(s, cells.data(), 25, 0, 0, 0x0607, out);
  EXPECT_NE(out.find("\x1b[?2c"), std::string::npos);
  out.clear();
  Render(s, cells.data(), 25, 0, 0, 0x0407, out);
  EXPECT_EQ(out, "\x1b[?4c");
  Screen plain;
  plain.cursorShapes = false;
  out.clear();
  Render(plain, cells.data(), 25, 0, 0, 0x0407, out);
  EXPECT_EQ(out.find(" q"), std::string::npos); // neither shape sequence
  EXPECT_EQ(out.find("?4c"), std::string::npos);
}

TEST(Renderer, ColumnsRightOfDisplayMemoryAreBlankedOnceWhenAsked) {
  Screen s;
  auto cells = Blank(25);
  std::string out;
  Render(s, cells.data(), 25, 0, 0, kHidden, out);
  // over a shell's screen: the terminal shows the shell's text beside it
  struct Case {
    int termCols;
    bool asked;
    int erased; // rows erased right of column 80
  } cases[] = {{120, true, 25}, {81, true, 25}, {80, true, 0}, {120, false, 0}};
  for (const Case& c : cases) {
    // The cells were painted above and do not change, so each round's output is the blanking
    // alone. Clearing this flag makes the blanking due again.
    s.beyondBlank = false;
    s.termCols = c.termCols;
    s.blankBeyond = c.asked;
    out.clear();
    Render(s, cells.data(), 25, 0, 0, kHidden, out);
    int erased = 0;
    // Each erased row contributes one move to column 81 followed by an erase to the end of the
    // line. At 81 columns a single column lies beyond, at 80 none.
    for (size_t at = out.find("81H\x1b[K"); at != std::string::npos;
         at = out.find("81H\x1b[K", at + 1))
      ++erased;
    EXPECT_EQ(erased, c.erased) << c.termCols;
    if (c.erased > 0) {
      // The reset comes first so that the erase does not fill with the colours of the last cell
      // drawn.
      EXPECT_EQ(out.rfind("\x1b[0m\x1b[1;81H\x1b[K\x1b[2;81H", 0), 0u) << out;
      EXPECT_NE(out.find("\x1b[25;81H\x1b[K"), std::string::npos);
    }
    EXPECT_EQ(out.find("80H"), std::string::npos) << "column 80 is display memory's";
    out.clear();
    Render(s, cells.data(), 25, 0, 0, kHidden, out);
    EXPECT_EQ(out, "") << "once: " << c.termCols;
  }
}

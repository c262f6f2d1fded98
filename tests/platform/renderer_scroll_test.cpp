// Rows moved by one line go to the terminal as a scroll of a region plus the
// new row; a terminal emulator fed the bytes must show display memory.
#include <gtest/gtest.h>
#include <vterm.h>

#include <string>
#include <vector>

#include "platform/keyboard.h"
#include "platform/renderer.h"

namespace {

using platform::render::Screen;
constexpr int kRows = 25, kCols = 80;

struct Term {
  VTerm* vt = vterm_new(kRows, kCols);
  VTermScreen* scr;
  Term() {
    vterm_set_utf8(vt, 1);
    scr = vterm_obtain_screen(vt);
    vterm_screen_reset(scr, 1);
  }
  ~Term() { vterm_free(vt); }
  void Feed(const std::string& bytes) { vterm_input_write(vt, bytes.data(), bytes.size()); }
  char32_t At(int row, int col) {
    VTermScreenCell cell;
    vterm_screen_get_cell(scr, VTermPos{row, col}, &cell);
    return cell.chars[0] ? cell.chars[0] : U' ';
  }
};

// A page of distinct rows: row r shows "row r" in its own colours.
std::vector<uint8_t> Page(int firstLabel) {
  std::vector<uint8_t> cells(size_t(kRows) * kCols * 2);
  for (int r = 0; r < kRows; ++r) {
    std::string text = "row " + std::to_string(firstLabel + r) + " \xB3 data";
    text.resize(kCols, char('A' + (firstLabel + r) % 26));
    for (int c = 0; c < kCols; ++c) {
      cells[(size_t(r) * kCols + c) * 2] = uint8_t(text[size_t(c)]);
      cells[(size_t(r) * kCols + c) * 2 + 1] = uint8_t(0x07 + ((firstLabel + r) % 3) * 0x10);
    }
  }
  return cells;
}

void ExpectShows(Term& t, const std::vector<uint8_t>& cells) {
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kCols; ++c)
      ASSERT_EQ(t.At(r, c), platform::UnicodeFromCp437(cells[(size_t(r) * kCols + c) * 2]))
          << "row " << r << " col " << c;
}

// Rows `top`..`bottom` of `from` moved by one line (up when dir > 0), the
// exposed row from `fresh`, the other rows as they were.
std::vector<uint8_t> Moved(const std::vector<uint8_t>& from, const std::vector<uint8_t>& fresh,
                           int top, int bottom, int dir) {
  std::vector<uint8_t> v = from;
  const size_t row = kCols * 2;
  for (int r = top; r <= bottom; ++r) {
    const int src = r + dir;
    const bool exposed = dir > 0 ? r == bottom : r == top;
    const auto& origin = exposed ? fresh : from;
    const int at = exposed ? r : src;
    std::copy_n(origin.begin() + long(size_t(at) * row), row, v.begin() + long(size_t(r) * row));
  }
  return v;
}

TEST(RendererScroll, OneLineMovesCostOneRowAndShowTheSameAsAFullPaint) {
  for (int dir : {1, -1}) {
    SCOPED_TRACE(dir);
    Term t;
    Screen s;
    s.scrollRegion = true;
    std::string out;
    std::vector<uint8_t> page = Page(0);
    platform::render::Render(s, page.data(), kRows, 0, 2, 0x0607, out);
    t.Feed(out);
    const size_t fullPaint = out.size();

    std::vector<uint8_t> next = Moved(page, Page(100), 2, 22, dir);
    // the status row changes as well
    next[(size_t(23) * kCols + 60) * 2] = '9';
    out.clear();
    platform::render::Render(s, next.data(), kRows, 0, dir > 0 ? 22 : 2, 0x0607, out);
    t.Feed(out);
    ExpectShows(t, next);
    EXPECT_NE(out.find("\x1b[3;23r"), std::string::npos);
    EXPECT_NE(out.find(dir > 0 ? "\x1b"
                                 "D"
                               : "\x1b"
                                 "M"),
              std::string::npos);
    EXPECT_LT(out.size(), 400u);
    EXPECT_GT(fullPaint, 2000u);

    // without the capability the same change is a plain diff
    Screen plain;
    std::string first, second;
    platform::render::Render(plain, page.data(), kRows, 0, 2, 0x0607, first);
    platform::render::Render(plain, next.data(), kRows, 0, 2, 0x0607, second);
    EXPECT_EQ(second.find("r\x1b["), std::string::npos);
    EXPECT_GT(second.size(), 1000u);
    Term t2;
    t2.Feed(first + second);
    ExpectShows(t2, next);
  }
}

TEST(RendererScroll, SmallChangesAreNotScrolled) {
  Screen s;
  s.scrollRegion = true;
  std::string out;
  std::vector<uint8_t> page = Page(0);
  platform::render::Render(s, page.data(), kRows, 0, 0, 0x0607, out);
  std::vector<uint8_t> next = page;
  next[(size_t(5) * kCols + 3) * 2] = 'X';
  out.clear();
  platform::render::Render(s, next.data(), kRows, 0, 0, 0x0607, out);
  EXPECT_EQ(out.find("r\x1b["), std::string::npos);
  EXPECT_LT(out.size(), 40u);
}

TEST(RendererScroll, OverAShellNoRegionEndsAtTheLastRow) {
  // a move of the rows down to the bottom row: scrolled on a screen of our
  // own, sent as a diff over a shell's screen (no line to its history)
  for (bool toLast : {true, false}) {
    Term t;
    Screen s;
    s.scrollRegion = true;
    s.scrollToLastRow = toLast;
    std::string out;
    std::vector<uint8_t> page = Page(0);
    platform::render::Render(s, page.data(), kRows, 0, 0, 0x0607, out);
    std::vector<uint8_t> next = Moved(page, Page(100), 4, kRows - 1, 1);
    std::string second;
    platform::render::Render(s, next.data(), kRows, 0, 0, 0x0607, second);
    t.Feed(out + second);
    ExpectShows(t, next);
    EXPECT_EQ(second.find(";25r") != std::string::npos, toLast) << toLast;
  }
}

} // namespace

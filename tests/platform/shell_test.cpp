// The resident run's shell: screen model, display conversion, repaint and
// process control on a real pseudo-terminal.
#include <chrono>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <thread>

#include "platform/backend.h"
#include "platform/display.h"
#include "platform/shell.h"

using namespace platform;

namespace {
char ProcState(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string s((std::istreambuf_iterator<char>(in)), {});
  size_t p = s.rfind(')');
  return p == std::string::npos || p + 2 >= s.size() ? '?' : s[p + 2];
}

template <class Pred> bool WaitFor(Pred pred) {
  for (int i = 0; i < 500; ++i) {
    if (pred()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}
} // namespace

TEST(ShellModel, ColoursAndGlyphsBecomeDisplayCells) {
  StartHeadless();
  Shell sh;
  sh.cols = 80;
  sh.rows = 25;
  // red on blue, bright green, reverse, a box line and a character CP437 lacks
  ShellModelFeed(sh, "\x1b[31;44mR\x1b[0;92mG\x1b[0;7mV\x1b[0m\xe2\x94\x82\xe2\x82\xac\r\n$ ");
  ShellToDisplay(sh);
  EXPECT_EQ(RowText(0).substr(0, 5), "RGV\xB3?");
  EXPECT_EQ(AttrAt(0, 0), 0x14); // BIOS red 4 on BIOS blue 1
  EXPECT_EQ(AttrAt(1, 0), 0x0A); // bright green
  EXPECT_EQ(AttrAt(2, 0), 0x70); // reverse of the defaults
  EXPECT_EQ(AttrAt(3, 0), 0x07);
  int col, row;
  GetCursorPos(col, row);
  EXPECT_EQ(col, 2);
  EXPECT_EQ(row, 1);
  ShellClose(sh);
}

TEST(ShellModel, RepaintRestoresTheScreenExactly) {
  Shell sh;
  sh.cols = 80;
  sh.rows = 25;
  ShellModelFeed(sh, "\x1b[38;5;202mx\x1b[0m\xc3\xa9\xe4\xb8\x80z\x1b[3;7H\x1b[?25l");
  std::string out = ShellRepaint(sh);
  EXPECT_NE(out.find("\x1b[0;38;5;202;49mx"), std::string::npos);
  // a wide character takes two cells and is sent once
  EXPECT_NE(out.find("\x1b[0;39;49m\xc3\xa9\xe4\xb8\x80z"), std::string::npos);
  // the cursor goes back to its place, hidden as the shell left it
  std::string tail = out.substr(out.size() - 20);
  EXPECT_NE(tail.find("\x1b[3;7H"), std::string::npos);
  EXPECT_EQ(out.find("\x1b[?25h"), std::string::npos);
  ShellClose(sh);
}

TEST(ShellProcess, RunsFreezesResumesAndEnds) {
  StartHeadless();
  Shell sh;
  ASSERT_TRUE(ShellStart(sh, "/bin/sh", 80, 25));
  ShellWrite(sh, "printf 'A\\033[31mB\\033[0m\\n'\n");
  ASSERT_TRUE(WaitFor([&] {
    ShellPassOutput(sh);
    ShellToDisplay(sh);
    for (int r = 1; r < 25; ++r) { // row 0 holds the echo of the command
      size_t at = RowText(r).find("AB");
      if (at != std::string::npos && AttrAt(int(at) + 1, r) == 0x04) return true;
    }
    return false;
  })) << RowText(0)
      << "|" << RowText(1) << "|" << RowText(2);
  ShellFreeze(sh);
  EXPECT_TRUE(WaitFor([&] { return ProcState(sh.pid) == 'T'; }));
  ShellResume(sh);
  EXPECT_TRUE(WaitFor([&] { return ProcState(sh.pid) != 'T'; }));
  ShellWrite(sh, "exit 3\n");
  ASSERT_TRUE(WaitFor([&] {
    ShellPassOutput(sh);
    return ShellEnded(sh);
  }));
  EXPECT_EQ(sh.exitStatus, 3);
  ShellClose(sh);
}

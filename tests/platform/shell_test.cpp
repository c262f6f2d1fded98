// The resident run's shell: screen model, display conversion, repaint and
// process control on a real pseudo-terminal.
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/backend.h"
#include "platform/display.h"
#include "platform/shell.h"

using namespace platform;

namespace {
// A /proc file's first line, or "" when the process has gone. Read through
// getline: a process that ends between the open and the read fails the
// read (ESRCH), which a stream buffer iterator would throw out of the test.
std::string ProcLine(const std::string& path) {
  std::ifstream in(path);
  std::string s;
  std::getline(in, s);
  return s;
}

char ProcState(int pid) {
  const std::string s = ProcLine("/proc/" + std::to_string(pid) + "/stat");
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
  std::string tail = out.substr(out.size() - 60);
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

TEST(ShellModel, OutputAtRestOnlyBetweenSequences) {
  // every cut of a stream with a control sequence, a string sequence, a
  // character set designation and a wide UTF-8 character
  const std::string stream = "a\x1b[38;5;202mb\x1b]0;title\x07"
                             "c\x1b(0q\x1b(B\xe4\xb8\x80"
                             "d";
  // the cuts after which the stream is at rest: after a, m, b, BEL, c, 0, q, B
  // and the last byte of the wide character
  const std::set<size_t> atRest = {1, 12, 13, 23, 24, 27, 28, 31, 34};
  for (size_t cut = 1; cut < stream.size(); ++cut) {
    Shell sh;
    ShellModelFeed(sh, stream.substr(0, cut));
    const bool expected = atRest.count(cut) > 0;
    EXPECT_EQ(ShellOutputAtRest(sh), expected) << cut;
    ShellClose(sh);
  }
}

TEST(ShellModel, InputModesAreTrackedAndHandedBack) {
  Shell sh;
  ShellModelFeed(sh, "\x1b[?1h\x1b=\x1b[?2004h\x1b[?1000;1006h\x1b[?1049h");
  EXPECT_EQ(ShellModesOff(sh), "\x1b[?1l\x1b>\x1b[?2004l\x1b[?1006l\x1b[?1000l");
  EXPECT_EQ(ShellModesOn(sh), "\x1b[?1h\x1b=\x1b[?2004h\x1b[?1000h\x1b[?1006h");
  // the repaint ends in the program's modes; leaving switches them off and
  // brings the normal screen back
  std::string repaint = ShellRepaint(sh);
  EXPECT_EQ(repaint.substr(repaint.size() - ShellModesOn(sh).size()), ShellModesOn(sh));
  EXPECT_EQ(ShellLeaveTerminal(sh), ShellModesOff(sh) + "\x1b[?1049l");
  ShellModelFeed(sh, "\x1b[?1049l\x1b[?1l\x1b>\x1b[?2004l\x1b[?1000l\x1b[?1006l");
  EXPECT_EQ(ShellLeaveTerminal(sh), "");
  ShellClose(sh);
}

TEST(ShellProcess, OutputDuringAHoldIsKeptAndShownAfter) {
  StartHeadless();
  Shell sh;
  ASSERT_TRUE(ShellStart(sh, "/bin/sh", 80, 25));
  ShellHoldOutput(sh, true);
  ShellWrite(sh, "echo HELD\n");
  ASSERT_TRUE(WaitFor([&] {
    ShellPassOutput(sh);
    size_t first = sh.held.find("HELD"); // the echo, then the output
    return first != std::string::npos && sh.held.find("HELD", first + 4) != std::string::npos;
  }));
  ShellToDisplay(sh);
  for (int r = 0; r < 25; ++r) EXPECT_EQ(RowText(r).find("HELD"), std::string::npos) << r;
  ShellHoldOutput(sh, false);
  EXPECT_TRUE(sh.held.empty());
  ShellToDisplay(sh);
  // the echo of the command and its output
  int shown = 0;
  for (int r = 0; r < 25; ++r) shown += RowText(r).find("HELD") != std::string::npos;
  EXPECT_EQ(shown, 2);
  ShellHangUp(sh);
  EXPECT_TRUE(WaitFor([&] { return ShellEnded(sh); }));
  ShellClose(sh);
}

TEST(ShellModel, LongPlainOutputLeavesTheSameScreen) {
  // plain lines (some wrapping, some wide), then colours and a clear, then
  // more lines, ending with a half-filled screen after a clear
  std::string out;
  for (int i = 0; i < 400; ++i)
    out +=
        "line " + std::to_string(i) + (i % 7 ? "\r\n" : std::string(90, 'w') + "\xe4\xb8\x80\r\n");
  out += "\x1b[31mred\x1b[0m\r\n\x1b[2J\x1b[H";
  for (int i = 0; i < 300; ++i) out += "\tafter " + std::to_string(i) + "\xc3\xa9\r\n";
  out += "\x1b[H\x1b[2J";
  for (int i = 0; i < 120; ++i) out += "tail " + std::to_string(i) + "\r\n";
  out += "\x1b[4;1H\x1b[1mcursor here";
  for (int rows : {25, 40}) {
    Shell fast, slow;
    fast.rows = slow.rows = rows;
    ShellFeedOutput(fast, out);
    ShellModelFeed(slow, out);
    EXPECT_EQ(ShellRepaint(fast), ShellRepaint(slow)) << rows;
    ShellClose(fast);
    ShellClose(slow);
  }
}

namespace {
// The processes of a session, from /proc: (pid, comm, state).
struct P {
  int pid;
  std::string comm;
  char state;
};
std::vector<P> Session(int sid) {
  std::vector<P> out;
  for (const auto& e : std::filesystem::directory_iterator("/proc")) {
    const std::string name = e.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string s = ProcLine((e.path() / "stat").string());
    size_t open = s.find('('), close = s.rfind(')');
    if (open == std::string::npos || close == std::string::npos) continue;
    std::istringstream rest(s.substr(close + 2));
    char state;
    int ppid, pgrp, session;
    if (!(rest >> state >> ppid >> pgrp >> session) || session != sid) continue;
    out.push_back(P{std::stoi(name), s.substr(open + 1, close - open - 1), state});
  }
  return out;
}
} // namespace

TEST(ShellProcess, NestedShellsNeverSeeTheirJobStop) {
  // the foreground job under an interactive shell inside the shell, and
  // under a chain of sh -c: held while frozen, never reported, still in front
  const struct {
    const char* name;
    std::vector<std::string> lines; // typed in turn, each once the last one runs
  } cases[] = {
      {"bash in bash",
       {"exec bash --norc --noprofile -i\n", "bash --norc --noprofile -i\n", "cat\n"}},
      {"sh -c chain", {"exec bash --norc --noprofile -i\n", "sh -c 'sh -c \"sh -c cat\"'\n"}},
      // a process of the session whose parent has ended is held too
      {"orphan", {"exec bash --norc --noprofile -i\n", "(sleep 77 &); cat\n"}},
  };
  StartHeadless();
  for (const auto& c : cases) {
    Shell sh;
    ASSERT_TRUE(ShellStart(sh, "/bin/sh", 80, 25)) << c.name;
    ShellHoldOutput(sh, true); // the shell's output collects in sh.held
    auto count = [&](const char* comm) {
      int n = 0;
      for (const P& p : Session(sh.pid)) n += p.comm == comm;
      return n;
    };
    for (const std::string& line : c.lines) {
      const size_t before = sh.held.size();
      ShellWrite(sh, line);
      // the echo of the line and then a prompt or the job's start
      EXPECT_TRUE(WaitFor([&] {
        ShellPassOutput(sh);
        return sh.held.size() > before + line.size() || count("cat") > 0;
      })) << c.name;
    }
    ASSERT_TRUE(WaitFor([&] { return count("cat") == 1; })) << c.name;
    ShellFreeze(sh);
    EXPECT_TRUE(WaitFor([&] {
      for (const P& p : Session(sh.pid))
        if (p.state != 'T') return false;
      return true;
    })) << c.name
        << ": a process of the session runs on";
    ShellResume(sh);
    ShellWrite(sh, "hello\n");
    // the terminal's echo and cat's copy: cat still reads the terminal
    EXPECT_TRUE(WaitFor([&] {
      ShellPassOutput(sh);
      size_t first = sh.held.find("hello");
      return first != std::string::npos && sh.held.find("hello", first + 5) != std::string::npos;
    })) << c.name
        << ": " << sh.held;
    EXPECT_EQ(sh.held.find("Stopped"), std::string::npos) << c.name << ": " << sh.held;
    EXPECT_EQ(sh.held.find("not found"), std::string::npos) << c.name << ": " << sh.held;
    // an orphan that ends is reaped by the run it was handed to
    for (const P& p : Session(sh.pid)) {
      if (p.comm != "sleep") continue;
      ::kill(p.pid, SIGKILL);
      const std::string proc = "/proc/" + std::to_string(p.pid);
      EXPECT_TRUE(WaitFor([&] { return !ShellEnded(sh) && ::access(proc.c_str(), F_OK) != 0; }))
          << c.name << ": the ended orphan stays a zombie";
    }
    ShellHangUp(sh);
    EXPECT_TRUE(WaitFor([&] { return ShellEnded(sh); })) << c.name;
    ShellClose(sh);
  }
}

TEST(ShellProcess, AShellThatCannotRunSaysWhy) {
  StartHeadless();
  Shell sh;
  EXPECT_FALSE(ShellStart(sh, "/nonexistent/shell", 80, 25));
  EXPECT_EQ(ShellStartFailure,
            "cannot start the shell /nonexistent/shell: No such file or directory");
  EXPECT_FALSE(ShellStart(sh, "/dev/null", 80, 25));
  EXPECT_NE(ShellStartFailure.find("/dev/null: Permission denied"), std::string::npos);
}

TEST(ShellModel, WideGlyphsAreBlanksInDisplayMemoryAndComeBackWhole) {
  StartHeadless();
  Shell sh;
  ShellModelFeed(sh, "a\xe4\xb8\x80"
                     "b\x1b[31m\xe4\xb8\x80\x1b[0m");
  ShellToDisplay(sh);
  EXPECT_EQ(RowText(0).substr(0, 6), "a  b  ");
  EXPECT_EQ(AttrAt(4, 0), 0x04); // the colour stays
  EXPECT_NE(ShellRepaint(sh).find("a\xe4\xb8\x80"
                                  "b"),
            std::string::npos);
  ShellClose(sh);
}

/*
 * Checks exit handlers, program arguments, the environment, the exit status and the scripted
 * printer port. With the headless backend a Halt arrives as a HaltException that the test can
 * catch. With the backend set to None it ends the process, so those cases run in forked children.
 * Handlers outlive a single test, so tests that record their order call ResetExitProcs first.
 */
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include "platform/backend.h"
#include "platform/internal.h"
#include "platform/printer.h"
#include "platform/process.h"

using namespace platform;

TEST(Process, HaltRunsHandlersLastFirstOnce) {
  StartHeadless();
  ResetExitProcs();
  std::string order;
  AddExitProc([&] { order += "tables "; });
  AddExitProc([&] { order += "indexes "; });
  AddExitProc([&] { order += "memos "; });
  try {
    Halt(221);
    FAIL() << "Halt returned";
  } catch (const HaltException& h) {
    EXPECT_EQ(h.code, 221);
  }
  EXPECT_EQ(order, "memos indexes tables ");
  order.clear();
  // The first Halt used up the handlers, so this one still throws but appends nothing to the
  // cleared string.
  EXPECT_THROW(Halt(0), HaltException);
  EXPECT_EQ(order, "");
}

TEST(Process, AHandlerThatHaltsLeavesTheRestToRunOnce) {
  StartHeadless();
  ResetExitProcs();
  std::string order;
  AddExitProc([&] { order += "a"; });
  AddExitProc([&] {
    order += "b";
    // This nested Halt must not run "b" again. "a" still gets its single turn, and the code that
    // reaches the catch is 5, not 1.
    Halt(5);
  });
  try {
    Halt(1);
  } catch (const HaltException& h) {
    EXPECT_EQ(h.code, 5);
  }
  EXPECT_EQ(order, "ba");
}

TEST(Process, ArgsAndEnvironment) {
  char a0[] = "tavo", a1[] = "notsr";
  char* argv[] = {a0, a1, nullptr};
  SetArgs(2, argv);
  // The program name is not counted, so argc 2 gives 1. An index past the end gives an empty
  // string.
  EXPECT_EQ(ParamCount(), 1);
  EXPECT_EQ(ParamStr(1), "notsr");
  EXPECT_EQ(ParamStr(2), "");
  setenv("TAVO_TEST_VAR", "x", 1);
  EXPECT_EQ(GetEnv("TAVO_TEST_VAR"), "x");
  unsetenv("TAVO_TEST_VAR");
  EXPECT_FALSE(HasEnv("TAVO_TEST_VAR"));
  EXPECT_EQ(GetEnv("TAVO_TEST_VAR"), "");
  // The directory the test program was built into.
  EXPECT_EQ(ProgramDir(), std::filesystem::canonical(TAVO_BINARY_DIR "/tests/platform").string());
}

TEST(Printer, ScriptedStatusesAndBytes) {
  StartHeadless();
  EXPECT_EQ(PrinterPortStatus(), kPrnSelected | kPrnNotBusy);
  EXPECT_EQ(WritePrinterPort("A", 1).written, 1u);
  const uint8_t offline = kPrnNotBusy, paperOut = kPrnOutOfPaper | kPrnSelected;
  const uint8_t ready = kPrnSelected | kPrnNotBusy;
  // One status per byte: a write stops at the first byte refused.
  ScriptPrinterStatus({ready, offline, paperOut, ready});
  // "B" consumes ready and "C" meets offline, which leaves paperOut for the next call.
  PortReport r = WritePrinterPort("BCD", 3);
  EXPECT_EQ(r.written, 1u);
  EXPECT_EQ(r.status, offline);
  r = WritePrinterPort("CD", 2);
  EXPECT_EQ(r.written, 0u);
  EXPECT_EQ(r.status, paperOut);
  r = WritePrinterPort("CD\f", 3); // the last status repeats
  EXPECT_EQ(r.written, 3u);
  EXPECT_EQ(r.status, ready);
  // "A" was accepted before the script began. Refused bytes leave no trace, so "C" appears once
  // although it was offered three times.
  EXPECT_EQ(PrintedBytes(), "ABCD\f");
  ClearPrintedBytes();
  EXPECT_EQ(PrintedBytes(), "");
}

// Exit statuses are 8 bits: an error code that does not fit ends the program
// with 1, never with the code's low byte (1005 would read as 237).
TEST(Halt, ExitStatusIsTheCodeWhenItFitsElseOne) {
  struct Case {
    int code, status;
  } cases[] = {{0, 0}, {160, 160}, {255, 255}, {256, 1}, {1005, 1}, {-1, 1}};
  for (const Case& c : cases) {
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // After the fork this changes only the child's copy of the backend.
      detail::backend = detail::Backend::None;
      Halt(c.code);
    }
    int st = 0;
    ASSERT_EQ(::waitpid(pid, &st, 0), pid);
    // A child killed by a signal has no exit status to compare.
    ASSERT_TRUE(WIFEXITED(st)) << c.code;
    EXPECT_EQ(WEXITSTATUS(st), c.status) << c.code;
  }
}

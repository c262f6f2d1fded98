// The loop between the terminal, the shell's pseudo-terminal and the 18.2 Hz
// tick. Idle, it sleeps until a byte comes; the tick runs only while a
// request waits.
#include "resident/loop.h"

#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/display.h"
#include "platform/keyboard.h"
#include "platform/process.h"
#include "platform/shell.h"
#include "resident/install.h"
#include "resident/kernel.h"
#include "resident/popup.h"
#include "resident/route.h"
#include "resident/swap.h"

namespace resident {

namespace {

platform::Shell shell;
KeyRoute route;
bool poppedUp = false;
bool endRegistered = false;

void PassKeys(const std::string& bytes) {
  platform::ShellWrite(shell, RouteKeys(route, bytes, platform::MonotonicMs()));
}

void UpdateBusy() {
  if (platform::ShellOutputAtRest(shell))
    Kernel.busy &= uint16_t(~kBusyVideo);
  else
    Kernel.busy |= kBusyVideo;
}

// During a pop-up: the hot key is consumed, the shell's output kept.
bool hotKeyInPopup = false;
bool PopupKeyFilter(const platform::KeyEvent& ev) {
  const bool hot = KernelKey(ev.hw, ev.shift);
  if (hot) hotKeyInPopup = true;
  return hot;
}
// While the terminal is too small: the hot key gives up the pop-up.
bool HotKeySeen() {
  const bool seen = hotKeyInPopup;
  hotKeyInPopup = false;
  return seen;
}
void PopupShellOutput() {
  if (!platform::ShellPassOutput(shell)) platform::SetSideInput(-1, nullptr);
}
void PopupResize(int cols, int rows) { platform::ShellResize(shell, cols, rows); }
std::string BesideRepaint() {
  return platform::ShellRepaintBeside(shell, platform::VideoColumns());
}

void EnterPopup() {
  poppedUp = true;
  platform::ShellFreeze(shell);
  platform::ShellHoldOutput(shell, true);
  platform::SetSideInput(shell.master, PopupShellOutput);
  platform::SetResizeHook(PopupResize);
  platform::SetBesideRepaint(BesideRepaint);
  platform::SetKeyFilter(PopupKeyFilter);
  hotKeyInPopup = false;
  platform::SetSizeWaitEscape(HotKeySeen);
  platform::TerminalWrite(platform::ShellDrawModes(shell));
  platform::ShellToDisplay(shell);
  platform::ClearKeyBuffer();
  const std::string typed = TakeHeldKeys(route);
  if (!typed.empty()) platform::FeedTerminalInput(typed);
}

void LeavePopup() {
  platform::ClearKeyBuffer();
  platform::SetKeyFilter(nullptr);
  platform::SetSizeWaitEscape(nullptr);
  platform::SetResizeHook(nullptr);
  platform::SetBesideRepaint(nullptr);
  platform::SetSideInput(-1, nullptr);
  platform::ShellRepaintTerminal(shell);
  platform::ShellHoldOutput(shell, false);
  platform::ShellResume(shell);
  poppedUp = false;
  UpdateBusy();
}

// SIGHUP, SIGTERM or the program's end: the shell's session is hung up and
// the terminal left as the user had it. A fatal error inside a pop-up runs
// the handlers too, but the shell goes on: this one is registered again.
void EndOfRun() {
  if (platform::CleaningUp()) return; // an abandoned pop-up's files closed
  endRegistered = false;
  if (platform::HaltCaught()) return;
  if (poppedUp) platform::ShellRepaintTerminal(shell);
  platform::TerminalWrite(platform::ShellLeaveTerminal(shell));
  platform::ShellHangUp(shell);
  SwapUnload();
}

void RegisterEnd() {
  platform::AddExitProc(EndOfRun);
  endRegistered = true;
}

void RunPopupFromLoop(int slot) {
  RunPopup(slot);
  if (!endRegistered) RegisterEnd();
}

// The hot key after a fatal error: a notice on the bottom row for 2 seconds
// over the held shell.
void ShowOffNotice() {
  EnterPopup();
  ShowSwapMessage("Tavo's pop-up is off after error " + std::to_string(Kernel.offAfterError) +
                  "; restart tavo to use it");
  platform::Delay(2000);
  RestoreSwapRow();
  LeavePopup();
}

void Loop() {
  for (;;) {
    int timeout = KernelWaitMs(platform::MonotonicMs());
    if (timeout < 0 && !route.decoder.pending.empty()) {
      timeout = int(platform::kEscDelayMs);
    }
    const int what = platform::WaitTerminalOrShell(shell, timeout);
    if (what & platform::kTerminalResized) {
      int cols, rows;
      platform::TerminalSize(cols, rows);
      platform::ShellResize(shell, cols, rows);
    }
    if (what & platform::kShellOutput) {
      if (!platform::ShellPassOutput(shell) && platform::ShellEnded(shell)) return;
      UpdateBusy();
    }
    if (what & platform::kTerminalInput) PassKeys(platform::ReadTerminalBytes());
    if (!route.decoder.pending.empty())
      platform::ShellWrite(shell, RouteTimeout(route, platform::MonotonicMs()));
    const int slot = KernelAdvance(platform::MonotonicMs());
    if (Kernel.noticeDue) {
      Kernel.noticeDue = false;
      ShowOffNotice();
    }
    if (slot != 0) {
      RunPopupFromLoop(slot);
    } else if (Kernel.pending == 0 && !route.held.empty()) {
      platform::ShellWrite(shell, TakeHeldKeys(route)); // the request was dropped
    }
    if (platform::ShellEnded(shell)) {
      while (platform::ShellPassOutput(shell) && platform::WaitTerminalOrShell(shell, 0) != 0) {
      }
      return;
    }
  }
}

// Going resident: the shell starts in a pseudo-terminal of the terminal's
// size; what the program wrote before (the banner) is shown on a cleared
// screen and fed to the model, so that the model matches the terminal.
void Stay() {
  if (platform::IsHeadless()) return; // no terminal to pass through: refused
  int cols = 80, rows = 25;
  platform::TerminalSize(cols, rows);
  if (!platform::ShellStart(shell, "", cols, rows)) {
    platform::ErrorLine("tavo: " + platform::ShellStartFailure);
    return;
  }
  int col, row;
  platform::GetCursorPos(col, row);
  std::string shown = "\x1b[0m\x1b[H\x1b[2J";
  if (row > 0) shown += platform::DisplayRowsText(0, row - 1);
  platform::ShellShow(shell, shown);
  Frame.enter = EnterPopup;
  Frame.leave = LeavePopup;
  RegisterEnd();
  Loop();
  // The shell has ended: the run ends with its status.
  const int status = shell.exitStatus;
  platform::Halt(status);
}

} // namespace

void InitResidentLoop() { StayResident = Stay; }

} // namespace resident

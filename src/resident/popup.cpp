// The pop-up run: swap in, the pop-up procedure, swap out; a fatal error
// inside switches the pop-ups off.
#include "resident/popup.h"

#include "errors/errors.h"
#include "platform/backend.h"
#include "platform/console.h"
#include "platform/display.h"
#include "platform/keyboard.h"
#include "platform/process.h"
#include "resident/kernel.h"
#include "resident/swap.h"

namespace resident {

PopupFrame Frame;
void (*PopupAbandonedCleanup)() = nullptr;

namespace {

void Unload() {
  Kernel.popupsOff = true;
  Kernel.ready = false;
  SwapUnload();
}

// A failed exchange: the message on the bottom row until a key, then the
// shell goes on without the pop-up.
void SwapFailed() {
  ShowSwapMessage(kSwapFatal);
  platform::ClearKeyBuffer();
  platform::ReadKeyEvent();
  RestoreSwapRow();
}

} // namespace

void RunPopup(int slot) {
  if (slot < 1 || slot > kHotKeySlots || !Kernel.slots[slot - 1].used) return;
  KernelPopupBegin(slot);
  if (SwapFileMissing()) {
    platform::RingBell();
    KernelPopupEnd(slot);
    return;
  }
  if (Frame.enter) Frame.enter();
  bool fatal = false;
  if (!SwapIn()) {
    SwapFailed();
    fatal = true;
    Kernel.offAfterError = 5;
  } else {
    const bool wait = errors::WaitAfterError;
    errors::WaitAfterError = true; // the report stays until a key
    platform::SetHaltThrows(true);
    try {
      Kernel.slots[slot - 1].proc();
    } catch (const platform::PopupAbandoned&) {
      // back to the shell, the pop-up still there: files closed, stacks
      // emptied, the image swapped out as after an Exit
      if (PopupAbandonedCleanup) PopupAbandonedCleanup();
      platform::RunExitProcsKept();
    } catch (const platform::HaltException& h) {
      fatal = true;
      Kernel.offAfterError = uint16_t(h.code ? h.code : 1);
      platform::KeepRowsAfterExit(-1, -1); // the shell's screen comes back instead
      platform::ConsoleWindow(1, 1, platform::VideoColumns(), platform::VideoRows());
    }
    platform::SetHaltThrows(false);
    errors::WaitAfterError = wait;
    if (!fatal && !SwapOut()) {
      SwapFailed();
      fatal = true;
      Kernel.offAfterError = 5;
    }
  }
  if (fatal) Unload();
  if (Frame.leave) Frame.leave();
  KernelPopupEnd(slot);
}

} // namespace resident

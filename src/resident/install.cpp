#include "resident/install.h"

#include "errors/errors.h"
#include "platform/backend.h"
#include "platform/console.h"
#include "platform/display.h"
#include "platform/heap.h"
#include "platform/keyboard.h"
#include "platform/process.h"
#include "platform/shell.h"
#include "resident/kernel.h"
#include "resident/swap.h"

namespace resident {

void (*StayResident)() = nullptr;
PopupFrame Frame;
void (*PopupAbandonedCleanup)() = nullptr;

uint32_t MemoryInUse() { return uint32_t(platform::HeapTop() / 16) + 1; }

uint32_t MemoryAllocated() { return uint32_t(platform::HeapSize() / 16); }

void GoResident(uint32_t paragraphs, int exitCode, const std::string& swapFile1,
                const std::string& swapFile2, bool swap) {
  // The process ends with the shell's status, not exitCode: the resident run
  // ends when the shell does.
  (void)exitCode;
  const bool ready = Kernel.ready;
  Kernel.ready = false;
  auto refuse = [&] {
    platform::HeapSetLimit(platform::HeapSize());
    Kernel.ready = ready;
  };
  if (paragraphs < MemoryInUse() || paragraphs > MemoryAllocated() || !StayResident) {
    refuse();
    return;
  }
  // The pop-up gets no heap past the resident image.
  platform::HeapSetLimit(size_t(paragraphs) * 16);
  if (swap) {
    switch (SetupSwapping(size_t(paragraphs) * 16, swapFile1, swapFile2)) {
    case SwapSetup::NoMedium:
      if (!SwapSetupFailure.empty()) platform::ErrorLine("tavo: swap files: " + SwapSetupFailure);
      refuse();
      return;
    case SwapSetup::CopyFailed:
      platform::ConsoleWriteLnKept(kSwapSetupFailed);
      platform::Halt(1);
    case SwapSetup::On:
      break;
    }
  }
  Kernel.ready = ready;
  StayResident();
  // The loop could not start.
  DisablePopups();
  SwapUnload();
  refuse();
}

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
      platform::ConsoleWindow(1, 1, platform::kColumns, platform::VideoRows());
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

#include "resident/install.h"

#include "platform/console.h"
#include "platform/heap.h"
#include "platform/process.h"
#include "platform/shell.h"
#include "resident/kernel.h"
#include "resident/swap.h"

namespace resident {

void (*StayResident)() = nullptr;

// A heap top of 100 bytes gives 100 / 16 + 1 = 7 paragraphs, which cover it; an exact 160 gives
// 11, one to spare.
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

} // namespace resident

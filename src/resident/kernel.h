// The resident kernel: the hot-key table, the busy word, the pending request
// and the ready flag, and the decisions taken on each key and each tick. It
// holds no terminal or process code; the loop that feeds it lives beside it.
#pragma once
#include <cstdint>

namespace resident {

using PopupProc = void (*)();

constexpr int kHotKeySlots = 8;
constexpr uint8_t kMaxScan = 88;
constexpr uint16_t kPendingTimeout = 36; // ticks, about 2 seconds
constexpr unsigned kTickMs = 55;         // 18.2 Hz

// Busy word. On this platform the one service a pop-up must not cut into is
// the screen's: shell output half-way through a sequence holds the video
// bit until the sequence is complete.
constexpr uint16_t kBusyVideo = 0x0008;
constexpr uint16_t kBusyPoppedUp = 0x0800;

struct HotKeySlot {
  PopupProc proc = nullptr;
  bool used = false;
  bool active = false; // a pop-up of this slot is pending or running
};

struct KernelState {
  HotKeySlot slots[kHotKeySlots];
  uint8_t slotOfScan[kMaxScan + 1] = {}; // 1-based slot number, 0 = none
  uint8_t maskOfScan[kMaxScan + 1] = {};
  uint16_t busy = 0;
  uint16_t pending = 0; // ticks left; 0 = no request
  int pendingSlot = 0;  // 1-based
  bool ready = false;
  uint16_t timeout = kPendingTimeout;
  bool popupsOff = false;     // after a fatal error: no pop-up
  uint16_t offAfterError = 0; // the fatal error that switched the pop-up off
  bool noticeDue = false;     // the hot key came after it: a notice is due
  // When the pending request's next tick is due (monotonic ms); 0 until the
  // clock starts. It keeps its phase whatever keys come meanwhile.
  uint64_t nextTickMs = 0;
};
extern KernelState Kernel;

void KernelReset();

// Registers a hot key: low byte the PC scan code (1..88), high byte the
// exact Alt/Ctrl/Shift mask (BIOS bits 0-3). False when the scan code is out
// of range or taken, or all eight slots are used.
// stack is where the application called it; a pop-up here runs on the
// process's own stack, so it is not kept.
bool DefineHotKey(uint16_t hotKey, PopupProc proc, const void* stack);
void EnablePopups();
void DisablePopups();

// The keyboard decision for one key event (hardware scan code and shift
// mask). True: the key is a hot key and is consumed; a request is recorded
// when the kernel is ready, the slot idle and nothing pending.
bool KernelKey(uint8_t hwScan, uint8_t shift);
// One timer tick: counts a pending request down while the kernel is busy and
// drops it at 0. Returns the slot (1-based) to pop up now, or 0.
int KernelTick();
// The slot to pop up at once (ready, pending, not busy), or 0.
int KernelPopupDue();
// The clock of a pending request at `now`: starts it for a request just
// recorded and runs every tick that is due. Returns the slot to pop up, or 0.
int KernelAdvance(uint64_t now);
// Milliseconds until the next tick is due, or -1 when nothing is pending.
int KernelWaitMs(uint64_t now);
// A pop-up of `slot` starts / ends: the flags of the run.
void KernelPopupBegin(int slot);
void KernelPopupEnd(int slot);

} // namespace resident

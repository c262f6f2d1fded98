/*
 * Decides when a hot key opens a pop-up, working on the one shared Kernel state. KernelKey turns a
 * matching key into a pending request; KernelAdvance returns its slot at once, or counts the
 * request down while the busy word is set. The caller runs the pop-up between KernelPopupBegin and
 * KernelPopupEnd, and no new request is recorded in between. Slot numbers are 1-based, so 0 can
 * mean none.
 */
#include "resident/kernel.h"

namespace resident {

KernelState Kernel;

void KernelReset() { Kernel = KernelState{}; }

bool DefineHotKey(uint16_t hotKey, PopupProc proc, const void* /*stack*/) {
  const uint8_t scan = uint8_t(hotKey & 0xFF);
  const uint8_t mask = uint8_t(hotKey >> 8);
  if (scan == 0 || scan > kMaxScan || Kernel.slotOfScan[scan] != 0) return false;
  for (int i = 0; i < kHotKeySlots; ++i) {
    HotKeySlot& s = Kernel.slots[i];
    if (s.used) continue;
    s = HotKeySlot{proc, true, false};
    Kernel.slotOfScan[scan] = uint8_t(i + 1);
    Kernel.maskOfScan[scan] = mask;
    return true;
  }
  return false;
}

void EnablePopups() { Kernel.ready = true; }

void DisablePopups() { Kernel.ready = false; }

bool KernelKey(uint8_t hwScan, uint8_t shift) {
  if (hwScan == 0 || hwScan > kMaxScan) return false;
  const int slot = Kernel.slotOfScan[hwScan];
  // The modifiers must match exactly: with 0x08 stored, a shift of 0x28 matches because the upper
  // bits are cut off, but 0x0C does not.
  if (slot == 0 || (shift & 0x0F) != Kernel.maskOfScan[hwScan]) return false;
  if (Kernel.popupsOff) {
    // after a fatal error the hot key only says why nothing pops up
    if (Kernel.offAfterError == 0) return false;
    Kernel.noticeDue = true;
    return true;
  }
  HotKeySlot& s = Kernel.slots[slot - 1];
  if (Kernel.ready && !s.active && Kernel.pending == 0) {
    s.active = true;
    Kernel.pendingSlot = slot;
    Kernel.pending = Kernel.timeout;
    Kernel.nextTickMs = 0; // a new request: its own clock
  }
  return true; // consumed in every case
}

static void DropRequest() {
  if (Kernel.pendingSlot > 0) Kernel.slots[Kernel.pendingSlot - 1].active = false;
  Kernel.pending = 0;
  Kernel.pendingSlot = 0;
}

int KernelPopupDue() {
  if (!Kernel.ready || Kernel.pending == 0 || Kernel.busy != 0) return 0;
  return Kernel.pendingSlot;
}

int KernelAdvance(uint64_t now) {
  if (Kernel.pending == 0) return 0;
  if (Kernel.nextTickMs == 0) Kernel.nextTickMs = now + kTickMs;
  int slot = KernelPopupDue();
  // A late call catches up while the kernel is busy: with a tick due at 1055 and now at 1170,
  // ticks run for 1055, 1110 and 1165, and the next is due at 1220.
  while (slot == 0 && Kernel.pending != 0 && now >= Kernel.nextTickMs) {
    slot = KernelTick();
    Kernel.nextTickMs += kTickMs;
  }
  return slot;
}

int KernelWaitMs(uint64_t now) {
  if (Kernel.pending == 0) return -1;
  if (Kernel.nextTickMs == 0) return int(kTickMs);
  return Kernel.nextTickMs > now ? int(Kernel.nextTickMs - now) : 0;
}

int KernelTick() {
  if (Kernel.pending == 0) return 0;
  if (Kernel.busy != 0) {
    if (--Kernel.pending == 0) DropRequest();
    return 0;
  }
  return KernelPopupDue();
}

// slot names the pop-up's hot key; one pop-up runs at a time, so the
// kernel's state is the same whichever it is.
void KernelPopupBegin(int /*slot*/) {
  // Only the countdown ends here; the slot stays active until KernelPopupEnd.
  Kernel.pending = 0;
  Kernel.ready = false;
  Kernel.busy |= kBusyPoppedUp;
}

void KernelPopupEnd(int slot) {
  Kernel.busy &= uint16_t(~kBusyPoppedUp);
  if (slot > 0) Kernel.slots[slot - 1].active = false;
  Kernel.pendingSlot = 0;
  // After a fatal error RunPopup has already set popupsOff, so ready stays false.
  if (!Kernel.popupsOff) Kernel.ready = true;
}

} // namespace resident

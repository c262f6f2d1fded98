// The pop-up run over the resident shell.
#pragma once

namespace resident {

// Frame of a pop-up around the swap-in, the pop-up procedure and the swap-out
// (the loop freezes the shell and shows its screen; nothing when headless).
struct PopupFrame {
  void (*enter)() = nullptr;
  void (*leave)() = nullptr;
};
extern PopupFrame Frame;

// What a pop-up given up half-way (the terminal too small, Esc) leaves to
// undo besides closing the files: filled by the application.
extern void (*PopupAbandonedCleanup)();

// One pop-up of `slot` (1-based): the missing-swap-file bell, swap in, the
// procedure, swap out. A fatal error inside (the report has waited for a
// key) or a failed exchange unloads the kernel: no more pop-ups, the swap
// files deleted.
void RunPopup(int slot);

} // namespace resident

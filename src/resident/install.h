// The install layer: the memory figures, going resident and the pop-up run.
#pragma once
#include <cstdint>
#include <string>

namespace resident {

// Paragraphs (16 bytes) of the arena up to the top of the heap, plus 1.
uint32_t MemoryInUse();
// Paragraphs of the whole arena.
uint32_t MemoryAllocated();

// What going resident means on this platform: the pass-through loop over the
// user's shell (resident/loop.h). It returns only when the loop could not
// start. Tests put their own in.
extern void (*StayResident)();

// Refuses (returns) when the size lies outside MemoryInUse..MemoryAllocated,
// when swapping is asked for and no medium can take the image, or when the
// loop cannot start. A failed first copy ends the program with status 1.
// The exit code is the one of a resident end; here the program ends with the
// shell's status instead.
void GoResident(uint32_t paragraphs, int exitCode, const std::string& swapFile1,
                const std::string& swapFile2, bool swap);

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

// Hot-key names of the TAVO_HOTKEY setting ("Alt+Tab", "Alt+T", "Ctrl+]",
// "Alt+F10"): the hot key word and the name the banner shows ("ALT-TAB").
bool HotKeyFromName(const std::string& name, uint16_t& hotKey, std::string& shown);

} // namespace resident

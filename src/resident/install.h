// The install layer: the memory figures, going resident and the hot key's
// name.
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

// Hot-key names of the TAVO_HOTKEY setting ("Alt+Tab", "Alt+T", "Ctrl+]",
// "Alt+F10"): the hot key word and the name the banner shows ("ALT-TAB").
bool HotKeyFromName(const std::string& name, uint16_t& hotKey, std::string& shown);

} // namespace resident

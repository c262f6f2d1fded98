// Swapping the heap arena (the program's image) to two files while idle:
// the first holds the image that is not in memory, the second is the
// temporary of an exchange. Both live in a directory of their own for each
// run (mode 0700, the files 0600, never through a link).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/files.h"

namespace resident {

constexpr size_t kSwapBlock = 32768;
extern const char* const kSwapSetupFailed; // "Error attempting to swap memory - program aborting"
extern const char* const kSwapFatal;       // "Fatal error swapping between file and memory. ..."
extern const char* const kSwappingIn;      // "Swapping in..."
extern const char* const kSwappingOut;     // "Swapping out..."

// The disk services swapping uses; tests put failing ones in.
struct SwapDiskSlots {
  uint16_t (*writeAt)(platform::File&, uint64_t, const void*, size_t, size_t*);
  uint16_t (*readAt)(platform::File&, uint64_t, void*, size_t, size_t*);
  uint16_t (*freeSpace)(const std::string&, uint64_t&);
};
extern SwapDiskSlots SwapDisk;

struct SwapState {
  bool on = false;
  bool imageIn = true; // the program's image is in the arena
  std::string dir;     // the run's private directory
  std::string file1, file2;
  size_t size = 0; // bytes of the arena swapped
  // Blocks of the first file that hold data; the others are holes that read
  // as zero, so an untouched arena costs neither disk nor memory.
  std::vector<bool> data1;
};
extern SwapState Swap;

enum class SwapSetup { NoMedium, On, CopyFailed };
// Makes the private directory, tests the free space (more than twice the
// image) and makes the first copy of `bytes` of the arena; on success the
// arena's pages go back to the system. Names are 1 to 67 characters.
SwapSetup SetupSwapping(size_t bytes, const std::string& name1, const std::string& name2);
// Why the last set-up found no medium: the path and the system's reason.
extern std::string SwapSetupFailure;
// The exchange in each direction, with its message on the bottom row.
// False: a disk failure in the middle.
bool SwapIn();
bool SwapOut();
bool SwapFileMissing(); // the first file can no longer be found
// Deletes both files and the directory; swapping is off. An image that is
// out is read back first: the program goes on with its own heap.
void SwapUnload();

// The swap message row: blanks in the message attribute, the text from
// column 2 (0-based); the row and the cursor are kept and put back.
void ShowSwapMessage(const std::string& text);
void RestoreSwapRow();

} // namespace resident

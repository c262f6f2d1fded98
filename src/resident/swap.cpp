#include "resident/swap.h"

#include <algorithm>
#include <cstring>

#include "platform/display.h"
#include "platform/heap.h"
#include "platform/workdir.h"
#include "screen/saved_row.h"

namespace resident {

const char* const kSwapSetupFailed = "Error attempting to swap memory - program aborting";
const char* const kSwapFatal =
    "Fatal error swapping between file and memory. Exit this shell, run tavo again.";
const char* const kSwappingIn = "Swapping in...";
const char* const kSwappingOut = "Swapping out...";

SwapDiskSlots SwapDisk = {platform::FileWriteAt, platform::FileReadAt, platform::FreeSpace};
SwapState Swap;
std::string SwapSetupFailure;

namespace {

uint8_t* Area() { return static_cast<uint8_t*>(platform::HeapBase()); }

// Rounds up, so one byte past two full blocks makes three.
size_t Blocks(size_t size) { return (size + kSwapBlock - 1) / kSwapBlock; }

// n must not exceed kSwapBlock, the size of the zero block compared with.
bool IsZero(const uint8_t* p, size_t n) {
  static const uint8_t zeros[kSwapBlock] = {};
  return std::memcmp(p, zeros, n) == 0;
}

// Writes the area to a new file in blocks; blocks of zeros stay holes.
bool WriteImage(const std::string& path, std::vector<bool>& data) {
  platform::File f;
  if (platform::FileCreatePrivate(path, f) != 0) return false;
  data.assign(Blocks(Swap.size), false);
  // Blocks whose pages were given back and not written since are zero:
  // they are not looked at (looking would bring every page back in).
  const std::vector<bool> written = platform::HeapBlocksWithData(kSwapBlock);
  bool ok = true;
  for (size_t b = 0; ok && b < data.size(); ++b) {
    const size_t off = b * kSwapBlock, n = std::min(kSwapBlock, Swap.size - off);
    if ((b < written.size() && !written[b]) || IsZero(Area() + off, n)) continue;
    size_t moved = 0;
    ok = SwapDisk.writeAt(f, off, Area() + off, n, &moved) == 0 && moved == n;
    data[b] = true;
  }
  if (ok) ok = platform::FileSeek(f, Swap.size) == 0 && platform::FileTruncate(f) == 0;
  if (platform::FileClose(f) != 0) ok = false;
  return ok;
}

// Reads a file written by WriteImage into the area, which must read as zero.
bool ReadImage(const std::string& path, const std::vector<bool>& data) {
  platform::File f;
  if (platform::FileOpen(path, f, true) != 0) return false;
  bool ok = true;
  for (size_t b = 0; ok && b < data.size(); ++b) {
    // A skipped block is right only because the area already reads as zero there.
    if (!data[b]) continue;
    const size_t off = b * kSwapBlock, n = std::min(kSwapBlock, Swap.size - off);
    size_t moved = 0;
    ok = SwapDisk.readAt(f, off, Area() + off, n, &moved) == 0 && moved == n;
  }
  platform::FileClose(f);
  return ok;
}

// Save what the area holds into the second file, load the first file's
// image, then the second file becomes the first.
bool Exchange() {
  std::vector<bool> data2;
  if (!WriteImage(Swap.file2, data2)) return false;
  platform::HeapReleasePages(); // the area reads as zero
  if (!ReadImage(Swap.file1, Swap.data1)) return false;
  platform::FileDelete(Swap.file1);
  if (platform::FileRename(Swap.file2, Swap.file1) != 0) return false;
  Swap.data1 = std::move(data2);
  return true;
}

constexpr uint8_t kSwapMessageAttr = 0x70; // black on light grey

screen::SavedRow savedRow; // the row under the swap message

// Modes 0 to 3 and 7 are the PC's text modes; in others the memory does not hold character and
// attribute pairs.
bool TextMode() {
  const uint8_t m = platform::VideoMode();
  return m <= 3 || m == 7;
}

void RemoveFiles() {
  platform::FileDelete(Swap.file1);
  platform::FileDelete(Swap.file2);
  if (!Swap.dir.empty()) platform::RemoveDir(Swap.dir);
}

} // namespace

void ShowSwapMessage(const std::string& text) {
  if (!TextMode()) return;
  // the BIOS's last row, at least row 24; the last one shown on a terminal
  // of 24 rows
  const int row = std::min(std::max(24, platform::VideoRows() - 1), platform::ShownRows() - 1);
  const int cols = platform::VideoColumns();
  uint8_t* cells = platform::VideoMemory() + size_t(row) * cols * 2;
  if (!savedRow.Saved()) savedRow.Save(row);
  for (int c = 0; c < cols; ++c) {
    cells[c * 2] = ' ';
    cells[c * 2 + 1] = kSwapMessageAttr;
  }
  for (size_t i = 0; i < text.size() && 2 + i < size_t(cols); ++i)
    cells[(2 + i) * 2] = uint8_t(text[i]);
  platform::SetCursorPos(savedRow.col, savedRow.cursorRow);
  platform::FlushScreen();
}

void RestoreSwapRow() { savedRow.Restore(); }

SwapSetup SetupSwapping(size_t bytes, const std::string& name1, const std::string& name2) {
  if (bytes == 0 || bytes > platform::HeapSize()) return SwapSetup::NoMedium;
  if (name1.empty() || name1.size() > 67 || name2.empty() || name2.size() > 67 || name1 == name2)
    return SwapSetup::NoMedium;
  std::string dir;
  SwapSetupFailure.clear();
  if (platform::MakePrivateDir(dir) != 0) {
    SwapSetupFailure = platform::PrivateDirFailure;
    return SwapSetup::NoMedium;
  }
  uint64_t free = 0;
  if (SwapDisk.freeSpace(dir, free) != 0 || free <= 2 * uint64_t(bytes)) {
    SwapSetupFailure = dir + ": not enough free space (more than " +
                       std::to_string(2 * uint64_t(bytes)) + " bytes needed)";
    platform::RemoveDir(dir);
    return SwapSetup::NoMedium;
  }
  Swap = SwapState{};
  Swap.dir = dir;
  Swap.file1 = dir + "/" + name1;
  Swap.file2 = dir + "/" + name2;
  Swap.size = bytes;
  if (!WriteImage(Swap.file1, Swap.data1)) {
    RemoveFiles();
    Swap = SwapState{};
    return SwapSetup::CopyFailed;
  }
  Swap.on = true;
  // The image now lives in the file: the arena's pages go back.
  platform::HeapReleasePages();
  Swap.imageIn = false;
  return SwapSetup::On;
}

bool SwapIn() {
  // With swapping off this counts as success, so RunPopup needs no separate path.
  if (!Swap.on || Swap.imageIn) return true;
  ShowSwapMessage(kSwappingIn);
  // Set before the exchange, so after a failure SwapUnload deletes the files without loading
  // file1.
  Swap.imageIn = true;
  const bool ok = Exchange();
  RestoreSwapRow();
  return ok;
}

bool SwapOut() {
  if (!Swap.on || !Swap.imageIn) return true;
  ShowSwapMessage(kSwappingOut);
  const bool ok = Exchange(); // leaves the pages released: the foreground's image is empty
  RestoreSwapRow();
  Swap.imageIn = false;
  return ok;
}

bool SwapFileMissing() {
  if (!Swap.on) return false;
  uint8_t attr = 0;
  return platform::GetFileAttr(Swap.file1, attr) != 0;
}

void SwapUnload() {
  // An empty dir means nothing was set up or it is already unloaded, so a repeated call does
  // nothing.
  if (Swap.dir.empty()) return;
  // The image is still in file1 here and must be loaded before RemoveFiles deletes it; the release
  // first gives ReadImage its zeroed area.
  if (Swap.on && !Swap.imageIn) {
    platform::HeapReleasePages();
    ReadImage(Swap.file1, Swap.data1);
  }
  RemoveFiles();
  Swap = SwapState{};
}

} // namespace resident

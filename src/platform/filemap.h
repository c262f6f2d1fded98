// Shared maps of open files. A shared map and the file's own reads and
// writes meet in one page cache: a store into a writable map reaches the
// file as a write does (it survives the program's end, even by kill -9), and
// a write reaches a read-only map at once.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/files.h"

namespace platform {

struct FileMap {
  uint8_t* data = nullptr;
  size_t bytes = 0; // length of the map; may pass the file's end
};

// Maps the first `bytes` bytes of an open file (at least one byte). The map
// may reach past the file's end: only bytes the file holds may be touched,
// and bytes written to the file later become readable without a new map.
// `writable` needs a file opened for writing. Any earlier map in `m` is
// given up first. Returns a DOS result code; `m` is empty on failure.
uint16_t FileMapShared(File& f, uint64_t bytes, bool writable, FileMap& m);
void FileUnmap(FileMap& m);

} // namespace platform

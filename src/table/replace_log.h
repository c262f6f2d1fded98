// The replace log: a record rewritten in place that straddles a page of the
// file goes through a small side file first. The kernel may stop a write
// killed by SIGKILL between two pages, which would leave a record that is
// neither the old nor the new one; with the side file, the next open for
// writing finishes such a write.
//
// Side file NAME.RP$ beside NAME.DBF (mode 0600), written whole at offset 0:
//   "TAVORP1\n", u64 file offset, u32 length, the bytes, u32 FNV-1a of all
//   that precedes it (little-endian). Anything else is a write that was cut
//   off before the table was touched, and is removed.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/files.h"

namespace table {

// Whether n bytes at pos lie in more than one page of the file.
bool StraddlesPage(uint64_t pos, size_t n);

std::string ReplaceLogPath(const std::string& tablePath);

// Writes the side file for bytes about to go to pos of the table; 0 or the
// I/O error (nothing was written to the table then).
uint16_t WriteReplaceLog(const std::string& tablePath, uint64_t pos, const uint8_t* bytes,
                         size_t n);
// Removes the side file once the table holds the bytes.
void DropReplaceLog(const std::string& tablePath);
// At an open for writing: a whole side file's bytes are written to the table
// (again), then the side file goes; 0 or the I/O error of that write.
uint16_t FinishReplaceLog(const std::string& tablePath, platform::File& table);

} // namespace table

// Copying one memo into the work file of a memo pack.
#pragma once
#include <cstdint>

#include "platform/files.h"

namespace memo {

// Copies the memo at block n of `from` (fromSize bytes) to the end of `to`
// (toSize bytes, kept up to date), starting on a block boundary; newBlock
// gets its block there. The copy ends in 26 26, also when the source memo
// ran to the end of its file without one. Returns 0, 1003 (n not inside the
// file), 1005 (a write failed) or the I/O result of a read.
uint16_t CopyMemo(platform::File& from, uint64_t fromSize, int32_t n, platform::File& to,
                  uint64_t& toSize, int32_t& newBlock);

} // namespace memo

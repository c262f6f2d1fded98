// The browse grid: a full-screen view of the current work area's table, one
// row per record and one column per field, with editing, append, delete,
// pack, go-to, find and search commands.
#pragma once
#include <cstdint>
#include <string>

namespace browse {

// Runs the grid over the current work area until Enter or Esc (or a pack that
// leaves no record). Returns at once without drawing when no table is open,
// the table is empty or the work area is at its end. The screen is not
// restored: the caller saves it.
void Browse(const std::string& options);

// Colours of deleted records, of the cursor cell on a deleted record and of
// the bars (key help, headings, status); kept for every later browse.
void SetBrowseColors(uint8_t deletedFg, uint8_t deletedBg, uint8_t deletedCursorFg,
                     uint8_t deletedCursorBg, uint8_t barFg, uint8_t barBg);

// Start-up: geometry, colours by display type, exit keys, EnterMove "S".
void InitBrowse();

} // namespace browse

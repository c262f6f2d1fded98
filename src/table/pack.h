// Whole-file operations: Pack, Search, and raw field access (Peek, Poke).
#pragma once
#include <cstdint>
#include <string>

namespace table {

// Removes the records marked deleted: the kept ones are copied into a new
// file beside the table, which replaces it in one rename (a kill at any
// moment leaves the old table or the packed one). Then the open indexes are
// rebuilt and the memo file is packed. Esc (when enabled) offers to abort;
// an aborted pack leaves the table as it was.
void Pack();

// The work file beside a table that a pack writes its copy into: the name
// with the last character of its extension replaced by "$" (TAVO.DB$).
std::string PackCopyPath(const std::string& path);
struct WorkArea;
// After the table's file was replaced by a new one under the same name:
// opens it, takes the writer's lock, and lets the old file go. 0 or the I/O
// result (the old file stays in use).
uint16_t TakeNewTableFile(WorkArea& wa);

// Finds text (case ignored, code page 437 letters included) in the raw
// records; field: in = restriction (0 any), out = field found or 0.
void Search(const std::string& text, uint8_t& field, bool fromTop);

// Raw text of one field of any record (field 0: the deletion flag).
void Peek(int32_t rec, uint8_t field, std::string& text);
void Poke(int32_t rec, uint8_t field, const std::string& text);

// Case-folding of the scan: a..z and the code-page pairs to one form.
uint8_t FoldCase(uint8_t c);

} // namespace table

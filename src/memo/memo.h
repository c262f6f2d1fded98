// The memo store: memo files beside tables, one per work area, holding the
// text of memo fields; reading a memo into the editor's line list, storing
// the list as a new copy, editing a memo field, and packing a memo file.
// Everything acts on the current work area of the table engine.
#pragma once
#include <cstdint>
#include <string>

#include "platform/files.h"
#include "table/workarea.h"

namespace memo {

struct MemoSlot {
  bool open = false;
  platform::File file;
  std::string name; // as opened: the table's base followed by ".DBT"
};

// Index 1..99 by work area; index 0 is unused.
extern MemoSlot MemoFiles[table::MaxWorkAreas + 1];
// Blocks read by the last ReadMemo: added to the abandoned-blocks count when
// that memo is stored anew.
extern int32_t BlocksRead;
// The last ReadMemo dropped lines beyond the editor's capacity.
extern bool MemoTruncated;

// Start-up: fills the table engine's memo slots and the form engine's
// memo-editor slot, and registers the handler that closes open memo files.
void InitMemo();

// base: the table's path with its extension removed; opens base + ".DBT".
void OpenMemoFile(const std::string& base);
void CloseMemoFile();
// The current work area's memo file on the disk: 0 or the I/O result.
uint16_t SyncMemoFile();
// Rewrites the next-free-block word of the memo file at path when it is not
// the one the file's size gives; true when it did. No file: nothing done.
bool RepairMemoHeader(const std::string& path);
// Creates base + ".DBT" as a new, empty memo file; never replaces a file.
// Returns 0 or the DOS result (80 when the file exists).
uint16_t CreateMemoFile(const std::string& base);
// Closes every memo file still open (the termination handler).
void CloseAllMemoFiles();
// The memo file name of the current work area's table, for messages.
std::string MemoFileName();
// The current work area's memo slot, or nullptr when none is open.
MemoSlot* CurrentMemo();

// Fills the editor's line list from the memo at block n (0: empty memo).
// preview: read only about one window of lines (the memo window under
// these editor options).
bool ReadMemo(int32_t n, bool preview = false, const std::string& options = "");
// Stores the editor's line list as a new copy; its block, or 0 when nothing
// was stored (an empty text, or a failure: see WriteFailed).
int32_t WriteMemo();
extern bool WriteFailed; // the last WriteMemo raised an error

void EditMemo(int32_t& block, const std::string& options);
void PackMemoFile();

// `path` with the extension of its name part (never of a directory) replaced
// by `ext`, or `ext` appended when the name has none.
std::string ReplaceExtension(const std::string& path, const std::string& ext);

} // namespace memo

// The log's files and its one record buffer.
#pragma once
#include <string>

#include "index/index.h"
#include "log/layout.h"

namespace logbook {

// LogRecord, the record buffer of work area 1, shared by every command.
extern LogBuffer LogRecord;

// DataDir, the log's directory: TAVO_DIR, else $XDG_DATA_HOME/tavo, else
// ~/.local/share/tavo.
std::string DataDir();

// The directory part of the log's paths: DataDir followed by "/" (none added
// when it already ends in one).
std::string LogDirectory();

// Builds the index at path with Index_On when the file does not exist.
void EnsureIndex(const std::string& path, const ndx::KeyMaker& key);

// For a writer, with the log's table open in the current work area (opened
// with Use(useText, buffer, size)): finishes a pack that was cut off
// (reopening the table), removes the work files a killed pack or build
// left, and repairs the table's header (count, end-of-file byte) and the
// memo file's next free block from what is on the disk.
void RepairLogFiles(const std::string& useText, void* buffer, uint16_t size);

// What the operator was told is stored reaches the disk: the table, the memo
// file and the indexes of the current work area (fdatasync each). Raises
// the I/O error with the table's name on a failure.
void SyncLog();

// Opens the log's table (with its memo file) in work area 1 over LogRecord, and
// both indexes, building or rebuilding an index that needs it.
void OpenLogFiles();

} // namespace logbook

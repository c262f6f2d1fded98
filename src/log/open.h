// The log's files and its one record buffer.
#pragma once
#include <string>

#include "log/layout.h"
#include "index/index.h"

namespace app {

// The record buffer of work area 1, shared by every command.
extern LogRecord Log;

// DataDir, the log's directory: TAVO_DIR, else $XDG_DATA_HOME/tavo, else
// ~/.local/share/tavo.
std::string DataDir();

// The directory part of the log's paths: DataDir followed by "/" (none added
// when it already ends in one).
std::string LogDirectory();

// Builds the index at path with Index_On when the file does not exist.
void EnsureIndex(const std::string& path, const ndx::KeyMaker& key);

// Opens the log's table, indexes and memo file and sets the colours and
// editor settings; run at the start of every MainMenu.
void OpenLog();

} // namespace app

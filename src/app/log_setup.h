// The log's files and its one record buffer.
#pragma once
#include <string>

#include "app/log_layout.h"
#include "index/index.h"

namespace app {

// The record buffer of work area 1, shared by every command.
extern LogRecord Log;

// The directory part of the log's paths: DataDir followed by "/" (none added
// when it already ends in one).
std::string LogDirectory();

// Builds the index at path with Index_On when the file does not exist.
void EnsureIndex(const std::string& path, const ndx::KeyMaker& key);

} // namespace app

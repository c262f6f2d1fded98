// Work files that replace a table and its companion files together: a pack
// writes complete copies beside them, then commits them all through a small
// intent file, so that a kill at any moment leaves either every old file or
// (once the next open has finished the commit) every new one.
//
// Intent file, beside the table under its name with the extension ".PK$":
//   tavo pack intent 1 LF
//   one line per file: work file name TAB file name LF (names in the
//   table's directory, without a directory part)
//   end LF
// It is written and synced before the first rename and removed after the
// last. An intent file without its "end" line was cut off while it was
// written, before any rename: it commits nothing.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace table {

struct WorkFile {
  std::string from; // the complete work file, synced
  std::string to;   // the file it replaces; both full paths in one directory
};

// The intent file of the table at tablePath.
std::string IntentPath(const std::string& tablePath);

// Writes and syncs the intent, renames every work file over its file, syncs
// the directory and removes the intent. Returns 0 or the I/O result. A
// failure before the first rename leaves every file as it was and no
// intent; after it, the intent stays, and the next open finishes the commit.
// `renamed` tells whether any file was replaced.
uint16_t CommitWorkFiles(const std::string& tablePath, const std::vector<WorkFile>& files,
                         bool& renamed);

// A complete intent file lies beside the table: a commit was cut off.
bool CommitPending(const std::string& tablePath);

// Finishes a commit that a complete intent file shows was cut off (each work
// file still there replaces its file), then removes the intent and every
// path of `workFiles` that is left. Returns 0 or the I/O result; `finished`
// tells whether a cut commit was finished.
uint16_t FinishCommit(const std::string& tablePath, const std::vector<std::string>& workFiles,
                      bool& finished);

} // namespace table

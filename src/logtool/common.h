// Shared parts of tavo-log: the log's directory, the subcommand table, error
// output and text conversion.
#pragma once
#include <string>
#include <vector>

namespace logtool {

// What every subcommand gets: the log's directory and its own arguments
// (those after the subcommand name, --dir removed).
struct Args {
  std::string dir;
  std::vector<std::string> rest;
};

using RunFn = int (*)(const Args&);

struct Subcommand {
  const char* name;
  const char* summary; // one line for --help
  RunFn run;
  const char* args = ""; // its arguments as --help shows them
};

// The subcommands, in --help order; see tavo_log_main.cpp.
const std::vector<Subcommand>& Subcommands();

// --dir DIR, else TAVO_DIR, else $XDG_DATA_HOME/tavo, else ~/.local/share/tavo.
std::string DefaultDir();

// Prints "tavo-log: error CODE (TEXT): MESSAGE" for the engine's last error
// and returns the exit status for it (the code; 1 when it does not fit).
int ReportEngineError();
// Prints "tavo-log: MESSAGE".
void Complain(const std::string& message);

// Code page 437 bytes as UTF-8 (NUL shown as a blank). A line feed stays a
// line break unless lineBreaks is false; then it shows as its glyph, as
// every other control byte does.
std::string Cp437ToUtf8(const std::string& s, bool lineBreaks = true);

// Paths of the log's files in a directory.
std::string TablePath(const std::string& dir);
std::string MemoPath(const std::string& dir);
// The text for table::Use that opens the file at path, blanks and all.
std::string UseText(const std::string& path);

// The subcommands of this file set.
int RunCreate(const Args& args);
int RunList(const Args& args);
int RunCheck(const Args& args);
int RunReindex(const Args& args);
int RunRig(const Args& args);

} // namespace logtool

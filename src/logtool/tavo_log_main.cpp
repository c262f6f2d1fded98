// tavo-log: the companion command-line tool for the log's files.
#include <cstdio>
#include <string>

#include "errors/errors.h"
#include "logtool/adif.h"
#include "logtool/common.h"
#include "platform/heap.h"
#include "platform/process.h"
#include "table/table.h"

namespace logtool {

// One line per subcommand. A subcommand in its own file declares its entry
// in logtool/common.h and adds its line here.
const std::vector<Subcommand>& Subcommands() {
  // Built on the first call and kept until the process ends, so the returned reference stays
  // valid. Entries without a fourth value keep the empty args default.
  static const std::vector<Subcommand> table = {
      {"create", "create an empty log (table, memo file, indexes)", RunCreate},
      {"list", "print every record in file order, tab-separated", RunList},
      {"check", "verify the log's files, changing nothing", RunCheck},
      {"reindex", "rebuild both indexes from the table, then check", RunReindex},
      {"adif-export", "write the log as ADIF to FILE, else stdout", RunAdifExport,
       "[--quiet] [FILE]"},
      {"adif-import", "append the contacts of ADIF files", RunAdifImport,
       "[--all] [--dry-run] [--quiet] FILE..."},
      {"rig", "frequency and mode of the rigctld at $TAVO_RIG (HOST:PORT)", RunRig},
  };
  return table;
}

} // namespace logtool

namespace {

#ifndef TAVO_VERSION
// Used when the build defines no TAVO_VERSION; a defined one must be a string, as main prints it
// with %s.
#define TAVO_VERSION "unknown"
#endif

// The caller picks the stream: stdout when help was asked for, stderr when the command is missing.
void Usage(FILE* to) {
  std::fprintf(to, "Usage: tavo-log [--dir DIR] COMMAND [ARGS]\n"
                   "       tavo-log --help | --version\n\n"
                   "The log's directory is DIR, else $TAVO_DIR, else $XDG_DATA_HOME/tavo,\n"
                   "else ~/.local/share/tavo.\n\nCommands:\n");
  // One format for every line: the command and its arguments in a column,
  // the summary after it (on the next line when the column is too narrow).
  constexpr int kColumn = 24;
  for (const auto& c : logtool::Subcommands()) {
    std::string left = c.name;
    if (c.args && *c.args) left += std::string(" ") + c.args;
    // "create" has 6 characters and shares its line with the summary. "adif-export [--quiet]
    // [FILE]" has 28, so its summary goes on the next line, where an empty string padded to
    // kColumn keeps it aligned.
    if (int(left.size()) < kColumn)
      std::fprintf(to, "  %-*s %s\n", kColumn, left.c_str(), c.summary);
    else
      std::fprintf(to, "  %s\n  %-*s %s\n", left.c_str(), kColumn, "", c.summary);
  }
  std::fprintf(to,
               "\nOptions:\n"
               "  %-*s %s\n  %-*s %s\n  %-*s %s\n",
               kColumn, "--dir DIR", "the log's directory", kColumn, "-h, --help",
               "show this help and exit", kColumn, "-V, --version", "show the version and exit");
}

} // namespace

int main(int argc, char** argv) {
  platform::SetArgs(argc, argv);
  logtool::Args args;
  std::string command;
  bool dirGiven = false;
  // Global options are taken wherever they stand, even after the command, so a subcommand never
  // sees them in args.rest. Help and version return at once, before later arguments are looked at.
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      Usage(stdout);
      return 0;
    }
    if (a == "--version" || a == "-V") {
      std::printf("tavo-log %s\n", TAVO_VERSION);
      return 0;
    }
    if (a == "--dir" || a.rfind("--dir=", 0) == 0) {
      if (a == "--dir") {
        if (i + 1 >= argc) {
          logtool::Complain("--dir needs a directory");
          return 2;
        }
        // The increment consumes the directory, so it is not taken for the command. A repeated
        // --dir replaces the earlier one.
        args.dir = argv[++i];
      } else {
        // Skips the 6 characters of "--dir=": "--dir=/tmp/log" gives "/tmp/log".
        args.dir = a.substr(6);
      }
      // Tracked apart from the value, so that an empty "--dir=" is refused below instead of
      // falling back to the default directory.
      dirGiven = true;
      continue;
    }
    if (command.empty()) {
      command = a;
    } else {
      args.rest.push_back(a);
    }
  }
  if (command.empty()) {
    Usage(stderr);
    return 2;
  }
  if (!dirGiven) args.dir = logtool::DefaultDir();
  if (args.dir.empty()) {
    logtool::Complain("no directory given");
    return 2;
  }
  // Subcommands test errors::ErrorCode after engine calls and choose the exit status themselves,
  // so control has to come back to them.
  errors::HaltOnError = false;
  table::InitTable();
  for (const auto& c : logtool::Subcommands())
    if (command == c.name) return c.run(args);
  logtool::Complain("unknown command '" + command + "' (see tavo-log --help)");
  return 2;
}

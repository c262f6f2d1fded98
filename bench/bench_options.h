// Options of every benchmark program. --quick runs every case on a small
// size (as CI runs them); any option the program does not take is refused
// with status 2. Checks of the work done print "check: ... ok" or fail the
// program with status 1, outside the timed parts.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace benchopt {

inline bool Quick = false;

// Parses --quick, --help and at most `maxArgs` positional arguments.
inline std::vector<std::string> Parse(int argc, char** argv, const char* usage,
                                      size_t maxArgs = 0) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--quick") {
      Quick = true;
    } else if (a == "--help" || a == "-h") {
      std::printf("usage: %s %s\n", argv[0], usage);
      std::exit(0);
    } else if (!a.empty() && a[0] != '-' && args.size() < maxArgs) {
      args.push_back(a);
    } else {
      std::fprintf(stderr, "%s: unknown option or argument '%s'\nusage: %s %s\n", argv[0],
                   a.c_str(), argv[0], usage);
      std::exit(2);
    }
  }
  return args;
}

// The full size, or the small one in short mode.
template <class T> T Size(T full, T small) { return Quick ? small : full; }

// A failed check of the work done: says what and ends the program.
[[noreturn]] inline void Fail(const std::string& what) {
  std::fprintf(stderr, "check FAILED: %s\n", what.c_str());
  std::fflush(stdout);
  std::exit(1);
}

inline void Check(bool ok, const std::string& what) {
  if (!ok) Fail(what);
  std::fprintf(stderr, "check: %s ok\n", what.c_str());
}

} // namespace benchopt

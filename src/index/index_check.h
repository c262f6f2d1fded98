// Verification of an index file against its table, without changing either:
// the checks of the log tool and of the engine's own tests.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace ndx {

// Problems are reported at most ProblemsPerKind of each kind (a kind: the
// line with its numbers left out); the rest of a kind are only counted, so
// that a badly damaged log costs bounded memory and output.
constexpr size_t ProblemsPerKind = 100;
struct ProblemCounts {
  std::map<std::string, std::pair<size_t, std::string>> kinds; // kind: count, first line
};
// Whether `line` is to be kept (counted either way).
bool KeepProblem(ProblemCounts& c, const std::string& line);
// One line per kind over the limit: how many more there were.
void AppendProblemCounts(const ProblemCounts& c, std::vector<std::string>& out);

// `keys[r - 1]` is the key (already transformed) that record r must have.
// Returns one line per problem; empty when the file is sound.
std::vector<std::string> CheckIndexFile(const std::string& path, int keyLength,
                                        const std::vector<std::string>& keys);
// The same with the keys in one block: record r's k bytes at (r - 1) * k.
std::vector<std::string> CheckIndexKeys(const std::string& path, int keyLength, const char* keys,
                                        int64_t count);
// The same checks where the table cannot be read: the header and the tree
// (links, parents, key order, the header's record count and node count),
// without comparing keys with records.
std::vector<std::string> CheckIndexShape(const std::string& path, int keyLength);

} // namespace ndx

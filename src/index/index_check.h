// Verification of an index file against its table, without changing either:
// the checks of the log tool and of the engine's own tests.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ndx {

// Problems are reported at most ProblemsPerKind of each kind (a kind: the
// line with its numbers left out); the rest of a kind are only counted, so
// that a badly damaged log costs bounded memory and output.
constexpr size_t ProblemsPerKind = 100;
struct ProblemCounts {
  std::map<std::string, std::pair<size_t, std::string>> kinds; // kind: count, first line
  std::string scratch;
};
// Whether `line` is to be kept (counted either way).
bool KeepProblem(ProblemCounts& c, const std::string& line);
// One line per kind over the limit: how many more there were.
void AppendProblemCounts(const ProblemCounts& c, std::vector<std::string>& out);

// A check of one index file against a table that is read a window of
// records at a time, in bounded memory: Begin reads and checks the header
// (`records` the table's count, or -1 to check the file on its own, by its
// header's count), Records gives the keys of the next records in turn,
// from record 1 (count x k bytes, record `first` at 0; null when they could
// not be read: their nodes are then not compared), and End walks what is
// left and returns one line per problem, empty when the file is sound. The
// caller needs to hold no more than IndexCheckWindow keys at a time.
constexpr int64_t IndexCheckWindow = int64_t(1) << 18;
struct IndexCheckState;
struct IndexCheck {
  std::unique_ptr<IndexCheckState> s;
  IndexCheck();
  ~IndexCheck();
};
void IndexCheckBegin(IndexCheck& c, const std::string& path, int keyLength, int64_t records);
void IndexCheckRecords(IndexCheck& c, int64_t first, int64_t count, const char* keys);
std::vector<std::string> IndexCheckEnd(IndexCheck& c);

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

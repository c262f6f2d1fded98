// Verification of an index file against its table, without changing either:
// the checks of the log tool and of the engine's own tests.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace ndx {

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

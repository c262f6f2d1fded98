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

} // namespace ndx

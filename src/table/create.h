// Writing a new, empty table file: the header, the descriptors, the
// terminator and the end-of-file byte. Never overwrites an existing file.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace table {

struct NewField {
  std::string name; // at most 10 characters
  char type;        // C, D, L, M or N
  uint8_t length;
  uint8_t decimals = 0;
};

// Creates `path` as a dBASE III table with no records (version 131 when
// withMemo, else 3), dated today. Returns 0 or the DOS result (80 when the
// file exists already).
uint16_t CreateDbf(const std::string& path, const std::vector<NewField>& fields, bool withMemo);

// The bytes of such a file, for callers that write it themselves.
std::string DbfImage(const std::vector<NewField>& fields, bool withMemo, uint16_t year,
                     uint8_t month, uint8_t day);

} // namespace table

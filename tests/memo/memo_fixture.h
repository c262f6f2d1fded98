// Shared helpers of the memo store tests: a private temporary directory and
// whole-file reads and writes.
#pragma once
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

namespace memotest {

inline std::filesystem::path MakeTempDir(const std::string& tag) {
  std::random_device rd;
  auto base = std::filesystem::temp_directory_path();
  for (;;) {
    auto p = base / ("tavo-memo-" + tag + "-" + std::to_string(rd()));
    if (std::filesystem::create_directory(p)) return p;
  }
}

inline std::string ReadAll(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void WriteAll(const std::filesystem::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
}

inline uint32_t Word(const std::string& bytes, size_t at) {
  return uint32_t(uint8_t(bytes[at])) | uint32_t(uint8_t(bytes[at + 1])) << 8 |
         uint32_t(uint8_t(bytes[at + 2])) << 16 | uint32_t(uint8_t(bytes[at + 3])) << 24;
}

inline void PutWord(std::string& bytes, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = char(uint8_t(v >> (8 * i)));
}

// A memo file image: header with next free block, then memos at given blocks.
inline std::string Pad(std::string s, size_t to) {
  if (s.size() < to) s.resize(to, '\0');
  return s;
}

} // namespace memotest

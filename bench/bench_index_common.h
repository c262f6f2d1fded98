// Shared set-up of the index benchmarks: a log-shaped table written straight
// to disk (faster than appending one record at a time), the engines started
// headless, and the log's two key makers over an 80-byte record buffer.
#pragma once
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "errors/errors.h"
#include "index/index.h"
#include "log/layout.h"
#include "platform/backend.h"
#include "platform/heap.h"
#include "table/create.h"
#include "table/table.h"

namespace benchindex {

using LogRec = logbook::LogBuffer;

inline LogRec Rec;

inline std::string Up(std::string s, size_t n) {
  s.resize(n, ' ');
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return s;
}
inline std::string NumberKey() { return Up(Rec.number.str(), 6); }
inline std::string CallKey() { return Up(Rec.call.str(), 11); }

// Distinct six-character numbers, or with `repeatPercent` of the records
// carrying a number that an earlier record has.
inline std::vector<std::string> Numbers(size_t n, int repeatPercent, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<uint32_t> pool(n);
  for (size_t i = 0; i < n; ++i) pool[i] = uint32_t(i) * 7u + 100000u;
  std::shuffle(pool.begin(), pool.end(), rng);
  std::vector<std::string> out(n);
  for (size_t i = 0; i < n; ++i) {
    uint32_t v = pool[i];
    if (i > 0 && int(rng() % 100) < repeatPercent) v = pool[rng() % i];
    std::string s = std::to_string(v % 1000000);
    s.resize(6, ' ');
    out[i] = s;
  }
  return out;
}

inline std::string CallFor(uint32_t v) {
  static const char* prefixes[] = {"K", "W", "DL", "G", "VE", "JA", "ON", "PA"};
  std::string c = prefixes[v % 8] + std::to_string(v % 10) + char('A' + (v / 10) % 26) +
                  char('A' + (v / 260) % 26) + char('A' + (v / 6760) % 26);
  c.resize(11, ' ');
  return c;
}

// Writes TAVO.DBF with the given numbers (and calls made from them); with
// `memo` the table is one that has a memo file (version byte 131).
inline void WriteTable(const std::string& path, const std::vector<std::string>& numbers,
                       bool memo = false) {
  std::string image = table::DbfImage(logbook::LogFields(), memo, 2026, 12, 20);
  image.pop_back(); // end-of-file byte
  uint32_t n = uint32_t(numbers.size());
  for (int i = 0; i < 4; ++i) image[size_t(4 + i)] = char(n >> (8 * i));
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(image.data(), std::streamsize(image.size()));
  std::string rec;
  for (uint32_t i = 0; i < n; ++i) {
    rec = " 20261220"
          "12:00" +
          CallFor(i * 2654435761u) +
          "14.285"
          "SSB" +
          numbers[i] +
          "          "
          "F"
          "NAME      "
          "QTH            ";
    out.write(rec.data(), std::streamsize(rec.size()));
  }
  out.put(char(26));
}

inline void Start(size_t heapBytes) {
  platform::StartHeadless();
  platform::HeapInit(heapBytes);
  errors::HaltOnError = false;
  table::ClearSlots();
  table::InitTable();
  table::CurrentArea = 1;
  ndx::InitIndex();
}

inline std::filesystem::path TempDir() {
  std::random_device rd;
  for (;;) {
    auto p = std::filesystem::temp_directory_path() / ("tavo-bench-" + std::to_string(rd()));
    if (std::filesystem::create_directory(p)) return p;
  }
}

inline double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

inline void Check(const char* what) {
  if (errors::ErrorCode != 0) {
    std::fprintf(stderr, "%s: error %u: %s\n", what, unsigned(errors::ErrorCode),
                 errors::ErrorMessage.c_str());
    std::exit(1);
  }
}

} // namespace benchindex

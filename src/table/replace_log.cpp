/*
 * Saves the bytes of an in-place record rewrite to a side file, so that a write cut off midway can
 * be repeated. WriteReplaceLog has to succeed before the table is touched, and DropReplaceLog
 * follows the table write. OpenDbf calls FinishReplaceLog under its exclusive lock, before it
 * reads the header. All three get the side file's name from ReplaceLogPath, so they need the same
 * table path.
 */
#include "table/replace_log.h"

#include <cstring>
#include <vector>

namespace table {

namespace {

constexpr char kMagic[8] = {'T', 'A', 'V', 'O', 'R', 'P', '1', '\n'};
constexpr size_t kPage = 4096;
constexpr size_t kMaxBytes = 65536; // a record is at most 65535 bytes

uint32_t Fnv1a(const uint8_t* p, size_t n) {
  uint32_t h = 2166136261u;
  for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 16777619u;
  return h;
}

void Put(std::vector<uint8_t>& out, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

uint64_t Get(const uint8_t* p, int bytes) {
  uint64_t v = 0;
  for (int i = 0; i < bytes; ++i) v |= uint64_t(p[i]) << (8 * i);
  return v;
}

} // namespace

// Compares the pages of the first and last byte: 96 bytes at 4000 end at 4095 and stay in page 0,
// 97 reach page 1. Testing n first keeps pos + n - 1 from wrapping at 0.
bool StraddlesPage(uint64_t pos, size_t n) { return n > 0 && pos / kPage != (pos + n - 1) / kPage; }

std::string ReplaceLogPath(const std::string& tablePath) {
  // The extension of the name part only: a point in a directory stays.
  const size_t slash = tablePath.rfind('/');
  const size_t dot = tablePath.rfind('.');
  const bool hasExt = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  return (hasExt ? tablePath.substr(0, dot) : tablePath) + ".RP$";
}

uint16_t WriteReplaceLog(const std::string& tablePath, uint64_t pos, const uint8_t* bytes,
                         size_t n) {
  std::vector<uint8_t> image(kMagic, kMagic + sizeof kMagic);
  Put(image, pos, 8);
  Put(image, n, 4);
  image.insert(image.end(), bytes, bytes + n);
  Put(image, Fnv1a(image.data(), image.size()), 4);
  platform::File f;
  const std::string path = ReplaceLogPath(tablePath);
  uint16_t rc = platform::FileCreatePrivate(path, f);
  if (rc != 0) return rc;
  rc = platform::FileWriteAt(f, 0, image.data(), image.size());
  platform::FileClose(f);
  if (rc != 0) platform::FileDelete(path);
  return rc;
}

void DropReplaceLog(const std::string& tablePath) {
  platform::FileDelete(ReplaceLogPath(tablePath));
}

uint16_t FinishReplaceLog(const std::string& tablePath, platform::File& table) {
  const std::string path = ReplaceLogPath(tablePath);
  platform::File f;
  if (platform::FileOpenRegular(path, f, true) != 0) return 0; // none, the usual case
  std::vector<uint8_t> image(sizeof kMagic + 12 + kMaxBytes + 4);
  size_t got = 0;
  platform::FileReadAt(f, 0, image.data(), image.size(), &got);
  platform::FileClose(f);
  // Stays 0 for an image that fails the checks below, so it is deleted and the open goes on.
  uint16_t rc = 0;
  const size_t head = sizeof kMagic + 12;
  if (got >= head + 4 && std::memcmp(image.data(), kMagic, sizeof kMagic) == 0) {
    const uint64_t pos = Get(image.data() + 8, 8);
    const size_t n = size_t(Get(image.data() + 16, 4));
    // The bound on n comes first, as it keeps the checksum reads inside image. A 200-byte record
    // needs exactly 20 + 200 + 4 = 224 bytes.
    if (n <= kMaxBytes && got == head + n + 4 &&
        Fnv1a(image.data(), head + n) == uint32_t(Get(image.data() + head + n, 4)))
      rc = platform::FileWriteAt(table, pos, image.data() + head, n);
  }
  // Kept when the write failed, so that a later open finishes it.
  if (rc == 0) platform::FileDelete(path);
  return rc;
}

} // namespace table

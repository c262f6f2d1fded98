// tavo-log check of TAVO.DBT: the file itself, its header, and every memo
// reference of the table: a block inside the file whose text reaches an
// end-of-memo byte before the end of the file. The file is read once from
// the lowest block referred to, in pieces, whatever its size.
#include <algorithm>

#include "app/logtool_check.h"
#include "platform/files.h"

namespace logtool {

namespace {

constexpr uint64_t Block = 512;
constexpr uint8_t EndOfMemo = 26;
constexpr uint64_t EmptyFileSize = 513; // header, then one end-of-memo byte

// The header's next free block for a file of `size` bytes.
uint64_t NextFree(uint64_t size) { return size <= EmptyFileSize ? 1 : (size + Block - 1) / Block; }

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(' ');
  if (b == std::string::npos) return "";
  return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

} // namespace

void CheckMemoFile(const std::string& path, const std::vector<MemoRef>& refs,
                   std::vector<std::string>& problems) {
  auto problem = [&](const std::string& s) { problems.push_back(path + ": " + s); };
  uint8_t attr = 0;
  if (uint16_t rc = platform::GetFileAttr(path, attr); rc == 2 || rc == 3) {
    problem("missing");
    return;
  } else if (rc != 0) {
    problem("cannot be opened (DOS error " + std::to_string(rc) + ")");
    return;
  }
  if (attr & platform::faDirectory) {
    problem("is a directory, not a memo file");
    return;
  }
  platform::File f;
  if (uint16_t rc = platform::FileOpen(path, f, true); rc != 0) {
    problem("cannot be opened (DOS error " + std::to_string(rc) + ")");
    return;
  }
  struct Closer {
    platform::File& f;
    ~Closer() { platform::FileClose(f); }
  } closer{f};
  uint64_t size = 0;
  platform::FileSize(f, size);
  if (size < Block) {
    problem("shorter than its 512-byte header");
  } else {
    uint8_t h[4] = {};
    platform::FileReadAt(f, 0, h, sizeof h, nullptr);
    uint64_t next =
        uint64_t(h[0]) | uint64_t(h[1]) << 8 | uint64_t(h[2]) << 16 | uint64_t(h[3]) << 24;
    if (next != NextFree(size))
      problem("header next free block " + std::to_string(next) + " where the file's size gives " +
              std::to_string(NextFree(size)));
  }

  // Each reference as a block number; those that cannot be read are reported.
  struct Ref {
    uint64_t block;
    int32_t record;
  };
  std::vector<Ref> inside;
  for (const MemoRef& r : refs) {
    std::string t = Trim(r.text);
    const std::string rec = "record " + std::to_string(r.record);
    bool negative = !t.empty() && t[0] == '-';
    std::string digits = t.empty() || (t[0] != '-' && t[0] != '+') ? t : t.substr(1);
    if (t.empty()) continue; // no memo
    if (digits.empty() || digits.size() > 10 ||
        digits.find_first_not_of("0123456789") != std::string::npos) {
      problem(rec + " has \"" + t + "\" in its memo field, not a block number");
      continue;
    }
    uint64_t block = std::stoull(digits);
    if (block == 0) continue; // no memo
    if (negative) {
      problem(rec + " refers to memo block " + t);
      continue;
    }
    if (block * Block >= size) {
      problem(rec + " refers to memo block " + std::to_string(block) +
              ", past the end of the file");
      continue;
    }
    inside.push_back({block, r.record});
  }
  std::sort(inside.begin(), inside.end(), [](const Ref& a, const Ref& b) {
    return a.block != b.block ? a.block < b.block : a.record < b.record;
  });

  // One pass: the end mark found from a block also ends every memo that
  // starts at or before it; after a scan that met the end of the file, no
  // later block has one either.
  std::vector<uint8_t> buf(64 * 1024);
  uint64_t endMark = 0; // offset of the last end mark found
  bool haveEnd = false, metEof = false;
  for (const Ref& r : inside) {
    uint64_t start = r.block * Block;
    if (!(haveEnd && start <= endMark) && !metEof) {
      haveEnd = false;
      for (uint64_t pos = start; pos < size && !haveEnd;) {
        size_t got = 0;
        uint16_t rc = platform::FileReadAt(f, pos, buf.data(), buf.size(), &got);
        if (rc != 0 && rc != 100) {
          problem("cannot be read at offset " + std::to_string(pos) + " (DOS error " +
                  std::to_string(rc) + ")");
          return;
        }
        if (got == 0) break;
        const uint8_t* hit = std::find(buf.data(), buf.data() + got, EndOfMemo);
        if (hit != buf.data() + got) {
          endMark = pos + uint64_t(hit - buf.data());
          haveEnd = true;
        }
        pos += got;
      }
      metEof = !haveEnd;
    }
    if (metEof)
      problem("record " + std::to_string(r.record) + " refers to memo block " +
              std::to_string(r.block) + ", whose text has no end mark before the end of the file");
  }
}

} // namespace logtool

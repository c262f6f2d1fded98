// tavo-log check of TAVO.DBT: the file itself, its header, and every memo
// reference of the table: a block inside the file whose text reaches an
// end-of-memo byte before the end of the file. References are checked as the
// table is read, without being kept: a block's text has an end mark exactly
// when the file's last end mark lies at or after the block's start, and that
// mark is found once, reading back from the end of the file in pieces.
#include <algorithm>

#include "logtool/check.h"

namespace logtool {

namespace {

constexpr uint64_t Block = 512;
constexpr uint8_t EndOfMemo = 26;
constexpr uint64_t EmptyFileSize = 513; // header, then one end-of-memo byte

// The header's next free block for a file of `size` bytes.
uint64_t NextFree(uint64_t size) { return size <= EmptyFileSize ? 1 : (size + Block - 1) / Block; }

// Finds the offset of the file's last end mark, once.
void FindLastEnd(MemoCheck& m) {
  m.scanned = true;
  std::vector<uint8_t> buf(64 * 1024);
  for (uint64_t end = m.size; end > 0;) {
    uint64_t pos = end > buf.size() ? end - buf.size() : 0;
    size_t got = 0;
    uint16_t rc = platform::FileReadAt(m.file, pos, buf.data(), size_t(end - pos), &got);
    if (rc != 0 && rc != 100) {
      m.readError = "cannot be read at offset " + std::to_string(pos) + " (DOS error " +
                    std::to_string(rc) + ")";
      return;
    }
    for (size_t i = got; i > 0; --i)
      if (buf[i - 1] == EndOfMemo) {
        m.haveEnd = true;
        m.lastEnd = pos + i - 1;
        return;
      }
    end = pos;
  }
}

} // namespace

void MemoCheckBegin(MemoCheck& m, const std::string& path) {
  m.path = path;
  auto problem = [&](const std::string& s) { m.problems.push_back(path + ": " + s); };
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
  if (uint16_t rc = platform::FileOpenRegular(path, m.file, true); rc != 0) {
    problem("cannot be opened (DOS error " + std::to_string(rc) + ")");
    return;
  }
  platform::FileSize(m.file, m.size);
  if (m.size < Block) {
    problem("shorter than its 512-byte header");
  } else {
    uint8_t h[4] = {};
    platform::FileReadAt(m.file, 0, h, sizeof h, nullptr);
    uint64_t next =
        uint64_t(h[0]) | uint64_t(h[1]) << 8 | uint64_t(h[2]) << 16 | uint64_t(h[3]) << 24;
    if (next != NextFree(m.size))
      problem("header next free block " + std::to_string(next) + " where the file's size gives " +
              std::to_string(NextFree(m.size)));
  }
}

void MemoCheckRef(MemoCheck& m, int32_t record, const char* field, size_t length) {
  if (!platform::FileIsOpen(m.file)) return;
  size_t b = 0, e = length;
  while (b < e && field[b] == ' ') ++b;
  if (b == e) return; // no memo
  while (field[e - 1] == ' ') --e;
  const std::string t(field + b, e - b);
  auto problem = [&](const std::string& s) {
    std::string line = m.path + ": " + s;
    if (ndx::KeepProblem(m.counts, line)) m.problems.push_back(std::move(line));
  };
  const std::string rec = "record " + std::to_string(record);
  bool negative = t[0] == '-';
  std::string digits = t[0] != '-' && t[0] != '+' ? t : t.substr(1);
  if (digits.empty() || digits.size() > 10 ||
      digits.find_first_not_of("0123456789") != std::string::npos) {
    problem(rec + " has \"" + t + "\" in its memo field, not a block number");
    return;
  }
  uint64_t block = std::stoull(digits);
  if (block == 0) return; // no memo
  if (negative) {
    problem(rec + " refers to memo block " + t);
    return;
  }
  if (block * Block >= m.size) {
    problem(rec + " refers to memo block " + std::to_string(block) + ", past the end of the file");
    return;
  }
  if (!m.scanned) FindLastEnd(m);
  if (m.readError.empty() && !(m.haveEnd && block * Block <= m.lastEnd) &&
      ndx::KeepProblem(m.counts, m.path + ": record " + std::to_string(record) +
                                     " refers to memo block " + std::to_string(block) +
                                     ", whose text has no end mark before the end of the file"))
    m.unended.push_back({block, record});
}

void MemoCheckEnd(MemoCheck& m, std::vector<std::string>& problems) {
  if (platform::FileIsOpen(m.file)) platform::FileClose(m.file);
  for (std::string& p : m.problems) problems.push_back(std::move(p));
  if (!m.readError.empty()) problems.push_back(m.path + ": " + m.readError);
  std::sort(m.unended.begin(), m.unended.end());
  for (auto [block, record] : m.unended)
    problems.push_back(m.path + ": record " + std::to_string(record) + " refers to memo block " +
                       std::to_string(block) +
                       ", whose text has no end mark before the end of the file");
  ndx::AppendProblemCounts(m.counts, problems);
}

} // namespace logtool

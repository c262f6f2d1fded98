// Arbitrary bytes as a memo file and as the memo references a table's
// records hold: every block number reads without harm, lines stay within the
// editor's length, and a memo appended afterwards reads back exactly.
//
// Input: byte 0 gives how many references (0 to 7) follow as 4-byte block
// numbers (any value: negative, past the end, huge); the rest is the file.
// Each run has a folder of its own, so that runs at once do not meet.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "memo/format.h"
#include "memo/pack_copy.h"
#include "platform/files.h"

namespace {

std::string WorkDir() {
  // Never destroyed: the clean-up at exit still needs it.
  static const std::string& dir = *new std::string([] {
    std::string tmpl = (std::filesystem::temp_directory_path() / "tavo-fuzz-memo-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) std::abort();
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(WorkDir(), ec);
    });
    return tmpl;
  }());
  return dir;
}

// Memos read with at least one line, over the whole run: the figure shows
// that the inputs reach the memo blocks, not only the header.
uint64_t MemosRead = 0;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::atexit(
      [] { std::printf("fuzz_memo_file: memos read: %llu\n", (unsigned long long)MemosRead); });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 64 * 1024 || size < 1) return 0;
  std::vector<int32_t> refs;
  size_t at = 1;
  for (unsigned i = 0; i < (data[0] & 7u) && at + 4 <= size; ++i, at += 4) {
    uint32_t v = uint32_t(data[at]) | uint32_t(data[at + 1]) << 8 | uint32_t(data[at + 2]) << 16 |
                 uint32_t(data[at + 3]) << 24;
    refs.push_back(int32_t(v));
  }
  data += at;
  size -= at;
  const std::string path = WorkDir() + "/F.DBT";
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
  }
  platform::File f;
  if (platform::FileOpen(path, f) != 0) return 0;
  const int32_t last = int32_t(size / memo::kBlockSize) + 1;
  for (int32_t b = -1; b <= last; ++b) refs.push_back(b);
  for (int32_t b : refs) {
    int lines = 0;
    auto r = memo::ReadMemoLines(f, b, 64, 0, [&lines](int, const std::string& line) {
      if (line.size() > memo::kMaxLine) std::abort();
      ++lines;
      return true;
    });
    if (r.code != 0 && r.code != 1003) std::abort();
    if (r.code == 0 && lines > 0 && b > 0) ++MemosRead;
  }
  const std::vector<std::string> lines = {"fuzz", "", "memo"};
  auto w = memo::AppendMemo(f, lines, 3, false, 1);
  if (w.code == 0) {
    std::vector<std::string> back;
    memo::ReadMemoLines(f, w.block, 64, 0, [&](int, const std::string& line) {
      back.push_back(line);
      return true;
    });
    if (back != lines) std::abort();

    platform::File to;
    const std::string tpath = WorkDir() + "/F.$$$";
    if (platform::FileCreate(tpath, to) == 0) {
      uint64_t fsize = 0, tsize = 0;
      platform::FileSize(f, fsize);
      int32_t nb = 0;
      for (int32_t b = 1; b <= last; ++b) memo::CopyMemo(f, fsize, b, to, tsize, nb);
      platform::FileClose(to);
    }
  }
  platform::FileClose(f);
  return 0;
}

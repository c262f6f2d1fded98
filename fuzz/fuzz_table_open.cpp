// Opens arbitrary bytes as a table and walks it: open, load every record and
// field, search, update and pack. Nothing may crash or read past a buffer.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "errors/errors.h"
#include "platform/backend.h"
#include "platform/heap.h"
#include "table/create.h"
#include "table/table.h"

namespace {
std::string Path;

// A valid log table of three records, for inputs that patch it.
std::string Template() {
  std::string t = table::DbfImage({{"DATE", 'D', 8},
                                   {"CALL", 'C', 11},
                                   {"INFO", 'M', 10},
                                   {"SUBD", 'L', 1},
                                   {"AMT", 'N', 7, 2},
                                   {"CNT", 'N', 4}},
                                  false, 2026, 12, 20);
  t.pop_back();
  t += " 19910705DL1ABC              7T  12.50  42";
  t += "*20261220K1AB                0F  -1.00  -7";
  t += "         W9XYZ      *********?*******xxxx";
  return t + '\x1a';
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  platform::StartHeadless();
  platform::HeapInit(4 << 20);
  errors::HaltOnError = false;
  std::random_device rd;
  auto dir = std::filesystem::temp_directory_path() / ("tavo-fuzz-table-" + std::to_string(rd()));
  std::filesystem::create_directories(dir);
  Path = (dir / "F.DBF").string();
  static std::filesystem::path made = dir;
  std::atexit([] {
    std::error_code ec;
    std::filesystem::remove_all(made, ec);
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Odd first byte: the rest are (position, value) patches over a valid
  // table, so that the walk is reached often; otherwise the raw bytes. A
  // table's own version bytes (0x03, 0x83 with memo) are odd too: such an
  // input is a table file and is taken as it is.
  std::string bytes;
  if (size > 0 && (data[0] & 1) && data[0] != 0x03 && data[0] != 0x83) {
    static const std::string base = Template();
    bytes = base;
    for (size_t i = 1; i + 1 < size; i += 2) bytes[data[i] * 7u % bytes.size()] = char(data[i + 1]);
    if (size % 2 == 0) bytes.resize(bytes.size() - data[size - 1] % bytes.size());
  } else {
    bytes.assign(reinterpret_cast<const char*>(data), size);
  }
  {
    std::ofstream out(Path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
  }
  errors::ErrorCode = 0;
  table::Use(Path, nullptr, 0);
  if (errors::ErrorCode == 0 && table::Current()) {
    uint8_t fields = table::FieldCount();
    int steps = 0;
    for (table::GoTop(); errors::ErrorCode == 0 && !table::dEOF() && steps < 2000; ++steps) {
      for (uint8_t f = 1; f <= fields; ++f) (void)table::FieldText(f);
      table::Skip(1);
    }
    errors::ErrorCode = 0;
    uint8_t field = 0;
    table::Search("a b", field, true);
    errors::ErrorCode = 0;
    std::string text;
    table::Peek(1, 1, text);
    table::GoBottom();
    errors::ErrorCode = 0;
    if (table::RecCount() > 0) {
      table::Replace();
      errors::ErrorCode = 0;
      table::DeleteRec();
    }
    errors::ErrorCode = 0;
    table::Append();
    errors::ErrorCode = 0;
    if (table::RecCount() < 5000) table::Pack();
  }
  errors::ErrorCode = 0;
  table::CloseDatabases();
  return 0;
}

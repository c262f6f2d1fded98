// tavo-log list: every record in physical order, one line each: number,
// tab, "*" or a blank, then a tab and each field's stored text without
// trailing blanks, code page 437 shown as UTF-8.
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>

#include "errors/errors.h"
#include "logtool/common.h"
#include "table/table.h"

namespace logtool {

namespace {

// The UTF-8 bytes of each code page 437 byte, as Cp437ToUtf8 gives them
// with line feeds shown as their glyph.
struct Utf8Of {
  char bytes[256][4];
  uint8_t len[256];
  Utf8Of() {
    for (int c = 0; c < 256; ++c) {
      std::string u = Cp437ToUtf8(std::string(1, char(c)), false);
      len[c] = uint8_t(std::min<size_t>(u.size(), 4));
      std::memcpy(bytes[c], u.data(), len[c]);
    }
  }
};

// Lines go out in large writes.
constexpr size_t OutBytes = size_t(1) << 18;

} // namespace

int RunList(const Args& args) {
  if (!args.rest.empty()) {
    Complain("list takes no arguments");
    return 2;
  }
  // Only reads: a table the user may only read is listed, beside a reader.
  table::Use(UseText(TablePath(args.dir)) + " READONLY", nullptr, 0);
  if (errors::ErrorCode != 0) return ReportEngineError();
  table::WorkArea* wa = table::Current();
  static const Utf8Of utf8;
  std::string out;
  out.reserve(OutBytes + 4096);
  auto flush = [&] {
    std::fwrite(out.data(), 1, out.size(), stdout);
    out.clear();
  };
  for (int32_t r = 1; r <= wa->recordCount; ++r) {
    table::GetDbfRecord(r, *wa);
    if (errors::ErrorCode != 0) {
      flush();
      return ReportEngineError();
    }
    const uint8_t* rec = wa->fileRecord;
    char num[16];
    char* end = std::to_chars(num, num + sizeof num, r).ptr;
    out.append(num, end);
    out += '\t';
    out += rec[0] == '*' ? '*' : ' ';
    for (int f = 0; f < wa->fieldCount; ++f) {
      const table::FieldDesc& d = wa->fields[f];
      const uint8_t* text = rec + d.offset;
      size_t n = d.length;
      while (n > 0 && text[n - 1] == ' ') --n;
      out += '\t';
      for (size_t i = 0; i < n; ++i) {
        const uint8_t c = text[i];
        if (c >= 0x20 && c < 0x7F && utf8.len[c] == 1 && utf8.bytes[c][0] == char(c))
          out += char(c);
        else
          out.append(utf8.bytes[c], utf8.len[c]);
      }
    }
    out += '\n';
    if (out.size() >= OutBytes) flush();
  }
  flush();
  table::CloseDatabases();
  return errors::ErrorCode == 0 ? 0 : ReportEngineError();
}

} // namespace logtool

// tavo-log list: every record in physical order, one line each: number,
// tab, "*" or a blank, then a tab and each field's stored text without
// trailing blanks, code page 437 shown as UTF-8.
#include <cstdio>
#include <string>

#include "errors/errors.h"
#include "logtool/common.h"
#include "table/table.h"

namespace logtool {

int RunList(const Args& args) {
  if (!args.rest.empty()) {
    Complain("list takes no arguments");
    return 2;
  }
  // Only reads: a table the user may only read is listed, beside a reader.
  table::Use(UseText(TablePath(args.dir)) + " READONLY", nullptr, 0);
  if (errors::ErrorCode != 0) return ReportEngineError();
  table::WorkArea* wa = table::Current();
  std::string line;
  for (int32_t r = 1; r <= wa->recordCount; ++r) {
    table::GetDbfRecord(r, *wa);
    if (errors::ErrorCode != 0) return ReportEngineError();
    const uint8_t* rec = wa->fileRecord;
    line = std::to_string(r) + "\t" + (rec[0] == '*' ? "*" : " ");
    for (int f = 0; f < wa->fieldCount; ++f) {
      const table::FieldDesc& d = wa->fields[f];
      std::string text(reinterpret_cast<const char*>(rec + d.offset), d.length);
      // A line feed stored in a field must not split the record's line.
      line += "\t" + Cp437ToUtf8(errors::TrimRight(text), false);
    }
    line += "\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
  }
  table::CloseDatabases();
  return errors::ErrorCode == 0 ? 0 : ReportEngineError();
}

} // namespace logtool

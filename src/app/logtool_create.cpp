// tavo-log create: a new, empty log (TAVO.DBF with its memo file TAVO.DBT)
// in the log's directory. Never overwrites either file.
#include <filesystem>
#include <string>

#include "app/log_layout.h"
#include "app/logtool_common.h"
#include "memo/memo.h"
#include "platform/files.h"
#include "table/create.h"

namespace logtool {

namespace {

using app::LogFields;

bool Exists(const std::string& path) {
  uint8_t attr = 0;
  return platform::GetFileAttr(path, attr) == 0;
}

} // namespace

int RunCreate(const Args& args) {
  if (!args.rest.empty()) {
    Complain("create takes no arguments");
    return 2;
  }
  std::error_code ec;
  std::filesystem::create_directories(args.dir, ec);
  if (ec) {
    Complain("cannot create directory " + args.dir + ": " + ec.message());
    return 1;
  }
  std::string dbf = TablePath(args.dir), dbt = MemoPath(args.dir);
  bool hasDbf = Exists(dbf), hasDbt = Exists(dbt);
  if (hasDbf || hasDbt) {
    Complain(std::string(hasDbf ? "TAVO.DBF" : "TAVO.DBT") + " already exists in " + args.dir +
             "; nothing was changed");
    return 1;
  }
  // MemoPath is the table path with ".DBT" in place of ".DBF".
  uint16_t rc = memo::CreateMemoFile(dbt.substr(0, dbt.size() - 4));
  if (rc == 0) {
    rc = table::CreateDbf(dbf, LogFields(), true);
    if (rc != 0) platform::FileDelete(dbt);
  }
  if (rc != 0) {
    platform::FileDelete(dbf);
    Complain("cannot create the log in " + args.dir + " (DOS result " + std::to_string(rc) + ")");
    return 1;
  }
  return 0;
}

} // namespace logtool

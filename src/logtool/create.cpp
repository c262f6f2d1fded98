// tavo-log create: a new, empty log (TAVO.DBF with its memo file TAVO.DBT,
// and the empty indexes tavo.ind and tavc.ind) in the log's directory. Never
// overwrites any of them.
#include <filesystem>
#include <string>

#include "errors/errors.h"
#include "index/index.h"
#include "log/keys.h"
#include "log/layout.h"
#include "logtool/common.h"
#include "memo/memo.h"
#include "platform/files.h"
#include "table/create.h"
#include "table/table.h"

namespace logtool {

namespace {

using logbook::LogFields;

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
  const std::string dbf = TablePath(args.dir), dbt = MemoPath(args.dir);
  const std::string ind = args.dir + "/tavo.ind", inc = args.dir + "/tavc.ind";
  for (const char* name : {"TAVO.DBF", "TAVO.DBT", "tavo.ind", "tavc.ind"})
    if (Exists(args.dir + "/" + name)) {
      Complain(std::string(name) + " already exists in " + args.dir + "; nothing was changed");
      return 1;
    }
  // MemoPath is the table path with ".DBT" in place of ".DBF".
  uint16_t rc = memo::CreateMemoFile(dbt.substr(0, dbt.size() - 4));
  if (rc == 0) rc = table::CreateDbf(dbf, LogFields(), true);
  std::string failure;
  if (rc != 0) {
    failure = "DOS result " + std::to_string(rc);
  } else {
    // The two empty indexes, so that the new log passes check and opens.
    errors::ErrorCode = 0;
    table::Use(UseText(dbf), nullptr, 0);
    ndx::InitIndex();
    if (errors::ErrorCode == 0) ndx::MakeIndex(logbook::NumberKey, ind);
    if (errors::ErrorCode == 0) ndx::MakeIndex(logbook::CallKey, inc);
    if (errors::ErrorCode != 0)
      failure = "error " + std::to_string(errors::ErrorCode) + ": " + errors::ErrorMessage;
    table::CloseDatabases();
  }
  if (!failure.empty()) {
    // Only files that did not exist before are removed.
    for (const std::string& p : {inc, ind, dbf, dbt}) platform::FileDelete(p);
    Complain("cannot create the log in " + args.dir + " (" + Cp437ToUtf8(failure) + ")");
    return 1;
  }
  return 0;
}

} // namespace logtool

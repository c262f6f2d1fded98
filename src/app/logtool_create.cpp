// tavo-log create: a new, empty log (TAVO.DBF with its memo file TAVO.DBT)
// in the log's directory. Never overwrites either file.
#include <filesystem>
#include <string>

#include "app/logtool_common.h"
#include "platform/files.h"
#include "table/create.h"

namespace logtool {

namespace {

const std::vector<table::NewField>& LogFields() {
  static const std::vector<table::NewField> f = {
      {"DATE", 'D', 8},  {"TIME", 'C', 5},   {"CALL", 'C', 11}, {"FREQ", 'C', 6},
      {"MODE", 'C', 3},  {"NUMBER", 'C', 6}, {"INFO", 'M', 10}, {"SUBD", 'L', 1},
      {"NAME", 'C', 10}, {"QTH", 'C', 15}};
  return f;
}

bool Exists(const std::string& path) {
  uint8_t attr = 0;
  return platform::GetFileAttr(path, attr) == 0;
}

// An empty memo file: next free block 1, nothing abandoned, then byte 26.
uint16_t WriteEmptyMemo(const std::string& path) {
  std::string image(513, '\0');
  image[0] = 1;
  image[512] = 26;
  platform::File f;
  uint16_t rc = platform::FileCreate(path, f);
  if (rc != 0) return rc;
  rc = platform::FileWrite(f, image.data(), image.size());
  uint16_t rc2 = platform::FileClose(f);
  return rc != 0 ? rc : rc2;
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
  uint16_t rc = WriteEmptyMemo(dbt);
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

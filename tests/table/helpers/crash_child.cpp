// The child of the crash test: opens the log in DIR as the program does
// (rebuilding an index that is missing or must be rebuilt), then runs the
// operations of the seed until it is killed, printing each one's number
// once it has returned.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "crash_ops.h"
#include "errors/errors.h"
#include "index/index.h"
#include "log/layout.h"
#include "memo/memo.h"
#include "table/table.h"

namespace {

logbook::LogBuffer rec;

std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return s;
}
std::string NumberKey() { return Upper(rec.number.str()); }
std::string CallKey() { return Upper(rec.call.str()); }

[[noreturn]] void Quit(const char* what) {
  std::printf("error %u in %s: %s\n", unsigned(errors::ErrorCode), what,
              errors::ErrorMessage.c_str());
  std::fflush(stdout);
  std::exit(3);
}

} // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  std::string dir = argv[1];
  uint32_t seed = uint32_t(std::strtoul(argv[2], nullptr, 10));
  errors::HaltOnError = false;
  table::InitTable();
  ndx::InitIndex();
  memo::InitMemo();
  std::string dbf = dir + "/TAVO.DBF";
  if (!std::filesystem::exists(dbf)) {
    // The memo file first: a table with memo fields never exists without it.
    if (memo::CreateMemoFile(dir + "/TAVO") != 0) Quit("CreateMemoFile");
    if (table::CreateDbf(dbf, logbook::LogFields(), true) != 0) Quit("CreateDbf");
  }
  table::Use(dbf, &rec, sizeof rec);
  if (errors::ErrorCode != 0) Quit("Use");
  struct {
    const char* file;
    std::string (*key)();
  } orders[] = {{"/tavo.ind", NumberKey}, {"/tavc.ind", CallKey}};
  for (int o = 0; o < 2; ++o) {
    std::string path = dir + orders[o].file;
    if (!std::filesystem::exists(path) || ndx::IndexNeedsRebuild(path, table::RecCount())) {
      ndx::Index_On(orders[o].key, path);
      if (errors::ErrorCode != 0) Quit("Index_On");
    }
    ndx::Set_Index_To(path + " NOCACHE", o + 1, orders[o].key);
    if (errors::ErrorCode != 0) Quit("Set_Index_To");
  }
  crash::Model model;
  for (int32_t r = 1; r <= table::RecCount(); ++r) {
    table::GotoRecord(r);
    model.push_back({rec.deleted.get(), rec.call.str(), rec.number.str()});
  }
  std::mt19937 g(seed);
  for (long i = 1;; ++i) {
    crash::Op op = crash::NextOp(g, model);
    errors::ErrorCode = 0;
    switch (op.kind) {
    case crash::Append:
      table::ClearRecord();
      rec.date.set("07/05/91");
      rec.call.set(op.call);
      rec.number.set(op.number);
      table::Append();
      break;
    case crash::Replace:
    case crash::Delete:
      table::Go(op.rec);
      if (errors::ErrorCode != 0) Quit("Go");
      if (op.kind == crash::Delete) {
        table::DeleteRec();
      } else {
        rec.call.set(op.call);
        rec.number.set(op.number);
        table::Replace();
      }
      break;
    default:
      table::Pack();
      break;
    }
    if (errors::ErrorCode != 0) Quit(crash::KindName(op.kind));
    crash::Apply(model, op);
    std::printf("%ld\n", i);
    std::fflush(stdout);
  }
}

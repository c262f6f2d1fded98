// Appends records to DIR/TAVO.DBF until killed, printing each record number
// once its Append has returned. Used by the kill test.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "errors/errors.h"
#include "table/create.h"
#include "table/table.h"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  std::string path = std::string(argv[1]) + "/TAVO.DBF";
  long count = std::atol(argv[2]);
  if (table::CreateDbf(path, {{"CALL", 'C', 11}, {"NUMBER", 'N', 8}, {"QTH", 'C', 40}}, false) != 0)
    return 3;
  table::InitTable();
  table::Use(path, nullptr, 0);
  uint8_t* buf = static_cast<uint8_t*>(table::FieldAddress(0));
  for (long i = 1; i <= count; ++i) {
    table::ClearRecord();
    auto* call = static_cast<table::Char<11>*>(table::FieldAddress(1));
    call->set("K" + std::to_string(i));
    static_cast<table::Integer*>(table::FieldAddress(2))->set(int32_t(i));
    static_cast<table::Char<40>*>(table::FieldAddress(3))->set(std::string(40, char('A' + i % 26)));
    table::Append();
    std::printf("%ld\n", i);
    std::fflush(stdout);
  }
  (void)buf;
  return 0;
}

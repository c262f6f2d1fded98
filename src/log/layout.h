// The log's record layout: the fields of TAVO.DBF and the 80-byte record
// buffer that a contact is read into.
#pragma once
#include <vector>

#include "table/create.h"
#include "table/record_buffer.h"

namespace logbook {

#pragma pack(push, 1)
struct LogBuffer {
  table::DeletionFlag deleted;
  table::Date<8> date;
  table::Char<5> time;
  table::Char<11> call;
  table::Char<6> freq;
  table::Char<3> mode;
  table::Char<6> number;
  table::MemoField info;
  table::Logical subd;
  table::Char<10> name;
  table::Char<15> qth;
};
#pragma pack(pop)
static_assert(sizeof(LogBuffer) == 80);

// DATE D 8, TIME C 5, CALL C 11, FREQ C 6, MODE C 3, NUMBER C 6, INFO M 10,
// SUBD L 1, NAME C 10, QTH C 15 (a 76-byte record).
inline const std::vector<table::NewField>& LogFields() {
  static const std::vector<table::NewField> fields = {
      {"DATE", 'D', 8},  {"TIME", 'C', 5},   {"CALL", 'C', 11}, {"FREQ", 'C', 6},
      {"MODE", 'C', 3},  {"NUMBER", 'C', 6}, {"INFO", 'M', 10}, {"SUBD", 'L', 1},
      {"NAME", 'C', 10}, {"QTH", 'C', 15}};
  return fields;
}

} // namespace logbook

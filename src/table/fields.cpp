// Field access and the reading and writing of one file record.
#include <cstdio>

#include "errors/dates.h"
#include "errors/errors.h"
#include "platform/files.h"
#include "table/fields.h"
#include "table/record_buffer.h"
#include "table/slots.h"

namespace table {

namespace {

std::string InvalidField(const char* op, unsigned n) {
  return std::string("Invalid field number. [") + op + "(" + std::to_string(n) + ")]";
}

// The field n (1-based) or nullptr after raising 220.
const FieldDesc* CheckedField(WorkArea* wa, uint8_t n, const char* op) {
  if (n == 0 || n > wa->fieldCount) {
    errors::RaiseError(220, InvalidField(op, n));
    return nullptr;
  }
  return &wa->fields[n - 1];
}

} // namespace

void ClearRecord() {
  WorkArea* wa = Guard("ClearRecord");
  if (wa) BlankBuffer(*wa);
}

uint8_t FieldCount() {
  WorkArea* wa = Guard("FieldCount()");
  return wa ? wa->fieldCount : 0;
}

char FieldType(uint8_t n) {
  WorkArea* wa = Guard("FieldType()");
  if (!wa) return ' ';
  const FieldDesc* f = CheckedField(wa, n, "FieldType");
  return f ? f->type : ' ';
}

uint8_t FieldLen(uint8_t n) {
  WorkArea* wa = Guard("FieldLen()");
  if (!wa) return 0;
  const FieldDesc* f = CheckedField(wa, n, "FieldLen");
  if (!f) return 0;
  if (f->type == 'D') return errors::FourDigitYears ? 10 : 8;
  return f->length;
}

uint8_t FieldDec(uint8_t n) {
  WorkArea* wa = Guard("FieldDec()");
  if (!wa) return 0;
  const FieldDesc* f = CheckedField(wa, n, "FieldDec");
  return f ? f->decimals : 0;
}

std::string Field(uint8_t n) {
  WorkArea* wa = Guard("Field()");
  if (!wa) return "";
  const FieldDesc* f = CheckedField(wa, n, "Field");
  return f ? f->name : std::string();
}

void* FieldAddress(uint8_t n) {
  WorkArea* wa = Guard("FieldAddress()");
  if (!wa) return nullptr;
  if (n > wa->fieldCount) {
    errors::RaiseError(220, InvalidField("FieldAddress", n));
    return nullptr;
  }
  uint8_t* p = static_cast<uint8_t*>(wa->buffer);
  if (n == 0) return p;
  p += 1;
  for (int i = 0; i < n - 1; ++i)
    p += EntrySize(wa->fields[i].type, wa->fields[i].length, wa->fields[i].decimals);
  return p;
}

uint8_t FieldNo(const std::string& name) {
  WorkArea* wa = Guard("FieldNo()");
  if (!wa) return 0;
  std::string s = errors::TrimRight(name).substr(0, 10);
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  for (int i = 0; i < wa->fieldCount; ++i)
    if (wa->fields[i].name == s) return uint8_t(i + 1);
  return 0;
}

std::string FieldText(uint8_t n) {
  const uint8_t* e = static_cast<const uint8_t*>(FieldAddress(n));
  if (!e || n == 0) return "";
  char type = FieldType(n);
  char buf[48];
  switch (type) {
  case 'C':
  case 'D': {
    // The length byte is the caller's: never read past the entry's capacity.
    unsigned capacity = EntrySize(type, Current()->fields[n - 1].length, 0) - 1u;
    return std::string(reinterpret_cast<const char*>(e + 1), e[0] < capacity ? e[0] : capacity);
  }
  case 'L': {
    bool v = e[0] != 0;
    char c = Settings.LogicalLetter ? Settings.LogicalLetter(v) : (v ? 'Y' : 'N');
    return std::string(1, c);
  }
  case 'M':
    return reinterpret_cast<const Integer*>(e)->get() != 0 ? "MEMO" : "memo";
  case 'N':
    if (FieldDec(n) > 0) {
      Real r;
      for (int i = 0; i < 6; ++i) r.bytes[i] = e[i];
      return FormatReal(RealValue(r), FieldLen(n), FieldDec(n));
    } else {
      std::snprintf(buf, sizeof buf, "%*d", int(FieldLen(n)),
                    int(reinterpret_cast<const Integer*>(e)->get()));
      return buf;
    }
  }
  return "";
}

void GetDbfRecord(int32_t n, WorkArea& wa) {
  if (n < 1 || n > wa.recordCount) {
    errors::RaiseError(212, "Invalid record number = " + std::to_string(n) + " (" + wa.fileName +
                                ")  [GetDbfRecord]");
    return;
  }
  wa.eof = wa.bof = false;
  uint64_t pos = uint64_t(wa.headerLength) + uint64_t(n - 1) * wa.recordLength;
  size_t got = 0;
  uint16_t rc = platform::FileReadAt(wa.file, pos, wa.fileRecord, wa.recordLength, &got);
  if (rc == 100 || (rc == 0 && got < wa.recordLength)) rc = 213;
  if (rc != 0) {
    errors::RaiseError(rc, "File:  " + wa.fileName + "  [GetDbfRecord]");
    return;
  }
  wa.recNo = n;
}

void PutDbfRecord(int32_t n, WorkArea& wa) {
  bool append = n > wa.recordCount;
  if (append) n = wa.recordCount + 1;
  if (n < 1) {
    errors::RaiseError(212, "Invalid record number = " + std::to_string(n) + " (" + wa.fileName +
                                ")  [PutDbfRecord]");
    return;
  }
  uint64_t pos = uint64_t(wa.headerLength) + uint64_t(n - 1) * wa.recordLength;
  // An appended record goes out together with the end-of-file byte behind
  // it (the file record has room for it), then the header gets the new
  // count: a reader that trusts the header sees every finished append even
  // when the program is killed before it closes the table.
  size_t bytes = wa.recordLength;
  if (append) wa.fileRecord[bytes++] = 26;
  std::string message = "File:  " + wa.fileName + " [Replace/Append/PutDbfRecord]";
  uint16_t rc = platform::FileWriteAt(wa.file, pos, wa.fileRecord, bytes);
  if (rc != 0) {
    errors::RaiseError(rc, message);
    return;
  }
  // The count grows only once the record is in the file: a failed append
  // leaves no phantom record behind.
  if (append) {
    wa.recordCount = n;
    wa.recNo = n;
    wa.state = Appended;
    RewriteHeader(wa, message);
  } else if (wa.state != Appended) {
    wa.state = Rewritten;
  }
}

} // namespace table

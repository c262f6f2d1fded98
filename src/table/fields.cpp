// Field access and the reading and writing of one file record.
#include <algorithm>
#include <cstdio>

#include "errors/dates.h"
#include "errors/errors.h"
#include "platform/files.h"
#include "table/fields.h"
#include "table/record_buffer.h"
#include "table/replace_log.h"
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

namespace {

// About 16 KiB of records a read while walking in file order.
constexpr size_t kReadAheadBytes = 16 * 1024;

uint64_t RecordPos(const WorkArea& wa, int32_t n) {
  return uint64_t(wa.headerLength) + uint64_t(n - 1) * wa.recordLength;
}

// Fills the read-ahead with the records of a walk that has reached record n,
// forward or backward; false when the read failed (the caller reads alone).
bool FillReadAhead(WorkArea& wa, int32_t n, bool forward) {
  int32_t span = int32_t(kReadAheadBytes / wa.recordLength);
  if (span < 2) return false;
  int32_t first = forward ? n : n - span + 1;
  if (first < 1) first = 1;
  int32_t last = first + span - 1;
  if (last > wa.recordCount) last = wa.recordCount;
  const size_t bytes = size_t(last - first + 1) * wa.recordLength;
  wa.ahead.resize(bytes);
  size_t got = 0;
  uint16_t rc = platform::FileReadAt(wa.file, RecordPos(wa, first), wa.ahead.data(), bytes, &got);
  if (rc != 0 || got != bytes) {
    DropReadAhead(wa);
    return false;
  }
  wa.aheadFirst = first;
  wa.aheadCount = last - first + 1;
  return true;
}

} // namespace

void DropReadAhead(WorkArea& wa) {
  wa.ahead.clear();
  wa.aheadFirst = wa.aheadCount = 0;
  wa.lastRead = 0;
}

void NoteRecordBytes(WorkArea& wa, uint64_t pos, const void* bytes, size_t n) {
  if (wa.aheadCount == 0) return;
  const uint64_t from = RecordPos(wa, wa.aheadFirst), to = from + wa.ahead.size();
  const uint64_t a = pos > from ? pos : from, b = pos + n < to ? pos + n : to;
  if (a < b)
    std::memcpy(wa.ahead.data() + (a - from), static_cast<const uint8_t*>(bytes) + (a - pos),
                size_t(b - a));
}

void GetDbfRecord(int32_t n, WorkArea& wa) {
  if (n < 1 || n > wa.recordCount) {
    errors::RaiseError(212, "Invalid record number = " + std::to_string(n) + " (" + wa.fileName +
                                ")  [GetDbfRecord]");
    return;
  }
  wa.eof = wa.bof = false;
  // A record next to the one read last is a walk: read a block of records
  // at once. Any other record is read alone, as an index order reads them.
  const bool inAhead = n >= wa.aheadFirst && n < wa.aheadFirst + wa.aheadCount;
  if (!inAhead && wa.lastRead != 0 && (n == wa.lastRead + 1 || n == wa.lastRead - 1))
    FillReadAhead(wa, n, n == wa.lastRead + 1);
  wa.lastRead = n;
  if (n >= wa.aheadFirst && n < wa.aheadFirst + wa.aheadCount) {
    std::memcpy(wa.fileRecord, wa.ahead.data() + size_t(n - wa.aheadFirst) * wa.recordLength,
                wa.recordLength);
    wa.recNo = n;
    return;
  }
  size_t got = 0;
  uint16_t rc =
      platform::FileReadAt(wa.file, RecordPos(wa, n), wa.fileRecord, wa.recordLength, &got);
  // Only an end of file reached is 213: a read the disk failed is reported
  // as the read error it is.
  if ((rc == 100 && !platform::LastReadFailed()) || (rc == 0 && got < wa.recordLength)) rc = 213;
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
  auto message = [&] { return "File:  " + wa.fileName + " [Replace/Append/PutDbfRecord]"; };
  // A record rewritten across a page boundary goes through the replace log,
  // so that a kill between the pages cannot leave half of each.
  const bool logged = !append && StraddlesPage(pos, bytes);
  uint16_t rc = logged ? WriteReplaceLog(wa.fileName, pos, wa.fileRecord, bytes) : 0;
  if (rc == 0) rc = platform::FileWriteAt(wa.file, pos, wa.fileRecord, bytes);
  if (rc == 0 && logged) DropReplaceLog(wa.fileName);
  if (rc != 0) {
    // What reached the file is not known: read it anew.
    DropReadAhead(wa);
    errors::RaiseError(rc, message());
    return;
  }
  NoteRecordBytes(wa, pos, wa.fileRecord, wa.recordLength);
  // The count grows only once the record is in the file: a failed append
  // leaves no phantom record behind.
  if (append) {
    wa.recordCount = n;
    wa.recNo = n;
    wa.state = Appended;
    if (uint16_t hrc = StoreHeader(wa); hrc != 0) errors::RaiseError(hrc, message());
  } else if (wa.state != Appended) {
    wa.state = Rewritten;
  }
}

void AppendFileRecords(WorkArea& wa, std::string& records) {
  const int32_t n = int32_t(records.size() / wa.recordLength);
  if (n == 0) return;
  const uint64_t pos = uint64_t(wa.headerLength) + uint64_t(wa.recordCount) * wa.recordLength;
  records.resize(size_t(n) * wa.recordLength);
  records += char(26);
  size_t moved = 0;
  uint16_t rc = platform::FileWriteAt(wa.file, pos, records.data(), records.size(), &moved);
  records.pop_back();
  // A short write leaves whole records and part of one: the whole ones are in.
  const int32_t landed = rc == 0 ? n : int32_t(std::min(moved, records.size()) / wa.recordLength);
  NoteRecordBytes(wa, pos, records.data(), size_t(landed) * wa.recordLength);
  if (rc != 0) DropReadAhead(wa);
  auto message = [&] { return "File:  " + wa.fileName + " [Append]"; };
  if (landed > 0) {
    wa.recordCount += landed;
    wa.recNo = wa.recordCount;
    wa.eof = wa.bof = false;
    wa.state = Appended;
    if (uint16_t hrc = StoreHeader(wa); hrc != 0 && rc == 0) rc = hrc;
  }
  if (rc != 0) errors::RaiseError(rc, message());
}

} // namespace table

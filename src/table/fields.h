// Record buffer conversion and field access on the current work area.
//
// File-record text forms: C left-aligned blank-padded; D YYYYMMDD or 8 blanks;
// L T/F (T t Y y read as true); N right-aligned with the declared decimals,
// asterisks when too wide; M block number right-aligned; deletion flag "*".
#pragma once
#include <cstdint>
#include <string>

#include "table/workarea.h"

namespace table {

uint16_t RecordBufferSize(const WorkArea& wa);

void ClearRecord();
uint8_t FieldCount();
char FieldType(uint8_t n);
uint8_t FieldLen(uint8_t n);
uint8_t FieldDec(uint8_t n);
void* FieldAddress(uint8_t n);
std::string Field(uint8_t n);
uint8_t FieldNo(const std::string& name);
std::string FieldText(uint8_t n);

void GetDbfRecord(int32_t n, WorkArea& wa);
void PutDbfRecord(int32_t n, WorkArea& wa);
// Appends the whole file records in `records` (as StoreRecord makes them,
// back to back) in one write with the end-of-file byte behind them, then the
// header gets the new count: a load of many records with no index open.
// On a failure the records that reached the file whole are counted and the
// error is raised; `records` is as given.
void AppendFileRecords(WorkArea& wa, std::string& records);
// Keeps the read-ahead copy equal to the file after `n` bytes were written at
// file position `pos`; DropReadAhead forgets it (the file was cut).
void NoteRecordBytes(WorkArea& wa, uint64_t pos, const void* bytes, size_t n);
void DropReadAhead(WorkArea& wa);

// File record -> record buffer, and back, for one work area.
void LoadRecord(WorkArea& wa);
// False, with error 106 raised and the file record untouched, when a date
// field's text is neither a real date nor blank. A rewrite (the file record
// holds the record as stored) keeps a date whose text was not changed.
bool StoreRecord(WorkArea& wa, bool rewrite, const char* context);
void BlankBuffer(WorkArea& wa);

// Date conversions (DateFormat, FourDigitYears). A two-digit year is
// completed with the century that puts the date at most one year after today.
std::string DateToBuffer(const char yyyymmdd[8]);
// False when the text is neither blank nor a real date (out is then the
// picked characters, not to be stored).
bool DateToFile(const std::string& text, char out[8]);
// The stored form of a D field: eight blanks, or eight digits of a real date.
bool StoredDateValid(const uint8_t* p, unsigned length);
int CompleteYear(int twoDigitYear, int todayYear);

// Fixed-point text of a real: width, decimals, rounded, right-aligned.
std::string FormatReal(double v, int width, int decimals);

} // namespace table

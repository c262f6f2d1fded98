// ADIF files in the ADI form: "<NAME:length[:type]>data" fields, an optional
// header ended by <EOH>, each contact ended by <EOR>; names in any letter
// case. The reader only parses bytes (it never touches the log), so it can
// be fed anything; the field helpers map between the log's stored texts
// (code page 437) and ADIF values (UTF-8).
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace adif {

constexpr const char* AdifVersion = "3.1.4";
constexpr const char* ProgramId = "Tavo";
constexpr const char* ProgramVersion = "1.0";

struct Field {
  std::string name;  // upper case
  std::string value; // UTF-8 (a Latin-1 file is converted)
};

struct Record {
  uint64_t offset = 0; // byte position of the record's first tag
  uint32_t line = 1;   // its line, counted from 1
  std::vector<Field> fields;
  // The value of the last field of that (upper-case) name, or nullptr.
  const std::string* Find(std::string_view name) const;
};

// A record that could not be read: where it starts, and why.
struct Problem {
  uint64_t offset = 0;
  uint32_t line = 1;
  std::string message;
};

struct Document {
  bool latin1 = false;    // the bytes were not valid UTF-8
  bool hasHeader = false; // an <EOH> came before the first record
  std::vector<Field> header;
  std::vector<Record> records; // every record that was read, in file order
  std::vector<Problem> problems;
};

// Lengths are byte counts; a length that would end inside a UTF-8 character,
// leave the rest of a value behind or swallow the next tag is taken as a
// count of characters when that reads cleanly. A record with a malformed
// tag, a length past the end or no closing <EOR> becomes a Problem and the
// reader goes on after the next <EOR>.
// Work is linear in the input, whatever it holds.
Document ReadAdi(std::string_view bytes);

// The same reader over input that is read in chunks and never held whole.
struct ByteSource {
  uint64_t size = 0;
  // Reads n bytes at offset; false when they cannot be read.
  std::function<bool(uint64_t offset, char* to, size_t n)> read;
};
struct ReadHandlers {
  std::function<void(std::vector<Field>& header)> header;
  std::function<bool(Record& record)> record; // false stops the reading
  std::function<void(Problem& problem)> problem;
};
struct ReadOutcome {
  bool latin1 = false, hasHeader = false;
  bool readFailed = false; // the source failed: what came before was handed on
};
// Records and problems go to the handlers in file order, as ReadAdi would
// list them; memory stays near a few chunks and the largest record.
ReadOutcome ReadAdiFrom(const ByteSource& source, const ReadHandlers& handlers,
                        size_t chunk = size_t(1) << 20);

// Writing: "<NAME:n>value" with n the byte count of the UTF-8 value.
void PutField(std::string& out, std::string_view name, std::string_view value);

// The ADIF band of a frequency in MHz, or "" when it is in none.
std::string BandOf(double mhz);

// Text conversion. Cp437ToUtf8: every byte as its glyph; in multi-line text
// (NOTES) tabs stay tabs. Utf8ToCp437: a character without a code-page-437
// form becomes "?"; C0 controls become blanks unless multiLine keeps tabs.
std::string Cp437ToUtf8(std::string_view cp437, bool multiLine);
std::string Utf8ToCp437(std::string_view utf8, bool multiLine);
bool IsUtf8(std::string_view bytes);
std::string Latin1ToUtf8(std::string_view bytes);

// The ADIF band name (as the enumeration spells it: "20m", "70cm") of a
// text in any letter case, or "" when it names no band.
std::string BandName(std::string_view text);
// A decimal number (a comma counts as the point) in MHz, or 0 when the text
// is not a positive number.
double MhzOf(std::string_view value);

// Stored frequency text to the ADIF FREQ value in MHz, or "" when it is not
// a positive number. A value with a decimal point is MHz; one without is
// kHz when it is 1000 or more and a thousandth of it lies in a band (logs
// typed as "28400"), else MHz.
std::string FreqToAdif(std::string_view stored);
// ADIF FREQ (MHz) to the six-character field: with a decimal point wherever
// it fits (three decimals where they fit, fewer where not, a trailing point
// for whole MHz), so it reads back as MHz; "" when it is not a number or
// cannot be stored so. lossy is set when the stored text holds less than
// the value.
std::string FreqFromAdif(std::string_view value, bool& lossy);

// "hh:mm" (or hhmm) to HHMM, and ADIF HHMM or HHMMSS to "hh:mm"; "" when not
// a valid time.
std::string TimeToAdif(std::string_view stored);
std::string TimeFromAdif(std::string_view value);
// YYYYMMDD, a real calendar date from 1930 on (the ADIF Date type); else "".
std::string ValidDate(std::string_view yyyymmdd);

// One contact as the log stores it: code page 437 texts with trailing
// blanks removed, the date as YYYYMMDD ("" when blank), the Info memo as
// its lines.
struct Contact {
  std::string date, time, call, freq, mode, number, name, qth;
  bool submitted = false;
  std::vector<std::string> info;
};

// The header: a line of text, ADIF_VER, PROGRAMID, PROGRAMVERSION,
// CREATED_TIMESTAMP ("YYYYMMDD HHMMSS", UTC), <EOH>.
std::string WriteHeader(std::string_view text, std::string_view timestamp);
// One line ending in <EOR>; blank fields and fields not valid for their
// ADIF type are left out. A frequency field holding a band name goes as
// BAND alone; a mode the mode table does not know goes as APP_TAVO_MODE,
// and sets *unmappedMode.
std::string WriteContact(const Contact& c, bool* unmappedMode = nullptr);

struct Imported {
  Contact contact;   // texts cut to the log's field widths
  int shortened = 0; // fields not kept whole: cut, dropped or not valid
  // TEN_TEN (else APP_TAVO_NUMBER) present and fits the number field.
  bool hasNumber = false;
  // A number too long for the field, never cut: "TEN_TEN 1234567" (the
  // field's name and value), "" when there is none; the number is blank.
  std::string longNumber;
};
// BAND without FREQ (or with a FREQ that cannot be stored) puts the band's
// name in the frequency field; MODE and SUBMODE map through the mode table,
// APP_TAVO_MODE is read where both are absent.
Imported ReadContact(const Record& r);

} // namespace adif

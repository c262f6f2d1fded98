// File record <-> record buffer conversion, field by field with no allocation.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "errors/dates.h"
#include "errors/errors.h"
#include "platform/clock.h"
#include "screen/real48.h"
#include "table/fields.h"
#include "table/record_buffer.h"

namespace table {

double RealValue(const Real& r) {
  screen::Real48 x;
  std::memcpy(x.b, r.bytes, 6);
  return screen::RealToDouble(x);
}

void SetRealValue(Real& r, double v) {
  screen::Real48 x = screen::MakeReal(v);
  std::memcpy(r.bytes, x.b, 6);
}

// These sizes place the entries: loading, storing and blanking all step through the buffer by
// them, so they must match the entry types the caller's struct is built from.
uint16_t EntrySize(char type, uint8_t length, uint8_t decimals) {
  switch (type) {
  case 'C':
    return uint16_t(length + 1);
  case 'D':
    // One length byte, the field's length and two more characters. A D field of 8 takes 11 bytes,
    // enough for "12/31/1999" and its length.
    return uint16_t(length + 3);
  case 'L':
    return 1;
  case 'N':
    return decimals > 0 ? 6 : 4;
  case 'M':
    return 4;
  }
  // An unknown type takes no room in the buffer; the next field's entry starts at the same place.
  return 0;
}

uint16_t RecordBufferSize(const WorkArea& wa) {
  // Starts at 1 for the deletion flag ahead of the fields.
  uint32_t size = 1;
  for (int i = 0; i < wa.fieldCount; ++i)
    size += EntrySize(wa.fields[i].type, wa.fields[i].length, wa.fields[i].decimals);
  // The sum is kept in 32 bits so that an oversized record gives 0xFFFF instead of wrapping to a
  // small size.
  return size > 0xFFFF ? 0xFFFF : uint16_t(size);
}

namespace {

char DateSeparator() {
  switch (errors::DateFormat) {
  case 1:
  case 4:
  case 5:
  case 6:
    return '.';
  case 3:
    return '-';
  default:
    return '/';
  }
}

// Every format other than 0 and 1 is day first. Together with DateSeparator, format 1 gives
// 99.12.31 and format 3 gives 31-12-99.
int DateOrder() { // 0: M D Y, 1: Y M D, 2: D M Y
  if (errors::DateFormat == 0) return 0;
  if (errors::DateFormat == 1) return 1;
  return 2;
}

void PutCounted(uint8_t* entry, unsigned capacity, const char* text, unsigned n) {
  // Longer text is cut, so that an entry can't run into the next field's.
  if (n > capacity) n = capacity;
  entry[0] = uint8_t(n);
  std::memcpy(entry + 1, text, n);
}

// Reads optional blanks, sign and digits, optional trailing blanks; anything
// else (or overflow) is not a number and gives 0.
int32_t ParseInteger(const uint8_t* p, unsigned n) {
  unsigned i = 0;
  while (i < n && p[i] == ' ') ++i;
  bool neg = false;
  if (i < n && (p[i] == '-' || p[i] == '+')) neg = p[i++] == '-';
  unsigned digits = 0;
  int64_t v = 0;
  while (i < n && p[i] >= '0' && p[i] <= '9') {
    v = v * 10 + (p[i++] - '0');
    // Checked at each digit, so v can't overflow however long the field is. 2^31 itself passes
    // because it is valid after a minus sign; without one the range check below rejects it.
    if (v > int64_t(1) << 31) return 0;
    ++digits;
  }
  while (i < n && p[i] == ' ') ++i;
  // The whole field must have been used up: "12A", "1 2", a field of blanks and one of asterisks
  // all give 0.
  if (digits == 0 || i != n) return 0;
  if (neg) v = -v;
  if (v > INT32_MAX || v < INT32_MIN) return 0;
  return int32_t(v);
}

// Right-aligns text in width; asterisks when it does not fit.
void PutRight(uint8_t* dst, unsigned width, const char* text, unsigned n) {
  // In a width of 4, "42" becomes two blanks and "42", while "-1234" becomes "****", since a cut
  // number would read as a different value.
  if (n > width) {
    std::memset(dst, '*', width);
    return;
  }
  std::memset(dst, ' ', width - n);
  std::memcpy(dst + (width - n), text, n);
}

bool IsBlankDate(const char* t, size_t n) {
  static const char* const forms[] = {"        ", "          ", "  /  /  ", "  /  /    ",
                                      "  -  -  ", "  -  -    ", "  .  .  ", "  .  .    "};
  if (n == 0) return true;
  if (n != 8 && n != 10) return false; // no form is
  for (const char* f : forms)
    if (std::strlen(f) == n && std::memcmp(t, f, n) == 0) return true;
  return false;
}

} // namespace

int CompleteYear(int twoDigitYear, int todayYear) {
  // The latest year ending in these digits that is not beyond next year.
  int limit = todayYear + 1;
  // With today in 2025 the limit is 2026: 99 gives 2026 - 27 = 1999, 26 gives 2026 and 27 gives
  // 1927. Adding 100 before the second remainder keeps the distance from going negative.
  return limit - ((limit - twoDigitYear) % 100 + 100) % 100;
}

namespace {

// The buffer form of a stored date into out (at most 10 characters); its length.
unsigned DateToBufferText(const char d[8], char out[10]) {
  const bool four = errors::FourDigitYears;
  const char* y = four ? d : d + 2;
  const unsigned yn = four ? 4 : 2;
  const char sep = DateSeparator();
  char* o = out;
  auto put = [&](const char* p, unsigned n) {
    for (unsigned i = 0; i < n; ++i) *o++ = p[i];
  };
  switch (DateOrder()) {
  case 0:
    put(d + 4, 2), *o++ = sep, put(d + 6, 2), *o++ = sep, put(y, yn);
    break;
  case 1:
    put(y, yn), *o++ = sep, put(d + 4, 2), *o++ = sep, put(d + 6, 2);
    break;
  default:
    put(d + 6, 2), *o++ = sep, put(d + 4, 2), *o++ = sep, put(y, yn);
    break;
  }
  return unsigned(o - out);
}

} // namespace

std::string DateToBuffer(const char d[8]) {
  char out[10];
  return std::string(out, DateToBufferText(d, out));
}

bool StoredDateValid(const uint8_t* p, unsigned length) {
  if (length != 8) return false;
  if (std::memcmp(p, "        ", 8) == 0) return true;
  int v[8];
  for (int i = 0; i < 8; ++i) {
    if (p[i] < '0' || p[i] > '9') return false;
    v[i] = p[i] - '0';
  }
  int year = v[0] * 1000 + v[1] * 100 + v[2] * 10 + v[3];
  int month = v[4] * 10 + v[5], day = v[6] * 10 + v[7];
  static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (year < 1 || month < 1 || month > 12 || day < 1) return false;
  int last = days[month - 1] + (month == 2 && errors::IsLeapYear(year) ? 1 : 0);
  return day <= last;
}

bool DateToFile(const std::string& text, char out[8]) {
  const char* t = text.data();
  const size_t n = std::min<size_t>(text.size(), 10);
  if (IsBlankDate(t, n)) {
    std::memset(out, ' ', 8);
    return true;
  }
  unsigned y = errors::FourDigitYears ? 4 : 2;
  unsigned yp, mp, dp; // 1-based positions
  switch (DateOrder()) {
  case 0:
    yp = 7, mp = 1, dp = 4;
    break;
  case 1:
    yp = 1, mp = y + 2, dp = y + 5;
    break;
  default:
    yp = 7, mp = 4, dp = 1;
    break;
  }
  // Characters missing from a short text are taken as blanks.
  auto pick = [&](unsigned pos, unsigned count, char* to) {
    for (unsigned i = 0; i < count; ++i) to[i] = pos - 1 + i < n ? t[pos - 1 + i] : ' ';
  };
  char* year = out;
  pick(mp, 2, out + 4);
  pick(dp, 2, out + 6);
  if (y == 4) {
    pick(yp, 4, year);
  } else {
    char yy[2];
    pick(yp, 2, yy);
    // A two-digit year gets the century that puts the date at most a year
    // after today, so 12/31/99 stays in 1999 when stored back.
    if (yy[0] >= '0' && yy[0] <= '9' && yy[1] >= '0' && yy[1] <= '9') {
      int full = CompleteYear((yy[0] - '0') * 10 + (yy[1] - '0'), platform::GetDate().year) % 10000;
      if (full < 0) full += 10000;
      for (int i = 3; i >= 0; --i, full /= 10) year[i] = char('0' + full % 10);
    } else {
      year[0] = year[1] = ' ';
      year[2] = yy[0], year[3] = yy[1];
    }
  }
  // Other readers refuse a whole table for one field that is not a date.
  return StoredDateValid(reinterpret_cast<const uint8_t*>(out), 8);
}

// The value passes through the six-byte form first, so the text has the precision of a stored
// field and not that of a double.
std::string FormatReal(double v, int width, int decimals) {
  return screen::FormatReal(screen::MakeReal(v), width, decimals);
}

void LoadRecord(WorkArea& wa) {
  uint8_t* buf = static_cast<uint8_t*>(wa.buffer);
  const uint8_t* rec = wa.fileRecord;
  buf[0] = rec[0] == '*' ? 1 : 0;
  uint8_t* e = buf + 1;
  for (int i = 0; i < wa.fieldCount; ++i) {
    const FieldDesc& f = wa.fields[i];
    const uint8_t* src = rec + f.offset;
    switch (f.type) {
    case 'C':
      PutCounted(e, f.length, reinterpret_cast<const char*>(src), f.length);
      // Other writers pad with NUL: it reads as a blank (NUL would start a
      // printer control string, and keys made with it match nothing typed).
      for (unsigned k = 1; k <= f.length; ++k)
        if (e[k] == 0) e[k] = ' ';
      break;
    case 'D': {
      char d[8];
      std::memset(d, ' ', 8);
      std::memcpy(d, src, f.length < 8 ? f.length : 8);
      char t[10];
      PutCounted(e, f.length + 2u, t, DateToBufferText(d, t));
      break;
    }
    case 'L':
      e[0] = (src[0] == 'T' || src[0] == 't' || src[0] == 'Y' || src[0] == 'y') ? 1 : 0;
      break;
    case 'N':
      if (f.decimals > 0) {
        screen::Real48 r;
        if (!screen::ParseReal(std::string(reinterpret_cast<const char*>(src), f.length), r))
          r = screen::Real48{};
        std::memcpy(e, r.b, 6);
      } else {
        reinterpret_cast<Integer*>(e)->set(ParseInteger(src, f.length));
      }
      break;
    case 'M':
      reinterpret_cast<Integer*>(e)->set(ParseInteger(src, f.length));
      break;
    }
    e += EntrySize(f.type, f.length, f.decimals);
  }
}

namespace {

std::string DateText(const FieldDesc& f, const uint8_t* entry) {
  unsigned cap = f.length + 2u;
  return std::string(reinterpret_cast<const char*>(entry + 1), entry[0] < cap ? entry[0] : cap);
}

// A rewrite keeps a date field's stored bytes while its text is still the
// one they were read as: an edit of another field must neither refuse a
// record whose date another program stored badly nor move a date of another
// century into this one.
bool DateUntouched(const WorkArea& wa, const FieldDesc& f, const std::string& text) {
  char d[8];
  std::memset(d, ' ', 8);
  std::memcpy(d, wa.fileRecord + f.offset, f.length < 8 ? f.length : 8);
  return text == DateToBuffer(d);
}

// A date field as the store writes it: its stored bytes kept, or these.
struct DateStore {
  bool keep;
  char bytes[8];
};
constexpr int kPlannedDates = 8; // date fields converted once; more are converted again

// The first date field whose text cannot be stored, checked before the file
// record is touched; -1 when there is none. The first date fields' bytes go
// into plan.
int BadDateField(const WorkArea& wa, bool rewrite, std::string& text, DateStore* plan) {
  const uint8_t* e = static_cast<const uint8_t*>(wa.buffer) + 1;
  for (int i = 0, dates = 0; i < wa.fieldCount; ++i) {
    const FieldDesc& f = wa.fields[i];
    if (f.type == 'D') {
      text = DateText(f, e);
      DateStore d;
      d.keep = rewrite && DateUntouched(wa, f, text);
      if (!d.keep && !DateToFile(text, d.bytes)) return i;
      if (dates < kPlannedDates) plan[dates++] = d;
    }
    e += EntrySize(f.type, f.length, f.decimals);
  }
  return -1;
}

} // namespace

bool StoreRecord(WorkArea& wa, bool rewrite, const char* context) {
  std::string badText;
  DateStore plan[kPlannedDates];
  if (int bad = BadDateField(wa, rewrite, badText, plan); bad >= 0) {
    errors::RaiseError(106, "Field: " + errors::TrimRight(wa.fields[bad].name) + " = '" + badText +
                                "' is not a date. File:  " + wa.fileName + " [" + context + "]");
    return false;
  }
  const uint8_t* buf = static_cast<const uint8_t*>(wa.buffer);
  uint8_t* rec = wa.fileRecord;
  rec[0] = buf[0] != 0 ? '*' : ' ';
  const uint8_t* e = buf + 1;
  char num[40];
  for (int i = 0, dates = 0; i < wa.fieldCount; ++i) {
    const FieldDesc& f = wa.fields[i];
    uint8_t* dst = rec + f.offset;
    switch (f.type) {
    case 'C': {
      unsigned n = e[0] < f.length ? e[0] : f.length;
      std::memcpy(dst, e + 1, n);
      std::memset(dst + n, ' ', f.length - n);
      break;
    }
    case 'D': {
      DateStore d;
      if (dates < kPlannedDates) {
        d = plan[dates++];
      } else {
        const std::string text = DateText(f, e);
        d.keep = rewrite && DateUntouched(wa, f, text);
        if (!d.keep) DateToFile(text, d.bytes);
      }
      if (d.keep) break; // dst holds the stored bytes
      std::memset(dst, ' ', f.length);
      std::memcpy(dst, d.bytes, f.length < 8 ? f.length : 8);
      break;
    }
    case 'L':
      dst[0] = e[0] != 0 ? 'T' : 'F';
      break;
    case 'N':
      if (f.decimals > 0) {
        screen::Real48 r;
        std::memcpy(r.b, e, 6);
        std::string t = screen::FormatReal(r, f.length, f.decimals);
        PutRight(dst, f.length, t.data(), unsigned(t.size()));
      } else {
        int n =
            std::snprintf(num, sizeof num, "%d", int(reinterpret_cast<const Integer*>(e)->get()));
        PutRight(dst, f.length, num, unsigned(n));
      }
      break;
    case 'M': {
      // No memo is a blank field: other programs read a "0" as a reference
      // to block 0, the memo file's header.
      int32_t block = reinterpret_cast<const Integer*>(e)->get();
      if (block == 0) {
        std::memset(dst, ' ', f.length);
        break;
      }
      int n = std::snprintf(num, sizeof num, "%d", int(block));
      PutRight(dst, f.length, num, unsigned(n));
      break;
    }
    }
    e += EntrySize(f.type, f.length, f.decimals);
  }
  return true;
}

// Changes only the buffer; the file record keeps its last content until StoreRecord runs.
void BlankBuffer(WorkArea& wa) {
  uint8_t* buf = static_cast<uint8_t*>(wa.buffer);
  buf[0] = 0;
  uint8_t* e = buf + 1;
  char sep = DateSeparator();
  for (int i = 0; i < wa.fieldCount; ++i) {
    const FieldDesc& f = wa.fields[i];
    uint16_t size = EntrySize(f.type, f.length, f.decimals);
    switch (f.type) {
    case 'C':
      // Blank text has the full length, the same as a blank field loaded from the file.
      e[0] = f.length;
      std::memset(e + 1, ' ', f.length);
      break;
    case 'D': {
      std::string t = errors::FourDigitYears ? "  /  /    " : "  /  /  ";
      // Positions 2 and 5 are used for every date order, year first included. The result is one of
      // the forms IsBlankDate knows, so it is stored as 8 blanks.
      t[2] = t[5] = sep;
      PutCounted(e, f.length + 2u, t.data(), unsigned(t.size()));
      break;
    }
    default:
      // Zero bytes stand for false, the number 0 and no memo.
      std::memset(e, 0, size);
      break;
    }
    e += size;
  }
}

} // namespace table

// The record buffer: both conversions for every field type, dates in every
// format, the two-digit-year century, reals and field access.
#include "table_fixture.h"

#include "screen/real48.h"

using namespace tabletest;

namespace {

#pragma pack(push, 1)
// Packed to one byte because table::Use is given only this buffer's address and size: the members
// must lie in the same order as MixedFields, with no padding between them. FieldAccessAndItsErrors
// checks that FieldAddress lands exactly on these members.
struct MixedRecord {
  table::DeletionFlag deleted;
  table::Char<10> name;
  // The 8 is the stored YYYYMMDD width. In memory the entry has room for ten characters, since
  // four-digit-year formats give texts such as 07/05/1991.
  table::Date<8> date;
  table::Logical ok;
  table::Real amount;    // N 5.2
  table::Integer count;  // N 4
  table::MemoField memo; // M 10
};
#pragma pack(pop)

// Must match MixedRecord entry by entry in order, type and width. The deletion flag is not listed:
// it is the byte in front of the first field and is addressed as field 0.
std::vector<table::NewField> MixedFields() {
  return {{"NAME", 'C', 10},     {"DATE", 'D', 8},  {"OK", 'L', 1},
          {"AMOUNT", 'N', 5, 2}, {"COUNT", 'N', 4}, {"MEMO", 'M', 10}};
}

// A 32-byte file header, 32 bytes for each of the six fields and one terminator byte: 225, the
// offset of record 1.
constexpr int MixedHeader = 32 + 6 * 32 + 1;
// 39 bytes. The offsets used with Raw() follow from this sum: flag 0, NAME 1, DATE 11, OK 19,
// AMOUNT 20, COUNT 25, MEMO 29. Changing a width shifts every later offset in the tests.
constexpr int MixedLength = 1 + 10 + 8 + 1 + 5 + 4 + 10;

class RecordTest : public TableTest {
protected:
  MixedRecord rec;
  std::string path;
  void SetUp() override {
    TableTest::SetUp();
    path = Path("MIX.DBF");
    ASSERT_EQ(table::CreateDbf(path, MixedFields(), false), 0);
  }
  // Writes one raw record into the table file and opens it.
  void OpenWith(const std::string& raw) {
    // Catches a mistyped literal before it shifts the fields. A failed ASSERT leaves only this
    // helper, not the test that called it.
    ASSERT_EQ(raw.size(), size_t(MixedLength));
    std::string bytes = ReadFile(path);
    // The header stays as CreateDbf wrote it and no end-of-file byte follows the record; the tests
    // still expect a RecCount of 1 after the open.
    bytes = bytes.substr(0, MixedHeader) + raw;
    WriteFile(path, bytes);
    // Opening also loads record 1 into rec, so tests can check the fields straight away without a
    // Go.
    table::Use(path, &rec, sizeof rec);
    ASSERT_EQ(errors::ErrorCode, 0) << errors::ErrorMessage;
  }
  // Reads record n, counted from 1, back from the file rather than from rec, so a test sees what
  // was really stored.
  std::string Raw(int n = 1) { return RawRecord(path, n, MixedHeader, MixedLength); }
};

} // namespace

TEST_F(RecordTest, LoadsEveryFieldType) {
  // The lower-case y must count as true, and the numbers are right-aligned in their widths as a
  // table file keeps them.
  OpenWith(std::string("*") + "SMITH     " + "19910705" + "y" + "12.50" + "  42" + "         7");
  EXPECT_TRUE(rec.deleted.get());
  EXPECT_EQ(rec.name.str(), "SMITH     "); // full width, trailing blanks kept
  EXPECT_EQ(rec.date.str(), "07/05/91");
  EXPECT_TRUE(rec.ok.get());
  EXPECT_DOUBLE_EQ(table::RealValue(rec.amount), 12.5);
  EXPECT_EQ(rec.count.get(), 42);
  EXPECT_EQ(rec.memo.get(), 7);
  EXPECT_EQ(table::FieldText(1), "SMITH     ");
  // FieldText builds its text from the loaded value, not from the stored byte: the file holds y,
  // the text is Y.
  EXPECT_EQ(table::FieldText(3), "Y");
  EXPECT_EQ(table::FieldText(4), "12.50");
  EXPECT_EQ(table::FieldText(5), "  42");
  // Upper case marks a record that has a memo (number 7 here); a memo number of 0 gives "memo" in
  // lower case.
  EXPECT_EQ(table::FieldText(6), "MEMO");
}

// Tables from other writers pad C fields with NUL: the record buffer reads
// them as blanks; the stored bytes change only when the record is written.
TEST_F(RecordTest, NulInCharacterFieldsReadsAsBlank) {
  // The explicit length 10 is needed: built from the bare literal, the string would end at the
  // first NUL and the record would be five bytes short.
  OpenWith(std::string(" ") + std::string("SMITH\0\0\0\0\0", 10) + "19910705" + "F" + " 1.00" +
           "   1" + "         1");
  EXPECT_EQ(rec.name.str(), "SMITH     ");
  EXPECT_EQ(table::FieldText(1), "SMITH     ");
  EXPECT_EQ(Raw().substr(1, 10), std::string("SMITH\0\0\0\0\0", 10)) << "not written on reading";
  table::Replace();
  EXPECT_EQ(Raw().substr(1, 10), "SMITH     ");
}

TEST_F(RecordTest, UnreadableNumbersAndBlanksLoadAsZero) {
  // One unreadable form for each type: an all-blank date, a logical that is neither true nor
  // false, the asterisks of an overflowed number, a letter among digits and a blank memo number.
  // Each loads as blank, false or 0.
  OpenWith(std::string(" ") + "          " + "        " + "?" + "*****" + "  x1" + "          ");
  EXPECT_FALSE(rec.deleted.get());
  EXPECT_EQ(rec.date.str(), "  /  /  ");
  EXPECT_FALSE(rec.ok.get());
  EXPECT_EQ(rec.amount.bytes[0], 0); // exponent 0: the value 0
  EXPECT_EQ(rec.count.get(), 0);
  EXPECT_EQ(rec.memo.get(), 0);
  EXPECT_EQ(table::FieldText(6), "memo");
  EXPECT_EQ(table::FieldText(3), "N");
}

TEST_F(RecordTest, StoresEveryFieldTypeAndLoadsTheStoredForm) {
  OpenWith(std::string(" ") + "X         " + "19910705" + "F" + " 1.00" + "   1" + "         1");
  rec.deleted.set(false);
  rec.name.set("ABCDEFGHIJKL"); // capacity 10: cut on assignment
  EXPECT_EQ(rec.name.len, 10);
  rec.name.len = 12; // even a bad length byte stores only 10
  rec.ok.value = 7;  // not 0 is true
  // -1.255 has no exact binary form, and the text expected below is -1.25, not -1.26. With its
  // sign it fills all five places of N 5.2, as -123 fills the four of COUNT.
  table::SetRealValue(rec.amount, -1.255);
  rec.count.set(-123);
  rec.memo.set(0); // no memo: a blank field, as other programs expect
  table::Replace();
  ASSERT_EQ(errors::ErrorCode, 0);
  EXPECT_EQ(Raw(),
            std::string(" ") + "ABCDEFGHIJ" + "19910705" + "T" + "-1.25" + "-123" + "          ");
  EXPECT_EQ(rec.ok.value, 1); // reloaded from the file
  // Numbers that do not fit become asterisks; so does a real of 1234.5 in 5.2.
  table::SetRealValue(rec.amount, 1234.5);
  // Five digits for a field of four. The real above would need seven characters, 1234.50, in a
  // field of five.
  rec.count.set(12345);
  table::Replace();
  // Nine characters from offset 20 cover AMOUNT (5) and COUNT (4) together, so both must have
  // overflowed.
  EXPECT_EQ(Raw().substr(20, 9), "*********");
  // Replace loads the record again after writing it, and asterisks read as 0, so the 12345 is gone
  // from the buffer as well.
  EXPECT_EQ(rec.count.get(), 0);
  rec.memo.set(1234);
  table::Replace();
  EXPECT_EQ(Raw().substr(29), "      1234");
}

TEST_F(RecordTest, DateFormsByFormat) {
  struct Case {
    uint8_t format;
    bool four;
    std::string loaded, blank;
  };
  // Format 0 puts the month first, 1 the year, and 2, 3 and 4 the day, with slash, dash and dot.
  // The two numbers above 4 show that 6 gives the same form as 4, and 9 the same as 2.
  const std::vector<Case> cases = {
      {0, false, "07/05/91", "  /  /  "},    {0, true, "07/05/1991", "  /  /    "},
      {1, false, "91.07.05", "  .  .  "},    {1, true, "1991.07.05", "    .  .  "},
      {2, false, "05/07/91", "  /  /  "},    {3, false, "05-07-91", "  -  -  "},
      {3, true, "05-07-1991", "  -  -    "}, {4, false, "05.07.91", "  .  .  "},
      {6, true, "05.07.1991", "  .  .    "}, {9, false, "05/07/91", "  /  /  "},
  };
  OpenWith(std::string(" ") + "X         " + "19910705" + "F" + " 1.00" + "   1" + "         1");
  table::Append(); // record 2: blank date
  // Append has just stored the buffer as it stood, date included, so record 2 becomes blank only
  // through this clearing and the Replace after it.
  table::ClearRecord();
  table::Replace();
  for (const Case& c : cases) {
    // Packs both settings into one number for the failure message: format 3 with four-digit years
    // shows as 31.
    SCOPED_TRACE(int(c.format) * 10 + c.four);
    errors::DateFormat = c.format;
    errors::FourDigitYears = c.four;
    // The date text is made when a record is loaded, so the record has to be read again after the
    // format settings change.
    table::Go(1);
    EXPECT_EQ(rec.date.str(), c.loaded);
    // The length reported is that of the text under the current setting; the stored field stays
    // eight bytes wide either way.
    EXPECT_EQ(table::FieldLen(2), c.four ? 10 : 8);
    table::Replace(); // stores back to the same date
    EXPECT_EQ(Raw(1).substr(11, 8), "19910705");
    table::Go(2);
    EXPECT_EQ(rec.date.str(), c.blank);
    table::Replace();
    EXPECT_EQ(Raw(2).substr(11, 8), "        ");
    table::ClearRecord();
    if (c.format != 1 || !c.four) {
      EXPECT_EQ(rec.date.str(), c.blank);
    }
  }
}

TEST_F(RecordTest, BlankDateFormsStoreAsBlanksUnderEveryFormat) {
  OpenWith(std::string(" ") + "X         " + "19910705" + "F" + " 1.00" + "   1" + "         1");
  // The separators are deliberately not matched to the format: blanks with any of these separators
  // mean no date under every format tried, and so does a text longer than the format's own.
  for (uint8_t format : {0, 1, 2, 3, 4})
    for (const char* text : {"", "        ", "          ", "  /  /  ", "  .  .  ", "  -  -    "}) {
      errors::DateFormat = format;
      rec.date.set(text);
      table::Replace();
      EXPECT_EQ(Raw().substr(11, 8), "        ") << int(format) << " [" << text << "]";
    }
}

TEST_F(RecordTest, TwoDigitYearsKeepTheirCentury) {
  // Today is 2026-12-20: 00..27 are 20yy, 28..99 are 19yy, so a contact of
  // 1999 read as 12/31/99 and stored back stays in 1999.
  OpenWith(std::string(" ") + "X         " + "19991231" + "F" + " 1.00" + "   1" + "         1");
  EXPECT_EQ(rec.date.str(), "12/31/99");
  table::Replace();
  EXPECT_EQ(Raw().substr(11, 8), "19991231");
  const std::vector<std::pair<std::string, std::string>> cases = {{"01/01/00", "20000101"},
                                                                  {"07/05/26", "20260705"},
                                                                  {"12/31/27", "20271231"},
                                                                  {"01/01/28", "19280101"},
                                                                  {"07/05/91", "19910705"}};
  for (auto& [text, stored] : cases) {
    // Only the date changes from case to case. Append writes the whole buffer as a new record and
    // moves to it, which is why RecNo() picks the record to check.
    rec.date.set(text);
    table::Append();
    EXPECT_EQ(Raw(table::RecNo()).substr(11, 8), stored) << text;
    EXPECT_EQ(rec.date.str(), text); // loaded back from the stored form
  }
  // The year chosen is the one with these last two digits that lies no more than one year after
  // the given year. For 2026 the window is 1928 to 2027, so 27 gives 2027 and 28 gives 1928; for
  // 2099 it reaches 2100.
  EXPECT_EQ(table::CompleteYear(27, 2026), 2027);
  EXPECT_EQ(table::CompleteYear(28, 2026), 1928);
  EXPECT_EQ(table::CompleteYear(0, 2099), 2100);
  EXPECT_EQ(table::CompleteYear(99, 2000), 1999);
}

// A D field holds eight digits of a real date or eight blanks, nothing else:
// other readers refuse the whole table for one bad field.
TEST_F(RecordTest, TextsThatAreNotDatesAreRefusedAndNothingIsWritten) {
  OpenWith(std::string(" ") + "X         " + "19910705" + "F" + " 1.00" + "   1" + "         1");
  // The whole file is kept, header included, so a changed record count would show up as well as a
  // changed record.
  const std::string before = ReadFile(path);
  // The cases cover days missing from the month (02/30, 31.04), leap days of ordinary years (2027,
  // and 1900, which 400 does not divide), month or day 00, month 13, year 0000, unpadded or short
  // texts, letters and a date only partly blank. 31/12/26 fails because format 0 reads 31 as the
  // month.
  struct Case {
    uint8_t format;
    bool four;
    const char* text;
  } cases[] = {
      {0, false, "02/30/26"},  {0, false, "1/2/26"},    {0, false, "ab/cd/ef"},
      {0, false, "hello"},     {0, false, "31/12/26"},  {0, false, "07/05"},
      {0, false, "02/29/27"},  {0, false, "00/10/26"},  {0, false, "12/00/26"},
      {0, false, "  /05/26"},  {2, false, "32/01/26"},  {1, true, "2026.13.01"},
      {0, true, "07/05/0000"}, {0, true, "02/29/1900"}, {4, false, "31.04.26"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    errors::DateFormat = c.format;
    errors::FourDigitYears = c.four;
    // Loads the stored record afresh, because the refused texts of the previous case are still in
    // the buffer.
    table::Go(1);
    // A second, valid edit goes along with the bad date: the unchanged file then shows that the
    // whole record is held back, not just its date field.
    rec.name.set("CHANGED");
    rec.date.set(c.text);
    table::Replace();
    EXPECT_EQ(errors::ErrorCode, 106);
    // The message has to name both the field and the refused text, so that the user can tell which
    // entry to correct.
    EXPECT_NE(errors::ErrorMessage.find("DATE"), std::string::npos) << errors::ErrorMessage;
    EXPECT_NE(errors::ErrorMessage.find(c.text), std::string::npos) << errors::ErrorMessage;
    // The same bad buffer is tried as a new record. The date must be checked before the file
    // grows, or a partial record or a raised count would remain.
    table::Append();
    EXPECT_EQ(errors::ErrorCode, 106);
    EXPECT_EQ(table::RecCount(), 1);
    EXPECT_EQ(ReadFile(path), before);
  }
  // Real dates, leap days included, and blanks still store.
  errors::DateFormat = 0;
  errors::FourDigitYears = false;
  // 02/29/00 is accepted because 00 completes to 2000, a leap year.
  for (auto [text, stored] :
       std::vector<std::pair<const char*, const char*>>{{"02/29/24", "20240229"},
                                                        {"02/29/00", "20000229"},
                                                        {"12/31/26", "20261231"},
                                                        {"  /  /  ", "        "}}) {
    rec.date.set(text);
    table::Replace();
    EXPECT_EQ(errors::ErrorCode, 0) << text;
    EXPECT_EQ(Raw().substr(11, 8), stored) << text;
  }
  errors::FourDigitYears = true;
  rec.date.set("02/29/2000");
  table::Replace();
  EXPECT_EQ(Raw().substr(11, 8), "20000229");
  errors::FourDigitYears = false;
}

// A record whose date another program stored badly (or in another century)
// is rewritten with its date bytes as they were while the date's text is
// left as it was read: an edit of another field is stored, not refused.
TEST_F(RecordTest, ARewriteKeepsAnUntouchedDateAsStored) {
  // Three of these are not dates at all. 18991231 is a real one, but it reads as 12/31/99, and
  // converting that text back would give 19991231; keeping the stored bytes avoids the change of
  // century.
  for (const char* stored : {"20260230", "    HELO", "18991231", "2026070 "}) {
    SCOPED_TRACE(stored);
    OpenWith(std::string(" ") + "X         " + stored + "F" + " 1.00" + "   1" + "         1");
    table::Go(1);
    rec.name.set("CHANGED");
    table::Replace();
    EXPECT_EQ(errors::ErrorCode, 0) << errors::ErrorMessage;
    EXPECT_EQ(Raw().substr(11, 8), stored);
    EXPECT_EQ(Raw().substr(1, 10), "CHANGED   ");
    // a date typed over it is checked as ever
    rec.date.set("02/31/26");
    // Once the text differs from what was loaded, the old bytes are no longer a way out: the new
    // text must be a date, and a refusal leaves the stored bytes alone.
    table::Replace();
    EXPECT_EQ(errors::ErrorCode, 106);
    EXPECT_EQ(Raw().substr(11, 8), stored);
    rec.date.set("07/05/91");
    table::Replace();
    EXPECT_EQ(errors::ErrorCode, 0) << errors::ErrorMessage;
    EXPECT_EQ(Raw().substr(11, 8), "19910705");
    // OpenWith rewrites the file directly, so the table must be closed before the next round.
    table::CloseDatabases();
  }
}

TEST(StoredDate, OnlyEightDigitsOfARealDateOrEightBlanks) {
  // Blanks count only when all eight are blank, so a blank mixed with digits, as in "2026070 ",
  // fails. 2023 and 1900 have no February 29, while 2000 has one, and year 0000 is refused.
  struct Case {
    const char* stored;
    bool valid;
  } cases[] = {{"19910705", true},  {"        ", true},  {"20240229", true},  {"20230229", false},
               {"20260230", false}, {"    1//2", false}, {"  EFABCD", false}, {"    HELO", false},
               {"00000101", false}, {"20261301", false}, {"20260100", false}, {"2026070 ", false},
               {"19000229", false}, {"20000229", true}};
  for (const Case& c : cases)
    EXPECT_EQ(table::StoredDateValid(reinterpret_cast<const uint8_t*>(c.stored), 8), c.valid)
        << c.stored;
}

TEST_F(RecordTest, FieldAccessAndItsErrors) {
  OpenWith(std::string(" ") + "X         " + "19910705" + "F" + " 1.00" + "   1" + "         1");
  EXPECT_EQ(table::FieldCount(), 6);
  // Field 0 is the deletion flag, at the very start of the buffer. FieldAddress accepts it,
  // whereas FieldType(0) in the list below is an error.
  EXPECT_EQ(table::FieldAddress(0), static_cast<void*>(&rec));
  EXPECT_EQ(table::FieldAddress(1), static_cast<void*>(&rec.name));
  EXPECT_EQ(table::FieldAddress(6), static_cast<void*>(&rec.memo));
  EXPECT_EQ(table::FieldType(4), 'N');
  EXPECT_EQ(table::FieldDec(4), 2);
  EXPECT_EQ(table::FieldLen(1), 10);
  EXPECT_EQ(table::Field(5), "COUNT");
  // The name is matched without regard to case or trailing blanks. An unknown name is an ordinary
  // answer of 0 and raises no error, as the ErrorCode check shows.
  EXPECT_EQ(table::FieldNo("name  "), 1);
  EXPECT_EQ(table::FieldNo("memo"), 6);
  EXPECT_EQ(table::FieldNo("absent"), 0);
  EXPECT_EQ(errors::ErrorCode, 0);
  // A length byte beyond the entry's capacity (the caller's buffer is free
  // to hold anything) shows the entry's characters only.
  rec.name.len = 200;
  EXPECT_EQ(table::FieldText(1), "X         ");
  rec.date.len = 255;
  EXPECT_EQ(table::FieldText(2).size(), 10u);
  // Each call checks its own neutral return value (nullptr, a blank, 0 or an empty text), and the
  // loop then checks the error, whose message carries the function and its argument.
  struct Bad {
    std::function<void()> call;
    std::string message;
  };
  std::vector<Bad> bad = {
      {[] { EXPECT_EQ(table::FieldAddress(7), nullptr); },
       "Invalid field number. [FieldAddress(7)]"},
      {[] { EXPECT_EQ(table::FieldType(0), ' '); }, "Invalid field number. [FieldType(0)]"},
      {[] { EXPECT_EQ(table::FieldLen(12), 0); }, "Invalid field number. [FieldLen(12)]"},
      {[] { EXPECT_EQ(table::FieldDec(7), 0); }, "Invalid field number. [FieldDec(7)]"},
      {[] { EXPECT_EQ(table::Field(9), ""); }, "Invalid field number. [Field(9)]"},
  };
  for (auto& b : bad) {
    // Cleared before each call so that the 220 found afterwards comes from this call and not from
    // the one before.
    errors::ErrorCode = 0;
    b.call();
    EXPECT_EQ(errors::ErrorCode, 220);
    EXPECT_EQ(errors::ErrorMessage, b.message);
  }
}

TEST_F(RecordTest, GetDbfRecordRefusesOutsideTheTable) {
  OpenWith(std::string(" ") + "X         " + "19910705" + "F" + " 1.00" + "   1" + "         1");
  // The table holds one record, so 2 is the first number past its end.
  for (int32_t n : {0, 2, -5}) {
    errors::ErrorCode = 0;
    table::GetDbfRecord(n, *table::Current());
    EXPECT_EQ(errors::ErrorCode, 212);
    EXPECT_EQ(errors::ErrorMessage, "Invalid record number = " + std::to_string(n) + " (" +
                                        table::CurrentDbfName() + ")  [GetDbfRecord]");
    // A refused read must not move the table off its current record.
    EXPECT_EQ(table::RecNo(), 1);
  }
}

TEST_F(RecordTest, RealsRoundTripThroughTheirSixBytes) {
  OpenWith(std::string(" ") + "X         " + "19910705" + "F" + " 1.00" + "   1" + "         1");
  table::Real r;
  table::SetRealValue(r, 100);
  // 100 is 1.5625 times 2 to the 6th. The first byte is the exponent plus 129, 135 or 0x87; the
  // last holds the sign bit, 0, and the top fraction bits, .5625 = binary .1001, giving 0x48.
  const uint8_t hundred[6] = {0x87, 0, 0, 0, 0, 0x48};
  EXPECT_EQ(std::memcmp(r.bytes, hundred, 6), 0);
  // Each value fits N 5.2 exactly, the negative ones using the fifth place for the sign, so the
  // trip through the stored text loses no digits.
  for (double v : {0.0, 0.01, -0.5, 99.99, -9.99}) {
    table::SetRealValue(rec.amount, v);
    table::Replace();
    // Compared with a tolerance because a six-byte real has fewer fraction bits than a double:
    // 0.01 and 99.99 come back slightly different.
    EXPECT_NEAR(table::RealValue(rec.amount), v, 1e-9) << v;
  }
  table::SetRealValue(rec.amount, 99.999); // rounds to 100.00: too wide
  table::Replace();
  EXPECT_EQ(Raw().substr(20, 5), "*****");
}

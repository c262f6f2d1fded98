// Opening, choosing and closing tables; the header forms and bad files.
#include "table_fixture.h"

#include "platform/process.h"

using namespace tabletest;
namespace fs = std::filesystem;

namespace {

// A dBASE III header with the given descriptors (name, type, length).
std::string Header3(const std::vector<std::tuple<std::string, char, int>>& fields, int version = 3,
                    int extraRecordLength = 0) {
  // Layout: 32 fixed bytes, 32 per descriptor, one terminator, so two fields give 97 bytes. The
  // zero fill also pads short names and leaves the record count at 0.
  std::string h(32 + 32 * fields.size() + 1, '\0');
  // Starts at 1 for the deletion flag that precedes the fields: lengths 5 and 3 give a record of
  // 9.
  int rl = 1 + extraRecordLength;
  for (size_t i = 0; i < fields.size(); ++i) {
    auto& [name, type, len] = fields[i];
    // An eleven-character name fills bytes 0 to 10 of its descriptor with no zero after it, and
    // the type follows directly in byte 11.
    std::copy(name.begin(), name.end(), h.begin() + 32 + 32 * i);
    h[32 + 32 * i + 11] = type;
    h[32 + 32 * i + 16] = char(len);
    rl += len;
  }
  h[0] = char(version);
  // The date is held as year - 1900, month, day: 2 January 2024.
  h[1] = 124, h[2] = 1, h[3] = 2;
  // Both lengths are 16 bits, low byte first. A 97-byte header is stored as 97, 0.
  h[8] = char(h.size() & 0xFF), h[9] = char(h.size() >> 8);
  h[10] = char(rl & 0xFF), h[11] = char(rl >> 8);
  h.back() = 13;
  return h;
}

} // namespace

TEST_F(TableTest, EmptyTableOpensBlankAtBofAndEof) {
  LogBuffer rec;
  // Fills the buffer with a non-blank pattern, so the blanks and zeros checked below can only have
  // come from opening the table.
  std::memset(static_cast<void*>(&rec), 0x55, sizeof rec);
  std::string name = OpenLog(rec);
  EXPECT_EQ(table::RecCount(), 0);
  EXPECT_EQ(table::RecNo(), 0);
  EXPECT_TRUE(table::dEOF());
  EXPECT_TRUE(table::dBOF());
  EXPECT_EQ(rec.deleted.value, 0);
  EXPECT_EQ(rec.date.str(), "  /  /  ");
  EXPECT_EQ(rec.call.str(), std::string(11, ' '));
  EXPECT_EQ(rec.info.get(), 0);
  EXPECT_EQ(rec.subd.value, 0);
  EXPECT_EQ(table::CurrentAlias(), "TAVO");
  // The name is the expanded path in the case it was given.
  EXPECT_EQ(name, Path("TAVO.DBF"));
  EXPECT_EQ(table::CurrentWorkArea(), 1);
}

TEST_F(TableTest, SpecIsNormalisedAliasTakenAndExtensionDefaulted) {
  ASSERT_EQ(table::CreateDbf(Path("TAVO.DBF"), LogFields(), false), 0);
  LogBuffer rec;
  // One text exercises several rules: leading and repeated blanks, a missing extension, "alias" in
  // small letters, a file name in another case, and words after the alias that must be ignored.
  table::Use("  " + dir.string() + "/tavo   alias   Log  other words", &rec, sizeof rec);
  ASSERT_EQ(errors::ErrorCode, 0) << errors::ErrorMessage;
  EXPECT_EQ(table::CurrentAlias(), "LOG");
  table::Select(2);
  // The alias was stored as "LOG", so the lookup has to ignore both case and trailing blanks.
  table::SelectAlias("log  ");
  EXPECT_EQ(table::CurrentWorkArea(), 1);
  table::Select(2);
  // A failed lookup must leave area 2 selected. That area has no table, so its name and alias read
  // as empty.
  table::SelectAlias("nope");
  EXPECT_EQ(errors::ErrorCode, 220);
  EXPECT_EQ(errors::ErrorMessage, "Alias name \"NOPE\" not found. [SelectAlias]");
  EXPECT_EQ(table::CurrentWorkArea(), 2);
  EXPECT_EQ(table::CurrentDbfName(), "");
  EXPECT_EQ(table::CurrentAlias(), "");
  // An empty text leaves the work area empty.
  table::Select(1);
  // Area 1 still holds the table opened above, so a blank text has to close it. The error code was
  // 220 until here and must be back at 0.
  table::Use("   ", nullptr, 0);
  EXPECT_EQ(errors::ErrorCode, 0);
  EXPECT_EQ(table::Current(), nullptr);
}

TEST_F(TableTest, QuotedFileNameKeepsItsBlanks) {
  // A decoy where the name cut at its first blank would lead.
  ASSERT_EQ(table::CreateDbf(Path("MY.DBF"), LogFields(), false), 0);
  LogBuffer rec;
  table::Use(Path("MY.DBF"), &rec, sizeof rec);
  // One record marks the decoy; the table in the quoted directory has none, so RecCount tells
  // which of them was opened.
  table::Append();
  table::CloseDatabases();
  // The directory name has a double blank and the word "alias", so collapsing blanks or looking
  // for the alias inside the quotes would both break the path.
  std::filesystem::create_directory(dir / "my  logs alias x");
  std::string p = (dir / "my  logs alias x" / "TAVO.DBF").string();
  ASSERT_EQ(table::CreateDbf(p, LogFields(), false), 0);
  struct Case {
    std::string text, alias;
  };
  // The second case opens the same file in the same area without closing it first. This works only
  // if Use releases the area's own table before it checks for a table in use; otherwise it would
  // raise 214.
  for (const Case& c :
       {Case{"\"" + p + "\"", "TAVO"}, Case{" \"" + p + "\"  alias  Log ", "LOG"}}) {
    SCOPED_TRACE(c.text);
    table::Use(c.text, &rec, sizeof rec);
    ASSERT_EQ(errors::ErrorCode, 0) << errors::ErrorMessage;
    EXPECT_EQ(table::RecCount(), 0); // not the decoy's record
    std::string name = table::CurrentDbfName();
    EXPECT_EQ(name, p);
    EXPECT_EQ(table::CurrentAlias(), c.alias);
  }
}

TEST_F(TableTest, UseRefusals) {
  LogBuffer rec;
  // Area 1 keeps TAVO.DBF open throughout, which is what the "already in use" cases for file and
  // alias collide with.
  std::string first = OpenLog(rec);
  ASSERT_EQ(table::CreateDbf(Path("OTHER.DBF"), LogFields(), false), 0);
  struct Case {
    std::string text;
    bool buffer;
    uint16_t size;
    uint16_t code;
    std::string message; // empty: only the code is checked
  };
  const std::string d = dir.string();
  // A buffer without a size and a size without a buffer are both refused; only nil together with 0
  // asks the engine to allocate. The size is compared with the 80 bytes the buffer needs, not with
  // the 76 of the record on disk.
  std::vector<Case> cases = {
      {dir.string() + "/tavo", true, 80, 214, "File: " + d + "/tavo.DBF is already in use. [USE]"},
      {dir.string() + "/other alias tavo", true, 80, 220,
       "Alias name \"TAVO\" already in use. [USE]"},
      {dir.string() + "/other", true, 0, 220, ""},
      {dir.string() + "/other", false, 80, 220, ""},
      {dir.string() + "/other", true, 79, 216,
       "Database record/buffer size mismatch: " + d +
           "/other.DBF [USE]\n\rRecord Size=80, "
           "Buffer Size=79"},
      {dir.string() + "/other linked list", true, 80, 1101, ""},
      // the path as it was given, not in capitals
      {dir.string() + "/Missing", true, 80, 2, "Failure to open " + d + "/Missing.DBF [OpenDbf]"},
      // the same table named in other letters is in use too
      {dir.string() + "/Tavo.Dbf", true, 80, 214,
       "File: " + d + "/Tavo.Dbf is already in use. [USE]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    table::Select(2);
    // Cleared so that a message left by the previous case cannot satisfy this one.
    errors::ErrorMessage.clear();
    table::Use(c.text, c.buffer ? &rec : nullptr, c.size);
    EXPECT_EQ(errors::ErrorCode, c.code);
    if (!c.message.empty()) {
      EXPECT_EQ(errors::ErrorMessage, c.message);
    }
    // Picks out the row with size 0. The nil buffer row also gives 220, but its size is 80, so
    // only its code is checked.
    if (c.code == 220 && c.size != 80) {
      EXPECT_EQ(errors::ErrorMessage.rfind("Buffer is NIL or size is zero, attempting to open ", 0),
                0u);
    }
    // A refused Use leaves the work area empty, never attached to a buffer
    // of the wrong size.
    EXPECT_EQ(table::Current(), nullptr);
  }
  // The table of area 1 is untouched by all this.
  table::Select(1);
  EXPECT_EQ(table::CurrentDbfName(), first);
}

TEST_F(TableTest, UseOpensTheDirectoryNamedNotOneLikeIt) {
  // Sibling directories that differ only in case each hold a table; a log
  // copied from a DOS disk has upper-case names.
  std::filesystem::create_directory(dir / "Log");
  // Needs a file system that distinguishes case. Elsewhere both names would mean one directory,
  // and the record counts could not tell the tables apart.
  std::filesystem::create_directory(dir / "log");
  ASSERT_EQ(table::CreateDbf(Path("Log/TAVO.DBF"), LogFields(), false), 0);
  ASSERT_EQ(table::CreateDbf(Path("log/TAVO.DBF"), LogFields(), false), 0);
  LogBuffer rec;
  table::Use(Path("Log/TAVO.DBF"), &rec, sizeof rec);
  ASSERT_EQ(errors::ErrorCode, 0) << errors::ErrorMessage;
  // Only the table in "Log" gets a record, so a count of 1 or 0 shows which directory was used.
  AppendLog(rec, "W1AW", "1");
  table::CloseDatabases();
  struct Case {
    std::string given;
    uint16_t code;
    int32_t records;
  };
  // Directories must match exactly, while the file name may differ in case or lack its extension.
  // "LOG" matches neither directory and gives error 2; its record count is not looked at.
  for (const Case& c :
       {Case{"log/TAVO.DBF", 0, 0}, Case{"Log/TAVO.DBF", 0, 1}, Case{"log/tavo.dbf", 0, 0},
        Case{"log/tavo", 0, 0}, Case{"LOG/TAVO.DBF", 2, 0}}) {
    SCOPED_TRACE(c.given);
    table::Use(Path(c.given), &rec, sizeof rec);
    EXPECT_EQ(errors::ErrorCode, c.code) << errors::ErrorMessage;
    if (c.code == 0) {
      EXPECT_EQ(table::RecCount(), c.records);
    } else {
      // neither directory is taken for "LOG"
      EXPECT_EQ(errors::ErrorMessage, "Failure to open " + Path(c.given) + " [OpenDbf]");
    }
    table::CloseDatabases();
  }
}

TEST_F(TableTest, EngineAllocatedBuffer) {
  ASSERT_EQ(table::CreateDbf(Path("T.DBF"), LogFields(), false), 0);
  // Nil with size 0 makes the engine allocate the record buffer itself, sized from the fields.
  table::Use(Path("T"), nullptr, 0);
  ASSERT_EQ(errors::ErrorCode, 0);
  // Field 0 gives the start of the record buffer, so the caller can lay its own record type over
  // it.
  auto* rec = static_cast<LogBuffer*>(table::FieldAddress(0));
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(table::Current()->bufferSize, 80);
  // Append takes the record from this buffer, so values set through the pointer are what gets
  // stored, padded to the field's 11 characters.
  rec->call.set("DL1ABC");
  table::Append();
  EXPECT_EQ(table::RecCount(), 1);
  EXPECT_EQ(rec->call.str(), "DL1ABC     ");
}

TEST_F(TableTest, SelectRules) {
  LogBuffer a, b;
  OpenLog(a, "A.DBF");
  table::Select(2);
  OpenLog(b, "B.DBF");
  // Zero asks for a free area: 1 and 2 hold tables, so 3 is chosen.
  table::Select(0);
  EXPECT_EQ(table::CurrentWorkArea(), 3);
  // Areas run from 1 to 99. A number outside is refused and the current area stays at 3.
  table::Select(100);
  EXPECT_EQ(errors::ErrorCode, 220);
  EXPECT_EQ(errors::ErrorMessage, "Invalid workarea selected = [Select(100)]");
  EXPECT_EQ(table::CurrentWorkArea(), 3);
  table::Select(99);
  EXPECT_EQ(table::CurrentWorkArea(), 99);
  // Closing everything also moves the selection back to area 1, here from 99.
  table::CloseDatabases();
  EXPECT_EQ(table::CurrentWorkArea(), 1);
  for (int i = 1; i <= 99; ++i) EXPECT_EQ(table::WorkAreas[i], nullptr);
}

TEST_F(TableTest, GuardNamesContextAndArea) {
  table::Select(3);
  // HaltOnError is off in the fixture, so the guard only records error 215 and the test can go on
  // to read the message.
  table::GoTop();
  EXPECT_EQ(errors::ErrorCode, 215);
  EXPECT_EQ(errors::ErrorMessage, "No database in use [GoTop]  WorkArea = 3");
  // Without a table the queries still return neutral values: 0, a blank and false.
  EXPECT_EQ(table::RecCount(), 0);
  EXPECT_EQ(table::FieldType(1), ' ');
  EXPECT_EQ(errors::ErrorMessage, "No database in use [FieldType()]  WorkArea = 3");
  EXPECT_FALSE(table::Deleted());
}

TEST_F(TableTest, CloseRewritesHeaderOnlyAfterChanges) {
  LogBuffer rec;
  OpenLog(rec);
  AppendLog(rec, "K1AB", "1");
  AppendLog(rec, "K2AB", "2");
  table::CloseDatabases();
  std::string path = Path("TAVO.DBF");
  // Pretend an old date, then open and only read.
  std::string bytes = ReadFile(path);
  // 4 March 1999 differs from the headless clock's date, so a header rewritten without need would
  // show in the comparison below.
  bytes[1] = 99, bytes[2] = 3, bytes[3] = 4;
  WriteFile(path, bytes);
  table::Use(path, &rec, sizeof rec);
  table::GoBottom();
  table::Skip(-1);
  table::CloseDatabases();
  // Moving through the records must not mark the table as changed, so closing leaves every byte as
  // it was.
  EXPECT_EQ(ReadFile(path), bytes);

  // One append: bytes 1..7 rewritten (today, 3 records), the end-of-file
  // byte right after the new record, nothing else changed.
  table::Use(path, &rec, sizeof rec);
  AppendLog(rec, "K3AB", "3");
  table::CloseDatabases();
  std::string after = ReadFile(path);
  // Ten fields give a header of 353 bytes. With three 76-byte records and the end-of-file byte the
  // file has 582.
  size_t hl = 32 + 32 * 10 + 1;
  ASSERT_EQ(after.size(), hl + 3 * 76 + 1);
  EXPECT_EQ(uint8_t(after[1]), 126); // 2026, the headless clock
  EXPECT_EQ(after[2], 12);
  EXPECT_EQ(after[3], 20);
  EXPECT_EQ(after[4], 3);
  EXPECT_EQ(after.back(), 26);
  // Compares from byte 8 to the end of the second record. The old end-of-file byte lies beyond
  // that, where the third record now starts.
  EXPECT_EQ(after.substr(8, hl + 2 * 76 - 8), bytes.substr(8, hl + 2 * 76 - 8));
}

TEST_F(TableTest, RecordCountComesFromFileSize) {
  LogBuffer rec;
  OpenLog(rec);
  AppendLog(rec, "K1AB", "1");
  AppendLog(rec, "K2AB", "2");
  table::CloseDatabases();
  std::string path = Path("TAVO.DBF");
  std::string bytes = ReadFile(path);
  bytes[4] = 77; // a wrong count in the header is not believed
  // The file is now 353 + 2 * 76 + 2 = 507 bytes. The 154 bytes after the header hold two whole
  // records, and the remainder of 2 is dropped.
  bytes += 'x';  // end-of-file byte and one stray byte
  WriteFile(path, bytes);
  table::Use(path, &rec, sizeof rec);
  EXPECT_EQ(table::RecCount(), 2);
  // Opening also loads the first record into the buffer.
  EXPECT_EQ(rec.call.str(), "K1AB       ");
}

TEST_F(TableTest, BadFilesAreRejectedWithTheirError) {
  std::vector<std::tuple<std::string, char, int>> two = {{"CALL", 'C', 5}, {"N", 'N', 3}};
  // The sound base has a 97-byte header, a record length of 9 and no records. Each variant below
  // spoils one thing in it.
  std::string good = Header3(two);
  struct Case {
    std::string what;
    std::string bytes;
    uint16_t code;
  };
  std::string noTerm = good;
  noTerm.back() = 0;
  // 92 bytes remain while the header still claims 97.
  std::string truncated = good.substr(0, good.size() - 5);
  std::string longHeader = good;
  // Claims a header of 0x7FFF, or 32767 bytes, far past the end of the file.
  longHeader[8] = char(0xFF), longHeader[9] = 0x7F;
  std::string shortRecord = good;
  shortRecord[10] = 3; // fields need 9 bytes
  std::string tiny = good;
  // A header length of 20 does not even cover the 32 fixed bytes.
  tiny[8] = 20, tiny[9] = 0;
  std::string hugeField = Header3({{"A", 'C', 255}, {"B", 'C', 255}});
  // The fields add up to 1 + 255 + 255 = 511 bytes, against a stated record length of 10.
  hugeField[10] = 10, hugeField[11] = 0;
  std::vector<Case> cases = {
      {"version 4", std::string(1, '\x04') + good.substr(1), 210},
      {"empty file", "", 210},
      {"one byte", "\x03", 210},
      {"no terminator", noTerm, 210},
      {"header cut short", truncated, 210},
      {"header length beyond file", longHeader, 210},
      {"header length below a descriptor", tiny, 210},
      {"fields longer than the record", shortRecord, 210},
      {"absurd field lengths", hugeField, 210},
      {"dBASE II shorter than 521", std::string("\x02") + std::string(100, 'A'), 210},
      {"field type F", Header3({{"RATE", 'F', 5}}), 211},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile(Path("X.DBF"), c.bytes);
    errors::ErrorCode = 0;
    // With an engine-allocated buffer no size mismatch can arise, so the code comes from the file
    // alone.
    table::Use(Path("X.DBF"), nullptr, 0);
    EXPECT_EQ(errors::ErrorCode, c.code);
    EXPECT_EQ(table::Current(), nullptr);
    const std::string tail = "/X.DBF is not a dBASE database.";
    const std::string& m = errors::ErrorMessage;
    if (c.code == 210) {
      // The size test comes first because the unsigned subtraction would wrap on a shorter
      // message.
      EXPECT_TRUE(m.size() > tail.size() && m.substr(m.size() - tail.size()) == tail) << m;
    }
  }
  // Error 211 has its own wording, which the loop does not check: it begins with the field's name
  // and type and ends with the file.
  WriteFile(Path("X.DBF"), Header3({{"RATE", 'F', 5}}));
  table::Use(Path("X.DBF"), nullptr, 0);
  std::string up = errors::ErrorMessage;
  EXPECT_EQ(up.substr(0, 14), "Field: RATE [F");
  const std::string tail = "/X.DBF is not a valid field type.";
  EXPECT_EQ(up.substr(up.size() - tail.size()), tail);
}

// A header whose lengths disagree with its own descriptors would show shifted
// records or none, and the next append would write over the log: refused,
// with the file's name, and nothing written.
TEST_F(TableTest, HeaderLengthsThatDisagreeWithTheFieldsAreRefused) {
  LogBuffer rec;
  const std::string path = OpenLog(rec, "LOG.DBF");
  // Forty records make the file 3394 bytes long, so a header length 1 or 32 too large still lies
  // well inside it and cannot be caught by the file size alone.
  for (int i = 0; i < 40; ++i) AppendLog(rec, "K" + std::to_string(i), std::to_string(i));
  table::CloseDatabases();
  const std::string sound = ReadFile(path);
  const int headerLength = uint8_t(sound[8]) | uint8_t(sound[9]) << 8;
  // Returns a copy of the sound file with the 16-bit number at the given offset replaced, low byte
  // first.
  auto with = [&](size_t at, int value) {
    std::string f = sound;
    f[at] = char(value & 0xFF), f[at + 1] = char(value >> 8);
    return f;
  };
  struct Case {
    const char* what;
    std::string bytes;
    uint16_t code;
  };
  // A wrong record length gives 216, a wrong header length 210. One byte too many would take the
  // first record's deletion flag, a blank, as part of the header.
  const Case cases[] = {
      {"record length 65535", with(10, 65535), 216},
      {"record length one too large", with(10, 77), 216},
      {"header length 32 too large", with(8, headerLength + 32), 210},
      {"header length 1 too large", with(8, headerLength + 1), 210},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile(path, c.bytes);
    errors::ErrorCode = 0;
    table::Use(path, &rec, sizeof rec);
    EXPECT_EQ(errors::ErrorCode, c.code);
    EXPECT_NE(errors::ErrorMessage.find("LOG.DBF"), std::string::npos) << errors::ErrorMessage;
    EXPECT_EQ(table::Current(), nullptr);
    table::CloseDatabases();
    // Read after closing, so a header written back at close would be noticed too.
    EXPECT_EQ(ReadFile(path), c.bytes);
  }
  // Zero padding after the terminator, as some writers leave, is no record.
  std::string padded = sound;
  // The zero goes between the terminator and the first record, and the header length grows from
  // 353 to 354 to match. Unlike the refused case of the same length, the extra byte really is
  // padding.
  padded.insert(size_t(headerLength), 1, '\0');
  padded[8] = char((headerLength + 1) & 0xFF), padded[9] = char((headerLength + 1) >> 8);
  WriteFile(path, padded);
  table::Use(path, &rec, sizeof rec);
  ASSERT_EQ(errors::ErrorCode, 0) << errors::ErrorMessage;
  EXPECT_EQ(table::RecCount(), 40);
  EXPECT_EQ(rec.call.str().substr(0, 2), "K0");
}

TEST_F(TableTest, ElevenCharacterNamesKeepTen) {
  WriteFile(Path("N.DBF"), Header3({{"ABCDEFGHIJK", 'C', 4}}));
  table::Use(Path("N.DBF"), nullptr, 0);
  ASSERT_EQ(errors::ErrorCode, 0);
  EXPECT_EQ(table::Field(1), "ABCDEFGHIJ");
}

TEST_F(TableTest, DBaseTwoTablesReadAndWriteTheirOwnHeader) {
  // A dBASE II header has a fixed size: 8 bytes, room for 32 descriptors of 16 bytes, and a
  // terminator, 521 in all.
  std::string h(521, '\0');
  h[0] = 2;
  h[1] = 9; // count not trusted
  // The record length is the deletion flag plus 4 for CALL and 3 for AMT.
  h[6] = 1 + 4 + 3, h[7] = 0;
  std::string n1 = "CALL", n2 = "AMT";
  std::copy(n1.begin(), n1.end(), h.begin() + 8);
  h[8 + 11] = 'C', h[8 + 12] = 4;
  std::copy(n2.begin(), n2.end(), h.begin() + 24);
  h[24 + 11] = 'N', h[24 + 12] = 3, h[24 + 15] = 0;
  // Two descriptors end at 8 + 2 * 16 = 40, where the terminator marks the end of the list.
  h[40] = 13;
  // Each record is a flag, four characters and three digits. The first reads " ", "AB1 ", " 42";
  // the second is flagged deleted with "*".
  std::string file = h + " AB1  42" + "*CD2   7";
  WriteFile(Path("OLD.DBF"), file);
  table::Use(Path("OLD.DBF"), nullptr, 0);
  ASSERT_EQ(errors::ErrorCode, 0) << errors::ErrorMessage;
  ASSERT_EQ(table::RecCount(), 2);
  EXPECT_EQ(table::FieldCount(), 2);
  EXPECT_EQ(table::FieldText(1), "AB1 ");
  EXPECT_EQ(table::Current()->recordLength, 8);
  EXPECT_EQ(table::FieldText(2), " 42");
  table::Skip(1);
  EXPECT_TRUE(table::Deleted());
  // Recalling the record is the only change made, and it is enough to have the header rewritten on
  // closing.
  table::RecallRec();
  table::CloseDatabases();
  std::string after = ReadFile(Path("OLD.DBF"));
  EXPECT_EQ(after[1], 2); // record count, 16 bits
  EXPECT_EQ(after[2], 0);
  EXPECT_EQ(after[3], 12); // month, day, year - 1900
  EXPECT_EQ(after[4], 20);
  EXPECT_EQ(uint8_t(after[5]), 126);
  // The second record starts 8 bytes after the 521-byte header; its "*" must have become a blank.
  EXPECT_EQ(after[521 + 8], ' ');
  EXPECT_EQ(after.size(), file.size()); // no append: no end-of-file byte
}

TEST_F(TableTest, MemoFileBaseKeepsDotsOfDirectories) {
  fs::create_directories(dir / "home.d" / "x.local");
  std::string path = (dir / "home.d" / "x.local" / "TAVO.DBF").string();
  ASSERT_EQ(table::CreateDbf(path, LogFields(), true), 0);
  std::vector<std::string> opened;
  int closed = 0;
  // Recorders take the place of the memo store, so the test sees which base name Use passes and
  // how often the store is closed.
  table::Memo.OpenMemoFile = [&](const std::string& base) { opened.push_back(base); };
  table::Memo.CloseMemoFile = [&] { ++closed; };
  LogBuffer rec;
  table::Use(path, &rec, sizeof rec);
  ASSERT_EQ(errors::ErrorCode, 0);
  ASSERT_EQ(opened.size(), 1u);
  std::string name = table::CurrentDbfName();
  // The base is the table's full path without the four characters of ".DBF".
  EXPECT_EQ(opened[0], name.substr(0, name.size() - 4));
  EXPECT_NE(opened[0].find("/home.d/x.local/TAVO"), std::string::npos) << opened[0];
  table::CloseWorkArea();
  EXPECT_EQ(closed, 1);
  // Only a dot in the last path component starts an extension, so the dots in "a.b" and "c.d"
  // stay.
  EXPECT_EQ(table::PathWithoutExtension("/a.b/c.d/NAME"), "/a.b/c.d/NAME");
  EXPECT_EQ(table::PathWithoutExtension("/a.b/c.d/NAME.DBF"), "/a.b/c.d/NAME");
  // A table without memo file never calls the memo store.
  ASSERT_EQ(table::CreateDbf(Path("PLAIN.DBF"), LogFields(), false), 0);
  table::Use(Path("PLAIN.DBF"), &rec, sizeof rec);
  table::CloseWorkArea();
  EXPECT_EQ(opened.size(), 1u);
  EXPECT_EQ(closed, 1);
}

TEST_F(TableTest, MemoryShortageRaises217) {
  ASSERT_EQ(table::CreateDbf(Path("T.DBF"), LogFields(), false), 0);
  // The heap is shrunk only after the table has been created, so the shortage strikes in Use.
  platform::HeapInit(64);
  table::Use(Path("T.DBF"), nullptr, 0);
  EXPECT_EQ(errors::ErrorCode, 217);
  EXPECT_EQ(table::Current(), nullptr);
}

TEST_F(TableTest, TerminationClosesTablesWithTheirHeaders) {
  LogBuffer rec;
  OpenLog(rec);
  AppendLog(rec, "K1AB", "1");
  try {
    // Halt may leave by an exception, which is caught so that the file can be inspected.
    platform::Halt(0);
  } catch (const platform::HaltException&) {
  }
  // Nothing here closes the table and TearDown has not run yet, so the count and the end-of-file
  // byte must have been written during Halt.
  std::string after = ReadFile(Path("TAVO.DBF"));
  EXPECT_EQ(after[4], 1);
  EXPECT_EQ(after.back(), 26);
}

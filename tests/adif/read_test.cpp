// The ADIF reader on good and bad bytes, and the field conversions between
// the log's stored texts and ADIF values.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "adif/adif.h"

namespace {

// "NAME=value;NAME=value" per record, records separated by " / ".
std::string Shown(const adif::Document& d) {
  // Names and values are joined without escaping and no field is skipped, so duplicates and empty
  // values stay visible: a zero-length NAME followed by NAME Bob shows as NAME=;NAME=Bob.
  std::string s;
  for (size_t i = 0; i < d.records.size(); ++i) {
    if (i) s += " / ";
    for (size_t k = 0; k < d.records[i].fields.size(); ++k) {
      const adif::Field& f = d.records[i].fields[k];
      s += (k ? ";" : "") + f.name + "=" + f.value;
    }
  }
  return s;
}

// The same input read in chunks: the records, problems and flags must be
// those of the whole read, whatever the chunk size.
void ExpectSameInChunks(const std::string& in, const std::string& what) {
  // The whole read is the reference. Chunks of 1 and 5 bytes are shorter than a tag such as
  // <CALL:4>, so borders fall inside tags, values and multi-byte characters.
  adif::Document whole = adif::ReadAdi(in);
  for (size_t chunk : {size_t(1), size_t(5), size_t(64)}) {
    adif::Document d;
    adif::ByteSource src;
    src.size = in.size();
    size_t reads = 0;
    src.read = [&](uint64_t at, char* to, size_t n) {
      ++reads;
      // Needed because std::string::copy shortens a request that runs over the end: the reader
      // would then be told true with part of its buffer unfilled.
      if (at + n > in.size()) return false;
      in.copy(to, n, size_t(at));
      return true;
    };
    adif::ReadHandlers h;
    // The handlers copy what they are given into a Document of their own, so that Shown and the
    // loops below can compare it with the whole read.
    h.header = [&](std::vector<adif::Field>& f) { d.header = f; };
    h.record = [&](adif::Record& r) {
      d.records.push_back(r);
      return true;
    };
    h.problem = [&](adif::Problem& p) { d.problems.push_back(p); };
    adif::ReadOutcome out = adif::ReadAdiFrom(src, h, chunk);
    EXPECT_FALSE(out.readFailed) << what;
    EXPECT_EQ(out.latin1, whole.latin1) << what << " in chunks of " << chunk;
    EXPECT_EQ(out.hasHeader, whole.hasHeader) << what << " in chunks of " << chunk;
    EXPECT_EQ(Shown(d), Shown(whole)) << what << " in chunks of " << chunk;
    EXPECT_EQ(d.header.size(), whole.header.size()) << what;
    // Must stop here on a mismatch, as the loop below indexes both lists by the size of one.
    // ASSERT leaves only this helper; the calling test goes on.
    ASSERT_EQ(d.problems.size(), whole.problems.size()) << what << " in chunks of " << chunk;
    for (size_t i = 0; i < d.problems.size(); ++i) {
      EXPECT_EQ(d.problems[i].offset, whole.problems[i].offset) << what;
      EXPECT_EQ(d.problems[i].line, whole.problems[i].line) << what;
      EXPECT_EQ(d.problems[i].message, whole.problems[i].message) << what;
    }
    // Bounded by both sizes because the number of records is not asserted before.
    for (size_t i = 0; i < d.records.size() && i < whole.records.size(); ++i) {
      EXPECT_EQ(d.records[i].offset, whole.records[i].offset) << what;
      EXPECT_EQ(d.records[i].line, whole.records[i].line) << what;
    }
    // Guards the comparison itself: a reader that fetched everything in one call would pass the
    // checks above without ever crossing a chunk border.
    if (chunk == 1 && in.size() > 1) {
      EXPECT_GT(reads, 1u) << what;
    }
  }
}

} // namespace

// Each input must give its records without a single problem, whole and in chunks. The length of a
// field may count bytes or characters: the name in J\xC3\xBCrgen has 7 bytes and 6 characters, and
// both NAME:7 and NAME:6 yield all of it. In the Latin-1 row a character is one byte, so length 6
// takes in the blank.
TEST(AdifRead, FieldsOfForeignFiles) {
  struct Case {
    const char* what;
    std::string in;
    std::string records;
  };
  const std::vector<Case> cases = {
      {"mixed-case tags, type indicators, header text",
       "Made by a logger\r\n<adif_ver:5>3.1.4 <Programid:1>X<eoh>\r\n"
       "<call:4>w1aw <Qso_Date:8:D>20240315 <TIME_ON:4:T>1234 <eor>\r\n"
       "<CALL:4>K1AB<EOR>",
       "CALL=w1aw;QSO_DATE=20240315;TIME_ON=1234 / CALL=K1AB"},
      {"no header; fields back to back; stray tags carry nothing",
       "<CALL:4>W1AW<APP_LoTW_EOF><TEN_TEN:3>123<EOR><EOH>", "CALL=W1AW;TEN_TEN=123"},
      {"a byte count over UTF-8", "<NAME:7>J\xC3\xBCrgen<EOR>", "NAME=J\xC3\xBCrgen"},
      {"a character count over UTF-8, fields back to back",
       "<NAME:6>J\xC3\xBCrgen<QTH:4>K\xC3\xB6ln<EOR>", "NAME=J\xC3\xBCrgen;QTH=K\xC3\xB6ln"},
      {"a character count ending inside a character", "<NAME:1>\xC3\xBC <EOR>", "NAME=\xC3\xBC"},
      {"a character count with blanks after it", "<NAME:6>J\xC3\xBCrgen \r\n<EOR>",
       "NAME=J\xC3\xBCrgen"},
      {"Latin-1 file", "<NAME:6>Ren\xE9\x65 <EOR>", "NAME=Ren\xC3\xA9\x65 "},
      {"UTF-8 byte-order mark and multi-line notes", "\xEF\xBB\xBF<NOTES:8>a\r\nb <c>\r\n<EOR>",
       "NOTES=a\r\nb <c>"},
      {"text between fields is ignored", "<CALL:4>W1AW junk <TEN_TEN:1>5<EOR>",
       "CALL=W1AW;TEN_TEN=5"},
      {"zero length and a later field of the same name", "<NAME:0><NAME:3>Bob<EOR>",
       "NAME=;NAME=Bob"},
  };
  for (const Case& c : cases) {
    adif::Document d = adif::ReadAdi(c.in);
    EXPECT_EQ(Shown(d), c.records) << c.what;
    // The message is evaluated only when the expectation fails, that is when problems has an
    // entry, so index 0 exists there.
    EXPECT_TRUE(d.problems.empty()) << c.what << ": " << d.problems[0].message;
    ExpectSameInChunks(c.in, c.what);
  }
  // Rows 0 and 6 are picked by position here and below; a row inserted before them changes what
  // these checks look at.
  adif::Document d = adif::ReadAdi(cases[0].in);
  ASSERT_TRUE(d.hasHeader);
  ASSERT_EQ(d.header.size(), 2u);
  EXPECT_EQ(d.header[1].name, "PROGRAMID");
  EXPECT_EQ(d.records[1].offset, 118u);
  EXPECT_EQ(d.records[1].line, 4u);
  EXPECT_TRUE(adif::ReadAdi(cases[6].in).latin1);
  EXPECT_EQ(*d.records[0].Find("TIME_ON"), "1234");
  EXPECT_EQ(d.records[0].Find("NAME"), nullptr);
}

TEST(AdifRead, BadRecordsAreReportedAndTheOthersRead) {
  struct Case {
    const char* what;
    // A std::string and not a plain literal, because the binary row holds a zero byte: its six
    // bytes are built with an explicit length.
    std::string in;
    std::string records;
    // Where the record starts, not the tag at fault: in the truncated row the bad TEN_TEN tag is
    // at 30, but 18 is expected.
    uint64_t offset; // of the bad record
    const char* message;
  };
  // 18 bytes with the line end, so a bad record placed right after it has offset 18 and one placed
  // before it has 0.
  const std::string good = "<CALL:4>W1AW<EOR>\n";
  const std::vector<Case> cases = {
      {"truncated", good + "<CALL:4>K1AB<TEN_TEN:2>1", "CALL=W1AW", 18, "runs past the end"},
      {"no <EOR> at the end", good + "<CALL:4>K1AB", "CALL=W1AW", 18, "without <EOR>"},
      {"length past the end", good + "<NAME:99>Bob<EOR>", "CALL=W1AW", 18,
       "of length 99 runs past the end"},
      {"length swallowing the next tag", "<NAME:10>Bob<CALL:4>K1AB<EOR>\n" + good, "CALL=W1AW", 0,
       "runs into the next tag"},
      {"tag without '>'", "<CALL:4 K1AB<EOR>\n" + good, "CALL=W1AW", 0, "without '>'"},
      {"tag without a length", "<CALL:>K1AB<EOR>" + good, "CALL=W1AW", 0, "without a length"},
      {"2 GB length", good + "<NAME:2147483648>x<EOR>\n" + good, "CALL=W1AW / CALL=W1AW", 18,
       "2147483648 runs past the end"},
      {"length beyond any file", good + "<NAME:99999999999999999999999>x<EOR>", "CALL=W1AW", 18,
       "beyond any file"},
      {"binary data", good + std::string("<\x01\x02\xFF\x00<", 6) + "<EOR>" + good,
       "CALL=W1AW / CALL=W1AW", 18, "without '>'"},
      {"tag cut at the end of the file", good + "<CALL", "CALL=W1AW", 18, "end of the file"},
  };
  for (const Case& c : cases) {
    adif::Document d = adif::ReadAdi(c.in);
    EXPECT_EQ(Shown(d), c.records) << c.what;
    ExpectSameInChunks(c.in, c.what);
    ASSERT_FALSE(d.problems.empty()) << c.what;
    EXPECT_EQ(d.problems[0].offset, c.offset) << c.what;
    EXPECT_NE(d.problems[0].message.find(c.message), std::string::npos)
        << c.what << ": " << d.problems[0].message;
  }
  EXPECT_EQ(adif::ReadAdi(good + "<CALL:4>K1AB").problems[0].line, 2u);
  // Lengths that run into the next tag, over and over, and a tag name too
  // long to be one: each is a problem, the good records around them stay.
  std::string hostile;
  // Each round adds one bad and one good record. The 3000 letters added next keep even the last
  // length of 900 inside the input, so these fail on the next tag and not on the end of the file.
  for (int i = 0; i < 50; ++i) hostile += "<CALL:900>K1AB<NAME:3>Bob<EOR>\n" + good;
  hostile += "<" + std::string(3000, 'A') + ":1>x<EOR>\n" + good;
  adif::Document h = adif::ReadAdi(hostile);
  EXPECT_EQ(h.records.size(), 51u);
  ASSERT_EQ(h.problems.size(), 51u);
  // Problems come in file order: 0 to 49 are from the loop, 50 is the long tag name.
  EXPECT_NE(h.problems[50].message.find("too long"), std::string::npos) << h.problems[50].message;
  ExpectSameInChunks(hostile, "hostile");
  adif::Document empty = adif::ReadAdi("");
  EXPECT_TRUE(empty.records.empty() && empty.problems.empty() && !empty.hasHeader);
}

TEST(AdifFields, FrequenciesBandsTimesAndDates) {
  // Stored text (MHz or kHz) -> FREQ in MHz: a point means MHz; without
  // one, kHz only where the thousandth lies in a band.
  const std::vector<std::pair<const char*, const char*>> toAdif = {
      {"28400", "28.4"},    {"28400.0", "28400.0"},
      {"28.400", "28.400"}, {"3500.0", "3500.0"},
      {"3500", "3.5"},      {"10125.", "10125"},
      {"10125", "10.125"},  {"27555", "27555"},
      {"24048.", "24048"},  {"7030", "7.03"},
      {"144300", "144.3"},  {"1296", "1296"},
      {"432.1", "432.1"},   {" 3,573 ", "3.573"},
      {"10368", "10368"},   {".5", "0.5"},
      {"1800", "1.8"},      {"0", ""},
      {"abc", ""},          {"", ""},
      {"28.4.0", ""},
  };
  // 28400 has no point and 28.4 lies in a band, so it is kHz; 27.555 lies in none, so 27555 stays
  // MHz. A comma counts as a point, and text that is no number, or zero, gives an empty value.
  for (auto& [stored, want] : toAdif) EXPECT_EQ(adif::FreqToAdif(stored), want) << stored;

  // FREQ in MHz -> the six-character field.
  struct Back {
    const char* in;
    const char* out;
    bool lossy;
  };
  const std::vector<Back> fromAdif = {
      {"28.4", "28.400", false},
      {"28.4006", "28.401", true},
      {"144.3", "144.30", false},
      {"144.174", "144.17", true},
      {"1296.1", "1296.1", false},
      {"10368.1", "10368.", true},
      {"3500.0", "3500.0", false},
      {"10125", "10125.", false},
      {"241000", "241000", false},
      {"144000", "", true},
      {"99.9999", "100.00", true},
      // Rounded in the text: lossy when it is off by more than a billionth.
      {"28.40000", "28.400", false},
      {"28.4000001", "28.400", true},
      {"14.0740000001", "14.074", false},
      {"1234567", "", true},
      {"x", "", false},
  };
  // The point decides how the text reads back: 10125 needs its final point, or it would return as
  // 10.125. 144000 would return as 144 and has no room for a point in six characters, so it is
  // refused as lossy; 241000 fits because 241 is in no band.
  for (const Back& b : fromAdif) {
    // Reset for each row, so that a true left by the row before cannot pass for this row's result.
    bool lossy = false;
    EXPECT_EQ(adif::FreqFromAdif(b.in, lossy), b.out) << b.in;
    EXPECT_EQ(lossy, b.lossy) << b.in;
  }

  // Band edges belong to the band: 28.0 and 29.7 are 10m, 29.71 is nothing.
  const std::vector<std::pair<double, const char*>> bands = {
      {28.0, "10m"},      {29.7, "10m"}, {29.71, ""},     {14.35, "20m"}, {0.1357, "2190m"},
      {1.85, "160m"},     {144.3, "2m"}, {10368, "3cm"},  {27.5, ""},     {5.3, "60m"},
      {7500000, "submm"}, {50.1, "6m"},  {430.0, "70cm"},
  };
  for (auto& [mhz, band] : bands) EXPECT_EQ(adif::BandOf(mhz), band) << mhz;

  EXPECT_EQ(adif::TimeToAdif("12:34"), "1234");
  EXPECT_EQ(adif::TimeToAdif("9:05"), "0905");
  EXPECT_EQ(adif::TimeToAdif("24:00"), "");
  EXPECT_EQ(adif::TimeToAdif("12:3"), "");
  // Seconds are dropped, not rounded. Only four or six digits are a time, so five give an empty
  // text, as does minute 60.
  EXPECT_EQ(adif::TimeFromAdif("123456"), "12:34");
  EXPECT_EQ(adif::TimeFromAdif("0000"), "00:00");
  EXPECT_EQ(adif::TimeFromAdif("1260"), "");
  EXPECT_EQ(adif::TimeFromAdif("12345"), "");
  // Returns the date itself or an empty text: 2024 is a leap year and 2023 is not.
  EXPECT_EQ(adif::ValidDate("20240229"), "20240229");
  EXPECT_EQ(adif::ValidDate("20230229"), "");
  EXPECT_EQ(adif::ValidDate("19291231"), "");
  EXPECT_EQ(adif::ValidDate("2024-03-15"), "");
}

// One character without a counterpart gives one question mark however many bytes it has: the
// four-byte one below becomes a single "?". The literals are split before the letter d because it
// would be read as another digit of the hex escape.
TEST(AdifFields, TextBetweenCodePage437AndUtf8) {
  // u-umlaut, o-umlaut, the pound sign and a box line, both ways.
  EXPECT_EQ(adif::Cp437ToUtf8("J\x81RGEN K\x94LN \x9C \xC4", false),
            "J\xC3\xBCRGEN K\xC3\xB6LN \xC2\xA3 \xE2\x94\x80");
  EXPECT_EQ(adif::Utf8ToCp437("J\xC3\xBCRGEN K\xC3\xB6LN \xC2\xA3 \xE2\x94\x80", false),
            "J\x81RGEN K\x94LN \x9C \xC4");
  // No code-page-437 form: "?"; controls in one-line fields: blanks.
  EXPECT_EQ(adif::Utf8ToCp437("\xC5\x81\xC3\xB3"
                              "d\xC5\xBA \xF0\x9F\x93\xBB\ta",
                              false),
            "?\xA2"
            "d? ? a");
  // With true the tab survives in both directions; with false, as above, it turns into a blank on
  // the way to code page 437.
  EXPECT_EQ(adif::Utf8ToCp437("a\tb", true), "a\tb");
  EXPECT_EQ(adif::Cp437ToUtf8("a\tb", true), "a\tb");
  // Not symmetrical with the other direction: here a control byte becomes the sign that code page
  // 437 draws for it, U+263A for byte 1.
  EXPECT_EQ(adif::Cp437ToUtf8("\x01", false), "\xE2\x98\xBA");
}

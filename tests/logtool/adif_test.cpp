// tavo-log adif-export and adif-import, run as the program: the export read
// back by an independent ADIF parser (the adif-parser-ts package), imports
// read back by dbfread, the round trip, bad files and imports cut off by a
// full disk or a kill. `tavo-log check` must pass after every import.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "errors/errors.h"
#include "log/layout.h"
#include "memo/format.h"
#include "memo/memo.h"
#include "platform/backend.h"
#include "platform/heap.h"
#include "support/files.h"
#include "table/table.h"

namespace fs = std::filesystem;

namespace {

const std::string Tool = std::string(TAVO_BINARY_DIR) + "/src/logtool/tavo-log";
const std::string Scripts = std::string(TAVO_SOURCE_DIR) + "/tests/logtool";
const std::string NpmDir = TAVO_NPM_DIR;

std::string Quote(const std::string& s) { return "'" + s + "'"; }

struct Result {
  int status = -1;
  std::string out, err;
};

// One stored contact for the engine-written logs.
struct Row {
  const char *date, *time, *call, *freq, *mode, *number;
  std::vector<std::string> info;
  bool subd;
  const char *name, *qth;
  bool deleted = false;
};

class AdifTool : public ::testing::Test {
protected:
  fs::path dir;
  void SetUp() override {
    ASSERT_TRUE(fs::exists(Tool)) << "tavo-log is not built";
    ASSERT_TRUE(fs::exists(NpmDir + "/node_modules/adif-parser-ts/package.json"))
        << "adif-parser-ts is missing from " << NpmDir << ": run scripts/install-deps.sh";
    std::random_device rd;
    dir = fs::temp_directory_path() / ("tavo-adif-" + std::to_string(rd()));
    fs::create_directories(dir);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }

  // Runs a shell command line with stdout and stderr captured.
  Result Shell(const std::string& cmd) {
    std::string o = (dir / "stdout").string(), e = (dir / "stderr").string();
    int rc = std::system((cmd + " >" + Quote(o) + " 2>" + Quote(e) + " </dev/null").c_str());
    Result r;
    r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : WIFSIGNALED(rc) ? 128 + WTERMSIG(rc) : -1;
    r.out = testsupport::ReadFile(o);
    r.err = testsupport::ReadFile(e);
    return r;
  }
  Result Log(const fs::path& log, const std::string& args) {
    return Shell(Quote(Tool) + " --dir " + Quote(log.string()) + " " + args);
  }
  fs::path NewLog(const std::string& name) {
    fs::path log = dir / name;
    Result r = Log(log, "create");
    EXPECT_EQ(r.status, 0) << r.err;
    return log;
  }
  void ExpectSound(const fs::path& log) {
    Result r = Log(log, "check");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out, "");
  }
  // What dbfread sees in the log (memo texts included).
  std::string Dbf(const fs::path& log) {
    fs::path out = dir / "dbf.txt";
    Result r = Shell("/usr/bin/python3 " + Quote(Scripts + "/adif_dbf_read.py") + " " +
                     Quote((log / "TAVO.DBF").string()) + " " + Quote(out.string()));
    EXPECT_EQ(r.status, 0) << r.err;
    return testsupport::ReadFile(out);
  }
  // What adif-parser-ts sees in an ADIF file.
  // How an import is cut off by a limit on file sizes.
  struct Cut {
    const char* what;
    const char* xfsz; // "": killed by SIGXFSZ; ignoring it: writes fail
    int status;
  };
  static constexpr Cut Cuts[] = {{"disk full", "trap \"\" XFSZ; ", 101},
                                 {"killed", "", 128 + SIGXFSZ}};
  // An import of `file` into the log `cut` under a limit of `kib` KiB, cut
  // off as `c` says, with the status it gives (r: its result). The log holds
  // the first records of `expected` (a line each), more than 1000 and fewer
  // than n: their count is returned.
  int CutImport(const fs::path& cut, int kib, const Cut& c, const fs::path& file,
                const std::string& expected, int n, Result& r) {
    r = Shell("bash -c " +
              Quote(std::string(c.xfsz) + "ulimit -f " + std::to_string(kib) + "; exec " + Tool +
                    " --dir " + cut.string() + " adif-import " + file.string()));
    EXPECT_EQ(r.status, c.status) << c.what << ": " << r.out << r.err;
    std::string seen = Dbf(cut);
    int count = std::atoi(seen.substr(6).c_str());
    EXPECT_GT(count, 1000) << c.what;
    EXPECT_LT(count, n) << c.what;
    size_t end = 0;
    for (int i = 0; i < count; ++i) end = expected.find('\n', end) + 1;
    EXPECT_EQ(seen.substr(seen.find('\n') + 1), expected.substr(0, end)) << c.what;
    return count;
  }
  std::string Parsed(const fs::path& file) {
    fs::path out = dir / "parsed.txt";
    Result r = Shell("node " + Quote(Scripts + "/adif_crosscheck.js") + " " + Quote(NpmDir) + " " +
                     Quote(file.string()) + " " + Quote(out.string()));
    EXPECT_EQ(r.status, 0) << r.err;
    return testsupport::ReadFile(out);
  }
  // Writes the rows through the table engine and the memo store.
  void WriteRows(const fs::path& log, const std::vector<Row>& rows) {
    platform::StartHeadless();
    platform::HeapInit(1 << 20);
    errors::HaltOnError = false;
    errors::ErrorCode = 0;
    errors::DateFormat = 0;
    table::InitTable();
    memo::InitMemo();
    static logbook::LogBuffer rec;
    table::Use((log / "TAVO.DBF").string(), &rec, sizeof rec);
    ASSERT_EQ(errors::ErrorCode, 0) << errors::ErrorMessage;
    for (const Row& row : rows) {
      table::ClearRecord();
      rec.date.set(row.date);
      rec.time.set(row.time);
      rec.call.set(row.call);
      rec.freq.set(row.freq);
      rec.mode.set(row.mode);
      rec.number.set(row.number);
      rec.subd.set(row.subd);
      rec.name.set(row.name);
      rec.qth.set(row.qth);
      int32_t block = 0;
      if (!row.info.empty()) {
        memo::WriteOutcome w =
            memo::AppendMemo(memo::CurrentMemo()->file, row.info, int(row.info.size()), false, 0);
        ASSERT_EQ(w.code, 0);
        block = w.block;
      }
      rec.info.set(block);
      table::Append();
      ASSERT_EQ(errors::ErrorCode, 0) << errors::ErrorMessage;
      if (row.deleted) table::DeleteRec();
    }
    table::CloseDatabases();
  }
};

// Stored texts are code page 437: 0x81 u-umlaut, 0x94 o-umlaut.
const std::vector<Row> StoredRows = {
    {"03/15/24",
     "12:34",
     "dl1abc",
     "28400",
     "USB",
     "12345",
     {"Nice QSO", "J\x81rgen from K\x94ln"},
     true,
     "J\x81rgen",
     "K\x94ln"},
    {"12/31/99", "23:59", "W1AW", "28.400", "LSB", "12A", {}, false, "", "Newington"},
    {"03/16/24", "10:00", "GONE", "28.500", "CW", "1", {}, false, "", "", true},
    {"", "25:00", "K1ABC", "7030", "CW", "0", {}, false, "", ""},
    {"03/17/24", "", "G4XYZ", "abc", "FT8", "  42", {}, false, "O'Neil", ""},
};

} // namespace

TEST_F(AdifTool, ExportReadBackByAnIndependentParser) {
  fs::path log = NewLog("log");
  WriteRows(log, StoredRows);
  fs::path file = dir / "out.adi";
  Result r = Log(log, "adif-export " + Quote(file.string()));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  std::string seen = Parsed(file);
  std::smatch m;
  ASSERT_TRUE(std::regex_search(seen, m, std::regex("header CREATED_TIMESTAMP=\\d{8} \\d{6}\n")))
      << seen;
  seen.erase(size_t(m.position(0)), size_t(m.length(0)));
  // Deleted records stay out; kHz becomes MHz; USB and LSB become SSB with
  // that submode; a number that is not a positive whole number goes out as
  // APP_TAVO_NUMBER; invalid dates, times and frequencies are left out.
  EXPECT_EQ(seen, "header TEXT=Ten-Ten contacts exported by Tavo\n"
                  "header ADIF_VER=3.1.4\n"
                  "header PROGRAMID=Tavo\n"
                  "header PROGRAMVERSION=1.0\n"
                  "record 1\n"
                  "CALL=DL1ABC\nQSO_DATE=20240315\nTIME_ON=1234\nFREQ=28.4\nBAND=10m\n"
                  "MODE=SSB\nSUBMODE=USB\nTEN_TEN=12345\nNAME=J\u00fcrgen\nQTH=K\u00f6ln\n"
                  "NOTES=Nice QSO\\r\\nJ\u00fcrgen from K\u00f6ln\nAPP_TAVO_SUBMITTED=Y\n"
                  "record 2\n"
                  "CALL=W1AW\nQSO_DATE=19991231\nTIME_ON=2359\nFREQ=28.400\nBAND=10m\n"
                  "MODE=SSB\nSUBMODE=LSB\nAPP_TAVO_NUMBER=12A\nQTH=Newington\n"
                  "APP_TAVO_SUBMITTED=N\n"
                  "record 3\n"
                  "CALL=K1ABC\nFREQ=7.03\nBAND=40m\nMODE=CW\nAPP_TAVO_NUMBER=0\n"
                  "APP_TAVO_SUBMITTED=N\n"
                  "record 4\n"
                  "CALL=G4XYZ\nQSO_DATE=20240317\nMODE=FT8\nTEN_TEN=42\nNAME=O'Neil\n"
                  "APP_TAVO_SUBMITTED=N\n");
  // One line per contact; the same bytes on stdout.
  std::string bytes = testsupport::ReadFile(file);
  EXPECT_NE(bytes.find("\n<CALL:4>W1AW<QSO_DATE:8>19991231<TIME_ON:4>2359<FREQ:6>28.400"),
            std::string::npos);
  EXPECT_NE(bytes.find("<NAME:7>J\u00fcrgen<QTH:5>K\u00f6ln<NOTES:"), std::string::npos);
  Result piped = Log(log, "adif-export");
  ASSERT_EQ(piped.status, 0) << piped.err;
  std::regex stamp("<CREATED_TIMESTAMP:15>[0-9 ]{15}");
  EXPECT_EQ(std::regex_replace(piped.out, stamp, ""), std::regex_replace(bytes, stamp, ""));
  EXPECT_EQ(Log(log, "adif-export - extra").status, 2);

  // A memo reference past the end of the memo file: that contact goes out
  // without NOTES, the others as before, and the status tells.
  std::string dbf = testsupport::ReadFile(log / "TAVO.DBF");
  const size_t info = 32 + 10 * 32 + 1 + 1 + 8 + 5 + 11 + 6 + 3 + 6; // record 1's Info field
  dbf.replace(info, 10, "     99999");
  testsupport::WriteFile(log / "TAVO.DBF", dbf);
  r = Log(log, "adif-export " + Quote(file.string()));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("record 1 is written without its Info memo"), std::string::npos) << r.err;
  std::string without = Parsed(file);
  EXPECT_EQ(without.find("NOTES="), std::string::npos) << without;
  EXPECT_NE(without.find("record 4\nCALL=G4XYZ"), std::string::npos) << without;
}

TEST_F(AdifTool, ForeignFilesImportedAndReadBackWithDbfread) {
  fs::path log = NewLog("log");
  // Lower- and mixed-case tags, type indicators, header text; a contact
  // without TEN_TEN; a duplicate (case, seconds); an over-long NAME and
  // MODE; a frequency with more digits than the field; a UTF-8 name counted
  // in characters; characters code page 437 lacks.
  std::string foreign =
      "Log of a contest, written by another logger\r\n"
      "<ADIF_VER:5>3.1.4\r\n<programid:7>Another\r\n<EOH>\r\n"
      "<call:6>dl1abc <qso_date:8:D>20240315 <time_on:6>123456 <freq:7:N>28.4006 <band:3>10m "
      "<mode:3>SSB <submode:3>usb <ten_ten:5>12345 <name:7>J\u00fcrgen <qth:5>K\u00f6ln "
      "<notes:18>First line\r\nSecond <comment:6>Thanks <eor>\r\n"
      "<Call:4>W1AW <Qso_Date:8>20240316 <Time_On:4>0101 <Mode:2>CW <eor>\r\n"
      "<CALL:6>DL1ABC <QSO_DATE:8>20240315 <TIME_ON:4>1234 <TEN_TEN:3>999 <EOR>\r\n"
      "<CALL:5>K1ABC <QSO_DATE:8>20240317 <TIME_ON:4>2200 <FREQ:6>14.250 <MODE:4>RTTY "
      "<TEN_TEN:2>77 <NAME:16>Maximilian Mayer <QTH:7>\u0141\u00f3d\u017a "
      "<APP_TAVO_SUBMITTED:1>Y <EOR>\r\n"
      "<CALL:4>F5AA<QSO_DATE:8>20240318<TIME_ON:4>0815<TEN_TEN:2>42<NAME:5>Ren\u00e9e<EOR>\r\n";
  testsupport::WriteFile(dir / "foreign.adi", foreign);
  // A Latin-1 file: "Ib\xe1\xf1ez" is not UTF-8.
  testsupport::WriteFile(dir / "latin1.adi",
                         "<CALL:5>EA1XX<QSO_DATE:8>20240319<TIME_ON:4>1000<TEN_TEN:4>4242"
                         "<NAME:6>Ib\xe1\xf1"
                         "ez<EOR>\n");
  std::string files =
      Quote((dir / "foreign.adi").string()) + " " + Quote((dir / "latin1.adi").string());
  Result r = Log(log, "adif-import " + files);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "4 contacts imported, 1 duplicate skipped, 1 contact without a number "
                   "skipped, 2 fields shortened or dropped, 0 records not read\n");
  const std::string four =
      "count 4\n"
      "20240315|12:34|DL1ABC|28.401|USB|12345|First line\\r\\nSecond\\r\\nThanks\\r\\n|F|"
      "J\u00fcrgen|K\u00f6ln\n"
      "20240317|22:00|K1ABC|14.250|RTT|77||T|Maximilian|?\u00f3d?\n"
      "20240318|08:15|F5AA|||42||F|Ren\u00e9e|\n"
      "20240319|10:00|EA1XX|||4242||F|Ib\u00e1\u00f1ez|\n";
  EXPECT_EQ(Dbf(log), four);
  ExpectSound(log);

  // Everything again: all duplicates now, and the log's files untouched.
  std::vector<std::string> names = {"TAVO.DBF", "TAVO.DBT", "tavo.ind", "tavc.ind"};
  std::vector<std::string> before;
  for (auto& n : names) before.push_back(testsupport::ReadFile(log / n));
  r = Log(log, "adif-import " + files);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "0 contacts imported, 5 duplicates skipped, 1 contact without a number "
                   "skipped, 0 fields shortened or dropped, 0 records not read\n");
  r = Log(log, "adif-import --dry-run --all " + files);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(
      r.out,
      "dry run, nothing changed: 1 contact to import, 5 duplicates skipped, 0 "
      "contacts without a number skipped, 0 fields shortened or dropped, 0 records not read\n");
  for (size_t i = 0; i < names.size(); ++i)
    EXPECT_EQ(testsupport::ReadFile(log / names[i]), before[i]) << names[i];

  r = Log(log, "adif-import --all " + files);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.substr(0, 20), "1 contact imported, ");
  EXPECT_EQ(Dbf(log), "count 5" + four.substr(7) + "20240316|01:01|W1AW||CW|||F||\n");
  ExpectSound(log);
}

TEST_F(AdifTool, ExportThenImportGivesTheSameRecords) {
  fs::path log = NewLog("log");
  std::vector<Row> rows = {
      {"03/15/24",
       "12:34",
       "DL1ABC",
       "28.400",
       "USB",
       "12345",
       {"Nice QSO", "", "J\x81rgen from K\x94ln\t(tab)"},
       true,
       "J\x81rgen",
       "K\x94ln"},
      {"12/31/99", "23:59", "W1AW", "7.030", "CW", "12A", {"one line"}, false, " Hiram", "CT"},
      {"01/02/30", "00:00", "VK2XYZ", "144.30", "FM", "000042", {}, true, "", "Sydney NSW 2000"},
      {"03/16/24", "10:00", "GONE", "28.500", "CW", "1", {"gone"}, false, "", "", true},
  };
  WriteRows(log, rows);
  fs::path file = dir / "out.adi";
  ASSERT_EQ(Log(log, "adif-export " + Quote(file.string())).status, 0);
  fs::path copy = NewLog("copy");
  Result r = Log(copy, "adif-import " + Quote(file.string()));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.substr(0, 40), "3 contacts imported, 0 duplicates skippe");
  std::string original = Dbf(log);
  EXPECT_EQ(original.substr(0, 8), "count 3\n");
  EXPECT_NE(original.find("Nice QSO\\r\\n\\r\\nJ\u00fcrgen from K\u00f6ln\t(tab)\\r\\n"),
            std::string::npos);
  EXPECT_EQ(Dbf(copy), original);
  ExpectSound(copy);
}

TEST_F(AdifTool, BadFilesLeaveTheLogAsItWas) {
  fs::path log = NewLog("log");
  testsupport::WriteFile(dir / "good.adi", "<CALL:4>W1AW<TEN_TEN:1>1<NOTES:2>hi<EOR>\n");
  ASSERT_EQ(Log(log, "adif-import " + Quote((dir / "good.adi").string())).status, 0);
  std::string binary;
  for (int i = 0; i < 512; ++i) binary += char((i * 37 + 11) & 0xFF);
  struct Case {
    const char* what;
    std::string bytes;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"truncated", "<CALL:4>K1AB<TEN_TEN:2>1", "runs past the end of the file"},
      {"length past the end", "<CALL:4>K1AB<TEN_TEN:1>1<NAME:99>Bob<EOR>", "runs past the end"},
      {"tag without '>'", "<CALL:4 K1AB<TEN_TEN:1>1<EOR>", "without '>'"},
      {"binary data", binary, "could not be read"},
      {"2 GB length", "<CALL:4>K1AB<TEN_TEN:1>1<NAME:2147483648>x<EOR>",
       "length 2147483648 runs past the end"},
      {"empty file", "", "bad.adi is empty"},
  };
  std::vector<std::string> names = {"TAVO.DBF", "TAVO.DBT", "tavo.ind", "tavc.ind"};
  for (const Case& c : cases) {
    std::vector<std::string> before;
    for (auto& n : names) before.push_back(testsupport::ReadFile(log / n));
    testsupport::WriteFile(dir / "bad.adi", c.bytes);
    Result r = Log(log, "adif-import " + Quote((dir / "bad.adi").string()));
    EXPECT_EQ(r.status, 1) << c.what;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.what << ": " << r.err;
    EXPECT_NE(r.out.find("0 contacts imported"), std::string::npos) << c.what << ": " << r.out;
    for (size_t i = 0; i < names.size(); ++i)
      EXPECT_EQ(testsupport::ReadFile(log / names[i]), before[i]) << c.what << ": " << names[i];
    ExpectSound(log);
  }
  // The records around a bad one are imported; the bad one's place is told.
  testsupport::WriteFile(dir / "mixed.adi", "<CALL:4>K1AB<TEN_TEN:1>2<EOR>\n"
                                            "<CALL:4>K2AB<TEN_TEN:1>3<NAME:9>x<EOR>\n"
                                            "<CALL:4>K3AB<TEN_TEN:1>4<EOR>\n");
  Result r = Log(log, "adif-import " + Quote((dir / "mixed.adi").string()) + " " +
                          Quote((dir / "missing.adi").string()));
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("nothing was imported"), std::string::npos) << r.err;
  r = Log(log, "adif-import " + Quote((dir / "mixed.adi").string()));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("2 contacts imported, "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("1 record not read (" + (dir / "mixed.adi").string() + " byte 30, line 2)"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(Dbf(log), "count 3\n||W1AW|||1|hi\\r\\n|F||\n||K1AB|||2||F||\n||K3AB|||4||F||\n");
  ExpectSound(log);
}

TEST_F(AdifTool, AnImportCutOffByAFullDiskOrAKillLeavesASoundLog) {
  struct Case {
    const char* what;
    bool notes;       // the memo file grows fastest and reaches the limit first
    const char* xfsz; // "": killed by SIGXFSZ; ignoring it: writes fail
    int kib;          // file size limit
    int status;       // the exit status
  };
  const std::vector<Case> cases = {
      {"killed before a memo is written", true, "", 16, 128 + SIGXFSZ},
      {"disk full inside a table record", false, "trap \"\" XFSZ; ", 8, 101},
  };
  for (const Case& c : cases) {
    fs::path log = NewLog(std::string("log") + (c.notes ? "1" : "2"));
    std::string adi, expected;
    for (int i = 0; i < 300; ++i) {
      char hhmm[5];
      std::snprintf(hhmm, sizeof hhmm, "%02d%02d", i / 60, i % 60);
      std::string call = "T" + std::to_string(i), number = std::to_string(i + 1);
      std::string note = "note " + std::to_string(i);
      adi += "<CALL:" + std::to_string(call.size()) + ">" + call +
             "<QSO_DATE:8>20240101<TIME_ON:4>" + hhmm +
             "<TEN_TEN:" + std::to_string(number.size()) + ">" + number;
      if (c.notes) adi += "<NOTES:" + std::to_string(note.size()) + ">" + note;
      adi += "<EOR>\n";
      expected += std::string("20240101|") + hhmm[0] + hhmm[1] + ":" + hhmm[2] + hhmm[3] + "|" +
                  call + "|||" + number + "|" + (c.notes ? note + "\\r\\n" : "") + "|F||\n";
    }
    fs::path file = dir / "many.adi";
    testsupport::WriteFile(file, adi);
    Result r = Shell("bash -c " +
                     Quote(std::string(c.xfsz) + "ulimit -f " + std::to_string(c.kib) + "; exec " +
                           Tool + " --dir " + log.string() + " adif-import " + file.string()));
    EXPECT_EQ(r.status, c.status) << c.what << ": " << r.out << r.err;
    ExpectSound(log);
    std::string seen = Dbf(log);
    size_t nl = seen.find('\n');
    int count = std::atoi(seen.substr(6, nl).c_str());
    EXPECT_GT(count, 10) << c.what;
    EXPECT_LT(count, 300) << c.what;
    // Every record appended before the cut, in order, and nothing else.
    size_t end = 0;
    for (int i = 0; i < count; ++i) end = expected.find('\n', end) + 1;
    EXPECT_EQ(seen.substr(nl + 1), expected.substr(0, end)) << c.what;
    // The rest goes in once there is room again.
    r = Log(log, "adif-import " + Quote(file.string()));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Dbf(log), "count 300\n" + expected) << c.what;
    ExpectSound(log);
  }
}

// Bands without a frequency, modes and submodes through the mode table,
// frequencies of 1000 MHz and more, and a number too long for the field:
// imported (dbfread) and exported again (adif-parser-ts).
TEST_F(AdifTool, BandsModesGigahertzAndLongNumbers) {
  fs::path log = NewLog("log");
  const char* records[] = {
      "<BAND:3>20m<MODE:2>CW<TEN_TEN:2>11",
      "<FREQ:6>3500.0<MODE:4>MFSK<SUBMODE:3>FT4<TEN_TEN:2>12",
      "<FREQ:5>10125<MODE:4>RTTY<TEN_TEN:2>13",
      "<FREQ:4>14.1<MODE:12>DIGITALVOICE<SUBMODE:4>C4FM<TEN_TEN:2>14",
      "<MODE:4>DATA<TEN_TEN:2>15",
      "<FREQ:4>28.5<TEN_TEN:7>1234567",
      "<BAND:4>70CM<MODE:3>PSK<SUBMODE:5>PSK31<TEN_TEN:2>17",
      "<BAND:4>99zz<TEN_TEN:2>18",
  };
  std::string adi = "written by the test\n<EOH>\n";
  for (int i = 0; i < 8; ++i)
    adi += "<CALL:4>K" + std::to_string(i) + "AB<QSO_DATE:8>20240101<TIME_ON:4>100" +
           std::to_string(i) + records[i] + "<EOR>\n";
  fs::path file = dir / "in.adi";
  testsupport::WriteFile(file, adi);
  Result r = Log(log, "adif-import " + Quote(file.string()));
  EXPECT_EQ(r.status, 0) << r.err;
  // The long number is not cut into another member's: skipped and told.
  EXPECT_EQ(r.out, "7 contacts imported, 0 duplicates skipped, 1 contact without a number "
                   "skipped, 3 fields shortened or dropped, 0 records not read\n");
  EXPECT_NE(r.err.find("line 8 is skipped: its number does not fit the log (TEN_TEN 1234567)"),
            std::string::npos)
      << r.err;
  const std::string seven = "count 7\n"
                            "20240101|10:00|K0AB|20m|CW|11||F||\n"
                            "20240101|10:01|K1AB|3500.0|FT4|12||F||\n"
                            "20240101|10:02|K2AB|10125.|RTT|13||F||\n"
                            "20240101|10:03|K3AB|14.100|C4F|14||F||\n"
                            "20240101|10:04|K4AB||DAT|15||F||\n"
                            "20240101|10:06|K6AB|70cm|PSK|17||F||\n"
                            "20240101|10:07|K7AB|||18||F||\n";
  EXPECT_EQ(Dbf(log), seven);
  r = Log(log, "adif-import --all " + Quote(file.string()));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.substr(0, 20), "1 contact imported, ");
  EXPECT_EQ(Dbf(log), "count 8" + seven.substr(7) +
                          "20240101|10:05|K5AB|28.500|||TEN_TEN 1234567\\r\\n|F||\n");
  ExpectSound(log);

  fs::path out = dir / "out.adi";
  r = Log(log, "adif-export " + Quote(out.string()));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "8 contacts exported, 1 mode written as APP_TAVO_MODE\n");
  std::string seen = Parsed(out);
  size_t first = seen.find("record 1\n");
  ASSERT_NE(first, std::string::npos) << seen;
  const char* q = "QSO_DATE=20240101\n";
  EXPECT_EQ(seen.substr(first),
            std::string("record 1\nCALL=K0AB\n") + q + "TIME_ON=1000\nBAND=20m\nMODE=CW\n" +
                "TEN_TEN=11\nAPP_TAVO_SUBMITTED=N\n" + "record 2\nCALL=K1AB\n" + q +
                "TIME_ON=1001\nFREQ=3500.0\nBAND=9cm\n" +
                "MODE=MFSK\nSUBMODE=FT4\nTEN_TEN=12\nAPP_TAVO_SUBMITTED=N\n" +
                "record 3\nCALL=K2AB\n" + q + "TIME_ON=1002\nFREQ=10125\nBAND=3cm\n" +
                "MODE=RTTY\nTEN_TEN=13\nAPP_TAVO_SUBMITTED=N\n" + "record 4\nCALL=K3AB\n" + q +
                "TIME_ON=1003\nFREQ=14.100\nBAND=20m\n" +
                "MODE=DIGITALVOICE\nSUBMODE=C4FM\nTEN_TEN=14\nAPP_TAVO_SUBMITTED=N\n" +
                "record 5\nCALL=K4AB\n" + q + "TIME_ON=1004\nAPP_TAVO_MODE=DAT\nTEN_TEN=15\n" +
                "APP_TAVO_SUBMITTED=N\n" + "record 6\nCALL=K6AB\n" + q +
                "TIME_ON=1006\nBAND=70cm\nMODE=PSK\n" + "TEN_TEN=17\nAPP_TAVO_SUBMITTED=N\n" +
                "record 7\nCALL=K7AB\n" + q + "TIME_ON=1007\nTEN_TEN=18\n" +
                "APP_TAVO_SUBMITTED=N\n" + "record 8\nCALL=K5AB\n" + q +
                "TIME_ON=1005\nFREQ=28.500\nBAND=10m\n" +
                "NOTES=TEN_TEN 1234567\nAPP_TAVO_SUBMITTED=N\n");
  // The export reads back as the same log.
  fs::path copy = NewLog("copy");
  r = Log(copy, "adif-import --all " + Quote(out.string()));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Dbf(copy), Dbf(log));
}

// Past a thousand contacts the import appends alone and builds both indexes
// at the end; cut off by a full disk, it repairs them; killed, it leaves them
// marked, and the next import mends them.
TEST_F(AdifTool, ABulkImportBuildsTheIndexesAndSurvivesACut) {
  std::string adi, expected;
  const int n = 1500;
  for (int i = 0; i < n; ++i) {
    char hhmm[5];
    std::snprintf(hhmm, sizeof hhmm, "%02d%02d", i / 60 % 24, i % 60);
    // Sorted by callsign, as other programs often write them.
    char call[8];
    std::snprintf(call, sizeof call, "K%05d", i);
    std::string number = std::to_string(i + 1);
    adi += std::string("<CALL:6>") + call + "<QSO_DATE:8>20240101<TIME_ON:4>" + hhmm +
           "<TEN_TEN:" + std::to_string(number.size()) + ">" + number + "<EOR>\n";
    expected += std::string("20240101|") + hhmm[0] + hhmm[1] + ":" + hhmm[2] + hhmm[3] + "|" +
                call + "|||" + number + "||F||\n";
  }
  fs::path file = dir / "many.adi";
  testsupport::WriteFile(file, adi + adi.substr(0, adi.find('\n') + 1)); // one duplicate
  fs::path log = NewLog("whole");
  Result r = Log(log, "adif-import " + Quote(file.string()));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.substr(0, 50), "1500 contacts imported, 1 duplicate skipped, 0 con");
  EXPECT_EQ(Dbf(log), "count 1500\n" + expected);
  ExpectSound(log);
  // More, with repeated calls and numbers, into the same log: again in bulk
  // past the first thousand. Both times the indexes are byte for byte the
  // ones the index builder makes from the table.
  std::string more;
  for (int i = 0; i < n; ++i) {
    char hhmm[5];
    std::snprintf(hhmm, sizeof hhmm, "%02d%02d", i / 60 % 24, i % 60);
    // Calls alike in their first 8 characters, which the sort looks at first.
    std::string call =
        i % 2 ? "W" + std::to_string(i % 50) : "DL0ABCDE" + std::string(1, char('Z' - i % 26));
    std::string number = std::to_string(i % 37 + 1);
    more += "<CALL:" + std::to_string(call.size()) + ">" + call +
            "<QSO_DATE:8>20240102<TIME_ON:4>" + hhmm + "<TEN_TEN:" + std::to_string(number.size()) +
            ">" + number + "<EOR>\n";
  }
  testsupport::WriteFile(dir / "more.adi", more);
  for (const char* input : {"", "more.adi"}) {
    SCOPED_TRACE(input);
    if (input[0]) {
      r = Log(log, "adif-import " + Quote((dir / input).string()));
      EXPECT_EQ(r.out.substr(0, 24), "1500 contacts imported, ") << r.err;
    }
    const std::string number = testsupport::ReadFile(log / "tavo.ind"),
                      call = testsupport::ReadFile(log / "tavc.ind");
    fs::path again = NewLog(std::string("again-") + (input[0] ? "more" : "first"));
    for (const char* f : {"TAVO.DBF", "TAVO.DBT"})
      fs::copy_file(log / f, again / f, fs::copy_options::overwrite_existing);
    r = Log(again, "reindex");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(testsupport::ReadFile(again / "tavo.ind") == number) << "tavo.ind";
    EXPECT_TRUE(testsupport::ReadFile(again / "tavc.ind") == call) << "tavc.ind";
  }
  ExpectSound(log);

  for (const Cut& c : Cuts) {
    fs::path cut = NewLog(std::string("cut-") + (c.xfsz[0] ? "full" : "killed"));
    // 100 KiB holds about 1300 records of 76 bytes: the cut comes in bulk.
    CutImport(cut, 100, c, file, expected, n, r);
    Result check = Log(cut, "check");
    if (c.xfsz[0]) {
      EXPECT_EQ(check.status, 0) << c.what << ": " << check.out << check.err;
    } else {
      // Both indexes still carry the mark: check says so.
      EXPECT_NE(check.status, 0) << c.what;
      EXPECT_NE(check.out.find("tavc.ind"), std::string::npos) << check.out;
    }
    r = Log(cut, "adif-import " + Quote(file.string()));
    EXPECT_EQ(r.status, 0) << c.what << ": " << r.err;
    EXPECT_EQ(Dbf(cut), "count 1500\n" + expected) << c.what;
    ExpectSound(cut);
  }
}

// In bulk the memos of a batch are written before its records: cut off
// while the memo file grows, the log holds every record before the cut with
// its notes, no record names a memo that is not there, and the next import
// puts the rest in.
TEST_F(AdifTool, ABulkImportWithNotesCutOffKeepsEveryRecordWithItsMemo) {
  std::string adi, expected;
  const int n = 1500;
  for (int i = 0; i < n; ++i) {
    char hhmm[5], call[8];
    std::snprintf(hhmm, sizeof hhmm, "%02d%02d", i / 60 % 24, i % 60);
    std::snprintf(call, sizeof call, "K%05d", i);
    std::string number = std::to_string(i + 1), note = "note " + std::to_string(i);
    adi += std::string("<CALL:6>") + call + "<QSO_DATE:8>20240101<TIME_ON:4>" + hhmm +
           "<TEN_TEN:" + std::to_string(number.size()) + ">" + number +
           "<NOTES:" + std::to_string(note.size()) + ">" + note + "<EOR>\n";
    expected += std::string("20240101|") + hhmm[0] + hhmm[1] + ":" + hhmm[2] + hhmm[3] + "|" +
                call + "|||" + number + "|" + note + "\\r\\n|F||\n";
  }
  fs::path file = dir / "notes.adi";
  testsupport::WriteFile(file, adi);
  for (const Cut& c : Cuts) {
    fs::path cut = NewLog(std::string("notes-") + (c.xfsz[0] ? "full" : "killed"));
    // A memo takes a block of 512 bytes: 640 KiB hold about 1280 of them.
    Result r;
    const int count = CutImport(cut, 640, c, file, expected, n, r);
    if (c.xfsz[0]) {
      // Told truly: the contacts counted are the ones in the log.
      EXPECT_EQ(r.out.substr(0, r.out.find(' ')), std::to_string(count)) << r.out;
      ExpectSound(cut);
    }
    r = Log(cut, "adif-import " + Quote(file.string()));
    EXPECT_EQ(r.status, 0) << c.what << ": " << r.err;
    EXPECT_EQ(r.out.substr(0, r.out.find(' ')), std::to_string(n - count)) << r.out;
    EXPECT_EQ(Dbf(cut), "count 1500\n" + expected) << c.what;
    ExpectSound(cut);
  }
}

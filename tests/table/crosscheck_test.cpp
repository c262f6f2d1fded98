// Cross-checks with independent readers and writers (python3-dbf, dbfread):
// what the engine writes they read exactly, and what they write the engine
// reads exactly.
#include "table_fixture.h"

#include <cstdlib>
#include <sstream>

using namespace tabletest;

namespace {

const std::string Script = std::string(TAVO_SOURCE_DIR) + "/tests/table/dbf_crosscheck.py";

// The command runs through the shell, so callers put quotes round the paths inside args. Python's
// stderr goes to errFile, which the tests print when this returns false, that is for any status
// but 0.
bool RunPython(const std::string& args, const std::string& errFile) {
  std::string cmd = "/usr/bin/python3 '" + Script + "' " + args + " 2>'" + errFile + "'";
  return std::system(cmd.c_str()) == 0;
}

#pragma pack(push, 1)
// Use takes this struct as the record buffer, with its size, so the members follow the CreateDbf
// field list in order behind the deletion flag, and the packing keeps padding from shifting them.
struct MixRecord {
  table::DeletionFlag deleted;
  table::Char<10> name;
  table::Date<8> when;
  table::Logical ok;
  table::Real amt;     // N 7.2
  table::Integer cnt;  // N 4
  table::Char<15> qth; // code page 437 text
};
// The first five fields are those of MixRecord; the memo field then stands where the code page
// text was. It fits the table the script writes when its memo argument is 1.
struct MixMemoRecord {
  table::DeletionFlag deleted;
  table::Char<10> name;
  table::Date<8> when;
  table::Logical ok;
  table::Real amt;
  table::Integer cnt;
  table::MemoField note;
};
#pragma pack(pop)

// The date is held as YYYYMMDD, or as nothing when blank: the record with i = 1 is entered as
// 01/11/91 and expected as 19910111.
struct Row {
  bool deleted;
  std::string name, when, ok, amt, cnt, qth; // as stored, trailing blanks cut
};

// Knows just these three letters beyond ASCII; another one in the test data would come out as '?'
// until it gets a branch. The loop variable is unsigned because a signed char would make 0x81
// negative and pass it off as ASCII.
std::string Cp437ToUtf8(const std::string& s) {
  std::string out;
  for (unsigned char c : s) {
    if (c < 0x80) {
      out += char(c);
    } else if (c == 0x81) {
      out += "\xc3\xbc"; // ü
    } else if (c == 0x9A) {
      out += "\xc3\x9c"; // Ü
    } else if (c == 0x84) {
      out += "\xc3\xa4"; // ä
    } else {
      out += '?';
    }
  }
  return out;
}

} // namespace

TEST_F(TableTest, IndependentReadersSeeWhatTheEngineWrote) {
  std::string path = Path("MIX.DBF");
  ASSERT_EQ(table::CreateDbf(path,
                             {{"NAME", 'C', 10},
                              {"WHEN", 'D', 8},
                              {"OK", 'L', 1},
                              {"AMT", 'N', 7, 2},
                              {"CNT", 'N', 4},
                              {"QTH", 'C', 15}},
                             false),
            0);
  MixRecord rec;
  table::Use(path, &rec, sizeof rec);
  ASSERT_EQ(errors::ErrorCode, 0) << errors::ErrorMessage;
  std::vector<Row> model;
  for (int i = 0; i < 8; ++i) {
    table::ClearRecord();
    rec.name.set("N" + std::to_string(i));
    rec.when.set(i % 3 == 0 ? "  /  /  "
                            : "0" + std::to_string(i) + "/1" + std::to_string(i) + "/9" +
                                  std::to_string(i));
    rec.ok.set(i % 2 == 0);
    // Multiples of 1.25 are exact in binary, so the engine's two decimals and those of snprintf
    // below cannot differ through rounding.
    table::SetRealValue(rec.amt, i * 1.25 - 3);
    rec.cnt.set(i * 111 - 300);
    rec.qth.set(i == 5 ? "M\x81NCHEN \x84" : "QTH " + std::to_string(i));
    table::Append();
    ASSERT_EQ(errors::ErrorCode, 0);
    char amt[16];
    std::snprintf(amt, sizeof amt, "%.2f", i * 1.25 - 3);
    model.push_back(
        {false, "N" + std::to_string(i),
         i % 3 == 0 ? ""
                    : "199" + std::to_string(i) + "0" + std::to_string(i) + "1" + std::to_string(i),
         i % 2 == 0 ? "T" : "F", amt, std::to_string(i * 111 - 300),
         i == 5 ? "M\x81NCHEN \x84" : "QTH " + std::to_string(i)});
  }
  // Replace two, delete three, recall one, pack.
  table::Go(2);
  rec.name.set("CHANGED");
  table::SetRealValue(rec.amt, 9999.99);
  table::Replace();
  model[1].name = "CHANGED", model[1].amt = "9999.99";
  table::Go(7);
  rec.cnt.set(99999); // does not fit in 4: asterisks
  rec.ok.set(true);
  table::Replace();
  model[6].cnt = "****", model[6].ok = "T";
  // Records 1, 4 and 6 are marked and 4 is recalled, so the pack drops two of the eight records;
  // old numbers 2, 3, 4, 5, 7 and 8 stay.
  for (int r : {1, 4, 6}) {
    table::Go(r);
    table::DeleteRec();
    model[r - 1].deleted = true;
  }
  table::Go(4);
  table::RecallRec();
  model[3].deleted = false;
  table::Pack();
  ASSERT_EQ(errors::ErrorCode, 0);
  std::vector<Row> kept;
  for (auto& r : model)
    if (!r.deleted) kept.push_back(r);
  // Mark one more deleted after the pack so a flag is seen by the readers.
  table::Go(2);
  // The pack has moved the numbers: record 2 is now the old record 3, named N2, which is kept[1]
  // in the model.
  table::DeleteRec();
  kept[1].deleted = true;
  table::CloseDatabases();

  std::string out = Path("out.txt"), err = Path("err.txt");
  ASSERT_TRUE(RunPython("read '" + path + "' '" + out + "'", err)) << ReadFile(err);
  std::ostringstream want;
  // python3-dbf lists every record in file order; dbfread the kept ones,
  // then the deleted ones, each by its own reading of the flags.
  auto block = [&](bool dbfread) {
    want << "count " << kept.size() << "\n";
    for (int pass = 0; pass < (dbfread ? 2 : 1); ++pass)
      for (auto& r : kept) {
        // Pass 0 lets the kept records through and pass 1 the deleted ones, so N2 comes last in
        // the dbfread block.
        if (dbfread && r.deleted != (pass == 1)) continue;
        std::string cnt = r.cnt;
        if (!dbfread && cnt == "****") cnt = ""; // python3-dbf reads no number there
        want << (r.deleted ? "*" : " ") << r.name << "|" << r.when << "|" << r.ok << "|" << r.amt
             << "|" << cnt << "|" << Cp437ToUtf8(r.qth) << "\n";
      }
  };
  block(false);
  want << "dbfread\n";
  block(true);
  EXPECT_EQ(ReadFile(out), want.str());
}

TEST_F(TableTest, TablesOfAnIndependentWriterReadExactly) {
  for (bool memo : {false, true}) {
    SCOPED_TRACE(memo);
    std::string path = Path(memo ? "withmemo.dbf" : "plain.dbf");
    std::string err = Path("err.txt");
    ASSERT_TRUE(RunPython("write '" + path + "' " + (memo ? "1" : "0"), err)) << ReadFile(err);
    int opened = 0;
    // The hook refers to the local counter, so table::Memo is reset at the end of each pass,
    // before the counter goes out of scope.
    table::Memo.OpenMemoFile = [&](const std::string&) { ++opened; };
    MixMemoRecord mrec;
    MixRecord unused;
    (void)unused;
    // The plain table has no memo field: use the engine's own buffer there.
    if (memo)
      table::Use(path, &mrec, sizeof mrec);
    else
      table::Use(path, nullptr, 0);
    ASSERT_EQ(errors::ErrorCode, 0) << errors::ErrorMessage;
    EXPECT_EQ(opened, memo ? 1 : 0);
    ASSERT_EQ(table::RecCount(), 3);
    EXPECT_EQ(table::FieldCount(), memo ? 6 : 5);
    EXPECT_EQ(table::Field(2), "WHEN");
    EXPECT_EQ(table::FieldType(4), 'N');
    EXPECT_EQ(table::FieldDec(4), 2);
    // Texts are compared at full field width, blanks included: 12.50 must come back as seven
    // characters, right-aligned.
    std::vector<std::vector<std::string>> want = {
        {"SMITH     ", "07/05/91", "Y", "  12.50", "  42"},
        {"M\x9aLLER    ", "12/20/26", "N", "  -3.25", "  -7"},
        {"GONE      ", "  /  /  ", "N", "   0.00", "   0"}};
    for (int r = 1; r <= 3; ++r) {
      table::Go(r);
      for (int f = 1; f <= 5; ++f) EXPECT_EQ(table::FieldText(uint8_t(f)), want[r - 1][f - 1]);
      EXPECT_EQ(table::Deleted(), r == 3);
    }
    if (memo) {
      table::Go(1);
      EXPECT_GT(mrec.note.get(), 0); // a block number in the memo file
      EXPECT_EQ(table::FieldText(6), "MEMO");
    }
    table::CloseDatabases();
    table::Memo = {};
  }
}

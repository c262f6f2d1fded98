// A process killed with SIGKILL in the middle of a run of appends leaves a
// table that opens again with every record whose Append had returned, for
// this engine and for readers that trust the header's record count.
#include "table_fixture.h"

#include <cstdlib>
#include <sstream>

using namespace tabletest;

TEST_F(TableTest, KilledDuringAppendsKeepsEveryReturnedRecord) {
  std::string d = dir.string();
  // The progress file exists before the child starts, so the wait loop
  // never reads a missing file.
  std::string progress = "'" + d + "/progress'";
  std::string script = ": > " + progress + "; '" + std::string(TABLE_APPEND_CHILD) + "' '" + d +
                       "' 100000000 >> " + progress +
                       " & pid=$!\n"
                       "while [ \"$(wc -l < " +
                       progress +
                       ")\" -lt 3000 ] && kill -0 $pid 2>/dev/null; do sleep 0.01; done\n"
                       "kill -9 $pid; wait $pid; exit 0";
  std::string file = d + "/run.sh";
  WriteFile(file, script + "\n");
  ASSERT_EQ(std::system(("sh '" + file + "'").c_str()), 0);

  // The last complete line is the last Append that returned.
  std::string lines = ReadFile(dir / "progress");
  lines = lines.substr(0, lines.rfind('\n'));
  long returned = std::atol(lines.substr(lines.rfind('\n') + 1).c_str());
  ASSERT_GE(returned, 3000) << ReadFile(dir / "progress").size() << " bytes of progress";

  // Readers that trust the header count and the end-of-file byte see every
  // returned append too.
  std::string bytes = ReadFile(dir / "TAVO.DBF");
  uint32_t headerCount = uint32_t(uint8_t(bytes[4])) | uint32_t(uint8_t(bytes[5])) << 8 |
                         uint32_t(uint8_t(bytes[6])) << 16 | uint32_t(uint8_t(bytes[7])) << 24;
  EXPECT_GE(long(headerCount), returned);
  std::string reader = std::string(TAVO_SOURCE_DIR) + "/tests/table/dbf_crosscheck.py";
  std::string seen = d + "/seen.txt";
  ASSERT_EQ(std::system(("/usr/bin/python3 '" + reader + "' read '" + d + "/TAVO.DBF' '" + seen +
                         "' 2>'" + d + "/py.err'")
                            .c_str()),
            0)
      << ReadFile(dir / "py.err");
  std::istringstream in(ReadFile(seen));
  std::string line;
  int readers = 0;
  while (std::getline(in, line))
    if (line.rfind("count ", 0) == 0) {
      ++readers;
      EXPECT_GE(std::atol(line.c_str() + 6), returned) << "reader " << readers;
    }
  EXPECT_EQ(readers, 2);

  table::Use(Path("TAVO.DBF"), nullptr, 0);
  ASSERT_EQ(errors::ErrorCode, 0) << errors::ErrorMessage;
  int32_t count = table::RecCount();
  EXPECT_GE(count, returned);
  EXPECT_LE(count, returned + 1); // at most the append in flight
  std::string text;
  for (int32_t r = 1; r <= count; ++r) {
    table::Peek(r, 1, text);
    ASSERT_EQ(errors::TrimRight(text), "K" + std::to_string(r)) << r;
    table::Peek(r, 3, text);
    ASSERT_EQ(text, std::string(40, char('A' + r % 26))) << r;
  }
  // The table is usable: one more append and a close put header and
  // end-of-file byte right.
  table::Append();
  EXPECT_EQ(table::RecCount(), count + 1);
  table::CloseDatabases();
  bytes = ReadFile(dir / "TAVO.DBF");
  EXPECT_EQ(bytes.back(), 26);
}

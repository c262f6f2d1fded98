// A process killed with SIGKILL in the middle of a run of appends leaves a
// table that opens again with every record whose Append had returned.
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
  std::string bytes = ReadFile(dir / "TAVO.DBF");
  EXPECT_EQ(bytes.back(), 26);
}

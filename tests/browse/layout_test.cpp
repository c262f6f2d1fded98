// The screen layout: rows by options, headings, columns, separators, the
// status row and the cursor cell.
#include "browse_fixture.h"

namespace browsetest {
namespace {

const std::string kV = "\xB3"; // column separator
const char kH = char(196);

TEST_F(BrowseTest, StartUpLayoutOnTwentyFiveRows) {
  MakeThree(30);
  table::Go(5);
  Run(" ");
  EXPECT_EQ(screen::TrimRight(Row(0)),
            "^U=Delete  Enter/ESC=Quit  F2=Edit  F3=Append  F4=Pack  F5=GoTo");
  for (int c = 0; c < 80; ++c) ASSERT_EQ(Attr(0, c), 0x70) << c;
  EXPECT_EQ(Row(1), "CALL" + std::string(5, kH) + "NAME" + std::string(7, kH) + "AGE" +
                        std::string(57, kH));
  EXPECT_EQ(Attr(1, 40), 0x70);
  // records 5 to 25 on rows 2 to 22, the current one first
  for (int r = 2; r <= 22; ++r) {
    char call[16];
    std::snprintf(call, sizeof call, "C%03d", r + 3);
    EXPECT_EQ(Text(r, 0, 9), std::string(call) + "    " + kV) << r;
    EXPECT_EQ(RowRecord(r - 2), r + 3);
  }
  EXPECT_EQ(Text(2, 9, 10), "Name5     ");
  EXPECT_EQ(Text(2, 19, 4), kV + "  5");
  // separators dark grey on the cell's black background; data in 0x07
  EXPECT_EQ(Attr(5, 8), 0x08);
  EXPECT_EQ(Attr(5, 19), 0x08);
  EXPECT_EQ(Attr(5, 0), 0x07);
  // the cursor cell: column 1 of record 5 in the enhanced colours
  EXPECT_EQ(Attr(2, 0), 0x70);
  EXPECT_EQ(Attr(2, 7), 0x70);
  EXPECT_EQ(Attr(2, 9), 0x07);
  // status row
  EXPECT_EQ(Text(23, 0, 9), "BROWSE \xBA<");
  EXPECT_EQ(Text(23, 10, 3), ":>\xBA");
  EXPECT_EQ(Text(23, 13, 12), "THREE       ");
  EXPECT_EQ(Text(23, 55, 5), "\xBARec:");
  EXPECT_EQ(Text(23, 60, 17), "5/30" + std::string(11, ' ') + "\xBA ");
  EXPECT_EQ(Attr(23, 70), 0x70);
  EXPECT_EQ(screen::TrimRight(Row(24)), "");
  EXPECT_EQ(RowRecord(21), 0);
}

TEST_F(BrowseTest, RowsFollowTheOptionsAndTheScreenHeight) {
  struct Case {
    const char* options;
    int rows, heading, firstData, lastData, status; // status -1: none
  } cases[] = {
      {" ", 25, 1, 2, 22, 23},        {"NOMENU", 25, 0, 1, 22, 23},
      {"NOSTATUS", 25, 1, 2, 23, -1}, {"NOPROMPT", 25, 1, 2, 23, 24},
      {"PLAIN", 25, 0, 1, 24, -1},    {"NOSTATUS NOPROMPT", 25, 1, 2, 24, -1},
      {" ", 40, 1, 2, 37, 38},        {"PLAIN", 40, 0, 1, 39, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.options) + " on " + std::to_string(c.rows));
    Start(c.rows);
    MakeThree(60);
    Run(c.options);
    EXPECT_EQ(browse::Geometry.dataRows, c.lastData - c.firstData + 1);
    EXPECT_EQ(Text(c.heading, 0, 4), "CALL");
    EXPECT_EQ(Text(c.firstData, 0, 4), "C001");
    EXPECT_EQ(Text(c.lastData, 0, 4), Call(c.lastData - c.firstData + 1));
    EXPECT_EQ(RowRecord(c.lastData - c.firstData), c.lastData - c.firstData + 1);
    EXPECT_EQ(RowRecord(c.lastData - c.firstData + 1), 0);
    if (c.heading == 1) {
      EXPECT_EQ(Text(0, 0, 9), "^U=Delete");
    }
    if (c.status >= 0) {
      EXPECT_EQ(Text(c.status, 0, 6), "BROWSE");
      EXPECT_EQ(Text(c.status, 60, 5), "1/60 ");
    }
    for (int r = 0; r < c.rows; ++r) {
      if (r != c.status) {
        EXPECT_NE(Text(r, 0, 6), "BROWSE") << r;
      }
    }
    table::CloseDatabases();
  }
}

TEST_F(BrowseTest, FieldsListOrdersColumnsMarksReadOnlyAndKeepsHeadingCase) {
  MakeTable("OPS.DBF", {{"CALL", 'C', 6}, {"NAME", 'C', 10}}, {{"Q0AA", "Ann"}, {"Q0BB", "Bob"}});
  Run("fields [call, -name \"Operator name\", call]", "{Right}{F2}{Pause}x");
  EXPECT_EQ(browse::Grid.columnCount, 2);
  EXPECT_EQ(browse::Grid.columns[1].field, 1);
  EXPECT_EQ(browse::Grid.columns[2].field, 2);
  EXPECT_EQ(browse::Grid.columns[2].editable, 0);
  EXPECT_EQ(browse::Grid.columns[2].width, 13);
  EXPECT_EQ(Text(1, 0, 21), "CALL" + std::string(3, kH) + "Operator name" + kH);
  // read-only: the key after the refusal is taken by its pause, nothing changes
  EXPECT_EQ(Raw(1, 2), "Ann       ");
}

TEST_F(BrowseTest, FieldsWithoutBracketTakeTheFieldNamesThatFollow) {
  MakeTable("OPS.DBF", {{"CALL", 'C', 6}, {"NAME", 'C', 10}, {"QTH", 'C', 8}},
            {{"Q0AA", "Ann", "Here"}});
  Run("FIELDS qth -call NOMENU");
  EXPECT_EQ(browse::Grid.columnCount, 2);
  EXPECT_EQ(browse::Grid.columns[1].field, 3);
  EXPECT_EQ(browse::Grid.columns[2].field, 1);
  EXPECT_EQ(browse::Grid.columns[2].editable, 0);
  EXPECT_EQ(Text(0, 0, 3), "QTH"); // NOMENU was read as an option
}

TEST_F(BrowseTest, WideFieldsAndLockedColumnsNarrowTheScrolledOnes) {
  MakeTable("WIDE.DBF", {{"F40", 'C', 40}, {"WIDE", 'C', 100}, {"X", 'C', 5}},
            {{std::string(40, 'a'), std::string(100, 'b'), "xxxxx"}});
  Run(" ");
  EXPECT_EQ(browse::Grid.columns[2].width, 80);
  EXPECT_EQ(browse::Grid.LastShown, 1); // column 2 does not fit beside column 1
  // no separator after the last column shown
  EXPECT_EQ(Text(2, 0, 41), std::string(40, 'a') + " ");

  Run("LOCK 1", "{Right}");
  EXPECT_EQ(browse::Grid.columns[2].width, 39);
  EXPECT_EQ(Text(2, 0, 80), std::string(40, 'a') + kV + std::string(39, 'b'));
  EXPECT_EQ(Attr(2, 41), 0x70); // cursor on the narrowed column
  EXPECT_EQ(browse::Grid.CurrentColumn, 2);
}

TEST_F(BrowseTest, LockOutOfRangeLocksNothing) {
  MakeTable("LOG.DBF",
            {{"DATE", 'D', 8},
             {"TIME", 'C', 5},
             {"CALL", 'C', 11},
             {"FREQ", 'C', 6},
             {"MODE", 'C', 3},
             {"NUMBER", 'C', 6},
             {"INFO", 'M', 10},
             {"SUBD", 'L', 1},
             {"NAME", 'C', 10},
             {"QTH", 'C', 15}},
            {{"20261201", "1200", "Q0AA", "28.400", "SSB", "12345", "", "F", "Ann", "Here"}}, true);
  Run("LOCK 99");
  EXPECT_EQ(browse::Grid.LockCount, 0);
  // a lock of every column shown locks none as well
  Run("FIELDS [CALL NAME] LOCK 2");
  EXPECT_EQ(browse::Grid.LockCount, 0);
  Run("FIELDS [CALL NAME QTH] LOCK 2");
  EXPECT_EQ(browse::Grid.LockCount, 2);
}

TEST_F(BrowseTest, LockAndFirstFieldScrollLeftAndRight) {
  std::vector<table::NewField> fields;
  Values rec;
  for (int i = 1; i <= 10; ++i) {
    fields.push_back({"F" + std::to_string(i), 'C', 12});
    rec.push_back("v" + std::to_string(i));
  }
  MakeTable("TEN.DBF", fields, {rec, rec});
  // 13 columns a field: six fit; F1 locked, scrolled start at F4
  Run("LOCK 1 FIRSTFIELD=F4");
  EXPECT_EQ(browse::Grid.FirstScrolled, 4);
  EXPECT_EQ(browse::Grid.CurrentColumn, 4);
  EXPECT_EQ(Text(1, 0, 2), "F1");
  EXPECT_EQ(Text(1, 13, 2), "F4");
  EXPECT_EQ(Text(2, 13, 2), "v4");
  EXPECT_EQ(browse::Grid.LastShown, 8);

  Run("LOCK 1 FIRSTFIELD=F4", "{Right}{Right}{Right}{Right}{Right}");
  EXPECT_EQ(browse::Grid.CurrentColumn, 9);
  EXPECT_EQ(browse::Grid.FirstScrolled, 5);
  EXPECT_EQ(Text(1, 13, 2), "F5");
  EXPECT_EQ(Text(2, 0, 2), "v1");

  // left walks into the scrolled columns, then into the locked one
  Run("LOCK 1 FIRSTFIELD=F4", "{Left}{Left}{Left}{Left}");
  EXPECT_EQ(browse::Grid.FirstScrolled, 2);
  EXPECT_EQ(browse::Grid.CurrentColumn, 1);
  EXPECT_EQ(Text(1, 13, 2), "F2");

  // page right and page left
  Run("LOCK 1", "{CtrlRight}");
  EXPECT_EQ(browse::Grid.FirstScrolled, 7);
  EXPECT_EQ(browse::Grid.CurrentColumn, 7);
  EXPECT_EQ(Text(2, 13, 2), "v7");
  EXPECT_EQ(browse::Grid.LastShown, 10);
  Run("LOCK 1", "{CtrlRight}{CtrlRight}{CtrlLeft}");
  EXPECT_EQ(browse::Grid.LastShown, 6);
  EXPECT_EQ(browse::Grid.FirstScrolled, 2);
  EXPECT_EQ(Text(2, 13, 2), "v2");
  EXPECT_EQ(Text(2, 0, 2), "v1");
}

TEST_F(BrowseTest, DeletedRecordsCursorCellAndDelInStatus) {
  MakeThree(5);
  table::Go(2);
  table::DeleteRec();
  table::Go(1);
  browse::SetBrowseColors(14, 1, 11, 0, 15, 3);
  Run(" ", "{Down}");
  EXPECT_EQ(Attr(3, 0), 0x0B); // cursor cell: 11 on 0
  EXPECT_EQ(Attr(3, 9), 0x1E); // other cells: 14 on 1
  EXPECT_EQ(Attr(3, 8), 0x08); // the separator keeps the background it was drawn on
  EXPECT_EQ(Attr(2, 9), 0x07); // record 1 is not deleted
  EXPECT_EQ(Text(23, 76, 3), "Del");
  EXPECT_EQ(Attr(23, 0), 0x3F);
  EXPECT_EQ(Attr(0, 0), 0x3F);
  Run(" ", "{Up}");
  EXPECT_EQ(Text(23, 76, 3), "   ");
  EXPECT_EQ(Attr(3, 0), 0x1E); // the cursor left: its deleted colours are back
}

TEST_F(BrowseTest, FreezeShowsTheCursorOnlyInItsColumn) {
  MakeThree(3);
  Run("FREEZE NAME");
  EXPECT_EQ(Attr(2, 0), 0x07);
  Run("FREEZE NAME", "{Right}");
  EXPECT_EQ(Attr(2, 9), 0x70);
  // a typed character on another column starts no edit and is discarded
  Run("FREEZE NAME", "{Right}{Right}7");
  EXPECT_EQ(Raw(1, 3), "  1");
}

TEST_F(BrowseTest, StatusShowsRecordOfCountAndTheKey) {
  MakeThree(230, true);
  IndexOnFirst();
  table::Go(17);
  Run(" ");
  EXPECT_EQ(Text(23, 60, 13), "17/230       ");
  EXPECT_EQ(Text(23, 73, 3), "  \xBA");
  EXPECT_EQ(Text(23, 42, 3), "  8");
  EXPECT_EQ(Text(23, 46, 9), "C214     ");
  EXPECT_EQ(Text(23, 26, 12), "first.ind   "); // the index file's own name
  EXPECT_EQ(screen::TrimRight(Row(0)),
            "^U=Delete  Enter/ESC=Quit  F2=Edit  F3=Append  F4=Pack  F5=GoTo  F6=Find");
}

TEST_F(BrowseTest, NothingIsDrawnWithoutRecords) {
  browse::Browse(" "); // no table
  MakeThree(0);
  platform::ConsoleWrite("keep");
  browse::Browse(" ");
  EXPECT_EQ(Text(0, 0, 4), "keep");
  MakeThree(2);
  table::Go(3); // past the end
  browse::Browse(" ");
  EXPECT_EQ(Text(0, 0, 4), "keep");
}

// Runs a browse with `keys` and no Esc: it ends where the script runs out,
// so that the screen shows what the operator sees at that point.
void RunUntilIdle(const std::string& keys) {
  Script(keys + "{Pause}");
  EXPECT_THROW(browse::Browse(" "), platform::ScriptExhausted);
  EXPECT_EQ(errors::ErrorCode, 0) << errors::ErrorMessage;
}

std::string Downs(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "{Down}";
  return s;
}

TEST_F(BrowseTest, TheGridIsLaidOutAgainOnEveryResize) {
  // 40 rows: data on rows 2 to 37; record 30 on row 31, then the terminal
  // shrinks to 25 rows: record 30 is kept on the screen, on the last data
  // row, with the status and message rows below it again
  Start(40);
  MakeThree(60);
  Script(Downs(29) + "{Pause}");
  platform::ScriptResize(80, 25);
  Script("{Pause}");
  RunUntilIdle("");
  ASSERT_EQ(platform::VideoRows(), 25);
  EXPECT_EQ(Text(22, 0, 4), Call(30));
  EXPECT_EQ(Text(2, 0, 4), Call(10));
  EXPECT_EQ(RowRecord(0), 10);
  EXPECT_EQ(RowRecord(20), 30);
  EXPECT_EQ(Attr(22, 0), 0x70) << "the cursor cell";
  EXPECT_EQ(Text(22, 8, 1), kV);
  EXPECT_EQ(Text(23, 0, 7), "BROWSE ");
  EXPECT_EQ(Text(23, 60, 5), "30/60");
  EXPECT_EQ(screen::TrimRight(Row(24)), "");
  EXPECT_EQ(Text(0, 0, 9), "^U=Delete");
  EXPECT_EQ(Text(1, 0, 4), "CALL");

  // then Down scrolls by one line and F5 asks on the message row, over no data
  Start(40);
  MakeThree(60);
  Script(Downs(29) + "{Pause}");
  platform::ScriptResize(80, 25);
  RunUntilIdle("{Pause}{Down}{F5}");
  EXPECT_EQ(Text(22, 0, 4), Call(31));
  EXPECT_EQ(Text(2, 0, 4), Call(11));
  EXPECT_EQ(Text(23, 60, 5), "31/60");
  EXPECT_EQ(Text(24, 0, 12), "Go to record");
  for (int r = 2; r <= 22; ++r) EXPECT_EQ(Text(r, 0, 4), Call(r + 9)) << r;

  // grown: the current record stays on its row and the page fills the rows
  Start(25);
  MakeThree(60);
  Script(Downs(5) + "{Pause}");
  platform::ScriptResize(80, 40);
  RunUntilIdle("{Pause}");
  ASSERT_EQ(platform::VideoRows(), 40);
  EXPECT_EQ(Text(7, 0, 4), Call(6));
  EXPECT_EQ(Attr(7, 0), 0x70);
  EXPECT_EQ(Text(2, 0, 4), Call(1));
  EXPECT_EQ(Text(37, 0, 4), Call(36));
  EXPECT_EQ(Text(38, 0, 7), "BROWSE ");
  EXPECT_EQ(Text(38, 60, 4), "6/60");
  EXPECT_EQ(screen::TrimRight(Row(39)), "");
  EXPECT_EQ(screen::TrimRight(Row(23)).substr(0, 4), Call(22)) << "no status left mid-grid";

  // the option words keep their rows: PLAIN has data from row 1 to the end
  Start(25);
  MakeThree(60);
  Script("{Down}{Pause}");
  platform::ScriptResize(80, 30);
  Script("{Pause}");
  EXPECT_THROW(browse::Browse("PLAIN"), platform::ScriptExhausted);
  EXPECT_EQ(Text(0, 0, 4), "CALL");
  EXPECT_EQ(Text(1, 0, 4), Call(1));
  EXPECT_EQ(Text(29, 0, 4), Call(29));
}

} // namespace
} // namespace browsetest

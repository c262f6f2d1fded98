// The commands: edits of every field type, the key that moves a record,
// append, delete and recall, pack, go to, find, search, change options, and
// the refusals.
#include "browse_fixture.h"
#include "table/slots.h"

namespace browsetest {
namespace {

class CommandsTest : public BrowseTest {
protected:
  // Runs until the browse waits for a key that never comes (a pause or a
  // prompt), so that the screen can be read at that moment.
  void RunUntilWaiting(const std::string& options, const std::string& keys) {
    Script(keys);
    platform::SetIdleLimitMs(1000);
    EXPECT_THROW(browse::Browse(options), platform::ScriptExhausted);
    platform::SetIdleLimitMs(10'000);
    screen::RowColMode = 0;
  }

  void MakeTypes() {
    MakeTable("TYPES.DBF",
              {{"NAME", 'C', 8},
               {"WHEN", 'D', 8},
               {"OK", 'L', 1},
               {"COUNT", 'N', 5},
               {"PRICE", 'N', 8, 2},
               {"INFO", 'M', 10}},
              {{"Ann", "20261201", "F", "12", "3.5", ""}, {"Bob", "20261202", "T", "-7", "0", ""}},
              true);
  }
};

TEST_F(CommandsTest, EditsOfEveryType) {
  MakeTypes();
  struct Case {
    const char* keys;
    uint8_t field;
    const char* raw;
  } cases[] = {
      {"{F2}ie{Enter}", 1, "Annie   "}, // F2: typing goes after the text
      {"Jo{Enter}", 1, "Jonie   "},     // a typed letter starts at the first position
      {"{Right}031526", 2, "20260315"}, // a full field ends the read
      {"{Right}{Right}T", 3, "T"},
      {"{Right}{Right}{Right}{F2}{BS}{BS}345", 4, "  345"},
      {"{Right}{Right}{Right}{Right}{F2}{BS}{BS}{BS}{BS}12.25", 5, "   12.25"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    table::GoTop();
    Run(" ", c.keys);
    EXPECT_EQ(Raw(1, c.field), c.raw);
    EXPECT_EQ(Raw(2, c.field), table::FieldType(c.field) == 'C' ? "Bob     " : Raw(2, c.field));
    EXPECT_EQ(table::RecNo(), 1);
  }
  // Enter stays on the cell
  EXPECT_EQ(browse::Grid.CurrentColumn, 5);
  EXPECT_EQ(Text(2, 27, 8), "   12.25");
}

TEST_F(CommandsTest, MemoCellGoesThroughTheMemoEditor) {
  MakeTypes();
  int calls = 0;
  forms::MemoEditor = [&](int32_t& block, const std::string&) {
    ++calls;
    block = 9;
  };
  const std::string toMemo = "{Right}{Right}{Right}{Right}{Right}";
  Run(" ", toMemo + "x"); // a typed character on a memo column starts nothing
  EXPECT_EQ(calls, 0);
  Run(" ", toMemo + "{F2}");
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(Raw(1, 6), "         9");
  EXPECT_EQ(Text(2, 36, 4), "MEMO");
  // without a memo editor nothing is stored
  forms::MemoEditor = nullptr;
  table::Go(2);
  Run(" ", toMemo + "{F2}");
  EXPECT_EQ(Raw(2, 6), "          ");
}

TEST_F(CommandsTest, TheTailOfAFieldWiderThanItsColumnIsKept) {
  MakeTable("WIDE.DBF", {{"F40", 'C', 40}, {"WIDE", 'C', 60}},
            {{"front", std::string(39, 'a') + "TAIL" + std::string(17, 'z')}});
  Run("LOCK 1", "{Right}X{Enter}");
  EXPECT_EQ(browse::Grid.columns[2].width, 39);
  EXPECT_EQ(Raw(1, 2), "X" + std::string(38, 'a') + "TAIL" + std::string(17, 'z'));
}

TEST_F(CommandsTest, AnEditThatMovesTheKeyFollowsTheRecordOrStays) {
  MakeThree(30);
  IndexOnFirst();
  table::Go(10);
  // record 10 on row 4 of a page from record 6; its key becomes C025
  Run(" ", "{PgUp}{PgDn}");
  const std::string keys = "{Home}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}"
                           "{F2}{BS}{BS}25{Enter}";
  table::GoTop();
  Run(" ", keys);
  EXPECT_EQ(Raw(10, 1), "C025    ");
  EXPECT_EQ(table::RecNo(), 10);
  // the edited record keeps its row (9) with its new neighbours around it
  EXPECT_EQ(browse::RowOffset(), 9);
  EXPECT_EQ(RowRecord(9), 10);
  EXPECT_EQ(RowRecord(8), 25);
  EXPECT_EQ(RowRecord(10), 26);
  EXPECT_EQ(Text(11, 0, 4), "C025");
  EXPECT_EQ(Attr(11, 0), 0x70);

  // NOFOLLOW: the grid stays on the anchor, the first data row's record
  table::GoTop();
  Run("NOFOLLOW", "{Down}{Down}{F2}{BS}{BS}99{Enter}");
  EXPECT_EQ(Raw(3, 1), "C099    ");
  EXPECT_EQ(table::RecNo(), 1);
  EXPECT_EQ(RowRecord(0), 1);
  EXPECT_EQ(RowRecord(2), 4);
  EXPECT_EQ(Attr(2, 0), 0x70);
}

TEST_F(CommandsTest, AppendMovesRightAfterEnterUntilTheRecordChanges) {
  MakeThree(30);
  table::Go(3);
  Run(" ", "{F3}YQ123{Enter}Zed{Enter}");
  EXPECT_EQ(table::RecCount(), 31);
  EXPECT_EQ(Raw(31, 1), "Q123    ");
  EXPECT_EQ(Raw(31, 2), "Zed       ");
  EXPECT_EQ(browse::Grid.CurrentColumn, 3);
  // the page shows the last records, the new one on its row
  EXPECT_EQ(RowRecord(20), 31);
  EXPECT_EQ(RowRecord(0), 11);
  EXPECT_EQ(table::RecNo(), 31);
  // after a row move Enter stays again
  Run(" ", "{F3}YA{Enter}{Up}{F2}b{Enter}");
  EXPECT_EQ(table::RecCount(), 32);
  EXPECT_EQ(browse::Grid.CurrentColumn, 2);
  EXPECT_EQ(Raw(31, 2), "Zedb      ");
  // N, or Enter on the proposed answer, appends nothing
  Run(" ", "{F3}N{F3}{Enter}");
  EXPECT_EQ(table::RecCount(), 32);
  // NOPROMPT appends without asking
  Run("NOPROMPT", "{F3}{Enter}");
  EXPECT_EQ(table::RecCount(), 33);
}

// Pack from the grid says "Packing..." and then how far it is, records done
// of all, at most every 100 ms, on the message row.
TEST_F(CommandsTest, PackShowsPackingAndItsProgress) {
  MakeThree(40);
  std::vector<std::string> seen;
  auto saved = table::Settings.EscapeEnabled;
  // Asked once per record by the pack: time passes, the row is looked at.
  table::Settings.EscapeEnabled = [&] {
    seen.push_back(screen::TrimRight(Row(24)));
    platform::AdvanceClockMs(30);
    return false;
  };
  Run(" ", "{F4}Y");
  table::Settings.EscapeEnabled = saved;
  ASSERT_EQ(seen.size(), 40u);
  EXPECT_EQ(seen[0], "Packing...");
  EXPECT_EQ(seen[4], "Packing... 4 of 40");
  EXPECT_EQ(seen[5], "Packing... 4 of 40") << "at most every 100 ms";
  EXPECT_EQ(seen[8], "Packing... 8 of 40");
  EXPECT_TRUE(table::Settings.Progress == nullptr);
}

TEST_F(CommandsTest, DeleteRecallAndPack) {
  MakeThree(5);
  Run(" ", "{^U}{Down}{^U}{Down}{^U}{^U}");
  EXPECT_TRUE(Raw(1, 0) == "*" && Raw(2, 0) == "*");
  EXPECT_EQ(Raw(3, 0), " ");
  // declined pack: nothing removed, first record current
  table::Go(4);
  Run(" ", "{F4}N");
  EXPECT_EQ(table::RecCount(), 5);
  EXPECT_EQ(table::RecNo(), 1);
  Run(" ", "{F4}Y");
  EXPECT_EQ(table::RecCount(), 3);
  EXPECT_EQ(Text(2, 0, 4), "C003");
  // a pack that removes every record ends the browse at once
  Script("{^U}{Down}{^U}{Down}{^U}{F4}Y");
  browse::Browse(" ");
  EXPECT_EQ(table::RecCount(), 0);
  EXPECT_EQ(platform::ScriptedKeysLeft(), 0u);
  EXPECT_EQ(screen::RowColMode, 0);
}

TEST_F(CommandsTest, RefusalsShowTheirMessageUnlessNoPrompt) {
  MakeTable("D.DBF", {{"DATE", 'D', 8}, {"CALL", 'C', 6}}, {{"20261201", "Q0AA"}});
  RunUntilWaiting("NOMENU FIELDS [DATE] NOPACK", "{F4}");
  EXPECT_EQ(browse::Grid.columnCount, 1);
  EXPECT_EQ(Text(0, 0, 4), "DATE");
  EXPECT_EQ(screen::TrimRight(Row(24)), "Packing not permitted. Press any key...");
  EXPECT_EQ(Attr(24, 0), 0x0E);
  EXPECT_EQ(Attr(24, 79), 0x0E);

  struct Case {
    const char* options;
    const char* keys;
    const char* message;
  } cases[] = {
      {"NOMODIFY", "{F2}", "Editing Records"},  {"NOAPPEND", "{F3}", "Appending Records"},
      {"NODELETE", "{^U}", "Deleting Records"}, {" ", "{F6}", "No Open Index. Finding records"},
      {" ", "{F7}", "Altering BROWSE Command"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    Start(25);
    MakeTable("D.DBF", {{"DATE", 'D', 8}, {"CALL", 'C', 6}}, {{"20261201", "Q0AA"}});
    RunUntilWaiting(c.options, c.keys);
    EXPECT_EQ(screen::TrimRight(Row(24)),
              std::string(c.message) + " not permitted. Press any key...");
  }
  Start(25);
  MakeTable("D.DBF", {{"DATE", 'D', 8}, {"CALL", 'C', 6}}, {{"20261201", "Q0AA"}});
  table::DeleteRec();
  RunUntilWaiting("NODELETE", "{^U}");
  EXPECT_EQ(screen::TrimRight(Row(24)), "Recalling Records not permitted. Press any key...");

  // NOPROMPT: ^U on a NODELETE grid does nothing at all, and the message row
  // is never used
  Start(25);
  MakeTable("D.DBF", {{"DATE", 'D', 8}, {"CALL", 'C', 6}}, {{"20261201", "Q0AA"}});
  Run("NODELETE NOPROMPT", "{^U}{Down}");
  EXPECT_EQ(Raw(1, 0), " ");
  EXPECT_EQ(Text(24, 0, 6), "BROWSE"); // the status row moved down
}

TEST_F(CommandsTest, GoToRecordAcceptsOnlyTheRange) {
  MakeThree(40);
  Run(" ", "{F5}{BS}17{Enter}");
  EXPECT_EQ(table::RecNo(), 17);
  EXPECT_EQ(RowRecord(0), 17);
  EXPECT_EQ(Text(2, 0, 4), "C017");
  // 99 is out of range: the field stays open until a number in range
  RunUntilWaiting(" ", "{F5}{BS}{BS}99{Enter}");
  EXPECT_EQ(Text(24, 0, 13), "Go to record ");
}

TEST_F(CommandsTest, FindProposesTheKeyAndReportsAMiss) {
  MakeThree(30, true);
  IndexOnFirst();
  table::Go(20); // key C011
  Run(" ", "{F6}{Enter}");
  EXPECT_EQ(table::RecNo(), 20);
  EXPECT_EQ(RowRecord(0), 20);
  // typing replaces the proposed key
  Run(" ", "{F6}C02{Enter}");
  EXPECT_EQ(Raw(table::RecNo(), 1), "C020    ");
  EXPECT_EQ(RowRecord(0), table::RecNo());
  // a miss: the message, then back to the record before
  table::Go(5);
  RunUntilWaiting(" ", "{F6}ZZ{Enter}");
  EXPECT_EQ(screen::TrimRight(Row(24)), "ZZ NOT found. Press any key...");
  table::Go(5);
  Run(" ", "{F6}ZZ{Enter}{Pause}x");
  EXPECT_EQ(table::RecNo(), 5);
}

TEST_F(CommandsTest, SearchPutsTheHitOnTopAndSkipsFieldsWithoutAColumn) {
  MakeTable("S.DBF", {{"CALL", 'C', 6}, {"NAME", 'C', 10}, {"QTH", 'C', 10}},
            {{"Q0AA", "Ann", "Paris"},
             {"Q0BB", "Bob", "Rome"},
             {"Q0CC", "Cid", "Oslo"},
             {"Q0DD", "Rome", "Kiev"}});
  Run("FIELDS [CALL NAME]", "{F8}rome{Enter}");
  // "Rome" in QTH of record 2 has no column; the NAME of record 4 has
  EXPECT_EQ(table::RecNo(), 4);
  EXPECT_EQ(RowRecord(0), 4);
  EXPECT_EQ(browse::Grid.CurrentColumn, 2);
  EXPECT_EQ(browse::Grid.FirstScrolled, 2);
  EXPECT_EQ(Text(1, 0, 4), "NAME");
  EXPECT_EQ(Attr(2, 0), 0x70);
  // a text only in a field without a column is not found
  table::Go(1);
  RunUntilWaiting("FIELDS [CALL NAME]", "{F8}Oslo{Enter}");
  EXPECT_EQ(screen::TrimRight(Row(24)), "Oslo NOT found. Press any key...");
  table::Go(1);
  Run("FIELDS [CALL NAME]", "{F8}Oslo{Enter}{Pause}x");
  EXPECT_EQ(table::RecNo(), 1);
  // a hit in a locked column keeps the scrolled columns as they were
  table::Go(1);
  Run("LOCK 1", "{Right}{Right}{F8}q0cc{Enter}");
  EXPECT_EQ(table::RecNo(), 3);
  EXPECT_EQ(browse::Grid.CurrentColumn, 1);
  EXPECT_EQ(browse::Grid.FirstScrolled, 2);
}

TEST_F(CommandsTest, ChangeOptionsRereadsTheText) {
  MakeThree(30);
  table::Go(4);
  Run("COMMAND", "{Down}{F7}NOMENU COMMAND{Enter}");
  EXPECT_EQ(Text(0, 0, 4), "CALL");
  EXPECT_EQ(RowRecord(0), 4);
  EXPECT_EQ(screen::TrimRight(browse::Grid.optionText), "NOMENU COMMAND");
}

} // namespace
} // namespace browsetest

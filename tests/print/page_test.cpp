// The page image, control strings and EJECT on a printer that is ready.
#include "print_fixture.h"

using namespace print_test;

TEST_F(PrintTest, PageImageEdgesAndOverlaps) {
  print::AtPrint(68, 1, "ABCDEFGHIJKLMNO"); // columns 68..80 keep 13
  print::AtPrint(1, 2, "aaaaaa");
  print::AtPrint(3, 2, "bb"); // the later text wins
  print::AtPrint(-1, 3, "xyz");
  print::AtPrint(79, 66, "end");
  print::AtPrint(1, 0, "row zero");
  print::AtPrint(1, 67, "row 67");
  print::AtPrint(5, 4, "tail   "); // trailing blanks are trimmed
  ASSERT_EQ(errors::ErrorCode, 0);
  print::EJECT();
  EXPECT_EQ(platform::PrintedBytes(), PageBytes({{1, std::string(67, ' ') + "ABCDEFGHIJKLM"},
                                                 {2, "aabbaa"},
                                                 {3, "z"},
                                                 {4, "    tail"},
                                                 {66, std::string(78, ' ') + "en"}}));
}

TEST_F(PrintTest, EjectTwicePrintsThePageThenAFormFeed) {
  print::AtPrint(3, 1, "only row 1");
  print::EJECT();
  print::EJECT(); // no page open: a form feed alone
  EXPECT_EQ(platform::PrintedBytes(), PageBytes({{1, "  only row 1"}}) + "\f");
  EXPECT_EQ(errors::ErrorCode, 0);
}

TEST_F(PrintTest, ControlStringsGoBeforeTheirColumn) {
  // In the text: the control's column is that of its opening 0; the
  // visible characters close up.
  print::AtPrint(1, 1, std::string("AB\0<b>\0CD", 9));
  // Past the trimmed text: the row is sent to column 80 with blanks.
  print::AtPrint(10, 2, "x");
  print::AtPrintControl(20, 2, "<e>");
  print::AtPrintControl(15, 2, "<d>"); // added later, sent earlier
  print::AtPrintControl(20, 2, "<E>"); // replaces the first at column 20
  // An unterminated control runs to the end of the text.
  print::AtPrint(1, 3, std::string("\0<u>", 4));
  // Controls outside the page are never sent (a row that holds one is
  // still sent to column 80).
  print::AtPrintControl(81, 4, "<no>");
  print::AtPrintControl(1, 67, "<no>");
  print::EJECT();

  std::string row1 = "AB<b>CD" + std::string(76, ' ');
  std::string row2 = std::string(9, ' ') + "x" + std::string(4, ' ') + "<d>" + std::string(5, ' ') +
                     "<E>" + std::string(61, ' ');
  std::string row3 = "<u>" + std::string(80, ' ');
  EXPECT_EQ(platform::PrintedBytes(),
            PageBytes({{1, row1}, {2, row2}, {3, row3}, {4, std::string(80, ' ')}}));

  // The controls went with the page.
  platform::ClearPrintedBytes();
  print::AtPrint(1, 1, "next");
  print::EJECT();
  EXPECT_EQ(platform::PrintedBytes(), PageBytes({{1, "next"}}));
}

TEST_F(PrintTest, FullHeapRaises217) {
  platform::HeapInit(4096); // smaller than the page image
  print::InitPrint();
  print::AtPrint(1, 1, "x");
  EXPECT_EQ(errors::ErrorCode, 217);
  EXPECT_EQ(errors::ErrorMessage, "[AtPrint]");
  print::EJECT(); // no page was opened: a form feed alone
  EXPECT_EQ(platform::PrintedBytes(), "\f");
  platform::ClearPrintedBytes();

  platform::HeapInit(5280 + 64); // the page fits, a control entry does not
  print::InitPrint();
  errors::ErrorCode = 0;
  print::AtPrint(1, 1, std::string("\0<c>\0x", 6));
  EXPECT_EQ(errors::ErrorCode, 217);
  EXPECT_EQ(errors::ErrorMessage, "[AtPrint/AtPrintControl]");
  errors::ErrorCode = 0;
  print::EJECT();
  EXPECT_EQ(platform::PrintedBytes(), PageBytes({{1, "x"}}));
}

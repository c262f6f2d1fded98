// The fatal error report: a yellow-on-black window at the top of the screen,
// then the end of the program with the error code as exit status.
#include "errors/errors.h"

#include "platform/console.h"
#include "platform/display.h"
#include "platform/process.h"

#include <algorithm>

namespace errors {

namespace {

constexpr uint8_t kReportAttr = 0x0E; // yellow on black

// Screen rows a line takes. The console wraps as soon as a line fills the
// last column, so a line as wide as the screen plus its line break takes two
// rows. Counting the rows of long lines keeps "Program halted." from
// scrolling out of the report's window.
int RowsOfLine(size_t length) { return int(length / size_t(platform::VideoColumns())) + 1; }

} // namespace

void ReportError() {
  if (ErrorCode == 0) return;
  const CountedString text = ErrorText(ErrorCode);

  platform::ConsoleWrite("\a\r\n");

  std::string code = std::to_string(ErrorCode);
  if (code.size() < 3) code.insert(0, 3 - code.size(), ' ');
  const std::string heading = "Error # " + code + " (" + text + ")";

  // n: the body rows (message lines, plus the key request when waiting),
  // and the rows by which a long heading wraps.
  int n = RowsOfLine(heading.size()) - 1;
  size_t lineStart = 0;
  for (size_t i = 0; i <= ErrorMessage.size(); ++i) {
    if (i == ErrorMessage.size() || ErrorMessage[i] == '\n') {
      n += RowsOfLine(i - lineStart);
      lineStart = i + 1;
    }
  }
  if (WaitAfterError) ++n;

  const int screenRows = platform::VideoRows();
  const int bottom = std::min(n + 5, screenRows);
  platform::ConsoleWindow(1, 1, platform::VideoColumns(), bottom);
  platform::TextAttr = kReportAttr;
  platform::ClrScr();

  platform::ConsoleWriteLn();
  platform::ConsoleWriteLn("Program halted.");
  platform::ConsoleWriteLn(heading);

  // Each line feed of the message starts a new line at column 1.
  std::string body;
  for (char c : ErrorMessage) {
    if (c == '\n') body += '\r';
    body += c;
  }
  ErrorMessage.clear();
  platform::ConsoleWriteLn(body);

  const std::string rule(size_t(platform::VideoColumns()), '-');
  if (WaitAfterError) {
    platform::ConsoleWriteLn("Press any key to continue.");
    platform::ConsoleWrite(rule);
    while (KeyWaiting()) WaitKey();
    WaitKey();
    while (KeyWaiting()) WaitKey();
  } else {
    platform::ConsoleWrite(rule);
  }

  platform::ConsoleWindow(1, 1, platform::VideoColumns(), screenRows);
  platform::GotoXY(1, std::min(n + 6, screenRows));
  platform::KeepRowsAfterExit(0, bottom - 1);
  platform::Halt(ErrorCode);
}

} // namespace errors

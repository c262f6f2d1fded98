// Submit and Print: listings of the log in the controlling order on pages of
// 66 lines, 50 contacts a page from row 8; Submit may mark the contacts it
// lists and ends with a summary page.
#include "app/commands.h"
#include "app/progress.h"
#include "app/settings.h"
#include "errors/dates.h"
#include "errors/errors.h"
#include "forms/forms.h"
#include "log/open.h"
#include "print/print.h"
#include "screen/prompt.h"
#include "screen/strings.h"
#include "table/table.h"

namespace app {

namespace {

constexpr int kFirstLine = 8, kLastLine = 57;

const char* const kSubmitHeader = "10-10#   Call      Date    Time  Freq Mode     Name       QTH ";
const char* const kPrintHeader =
    "10-10#   Call      Date    Time  Freq Mode     Name       QTH          Sub";

// A field of the buffer at its full stored width, blank-padded.
template <unsigned N> std::string Full(const table::Counted<N>& c) {
  std::string s = c.str();
  s.resize(N, ' ');
  return s;
}

// Asks for the callsign of the listing's title; false when the read did not
// end normally.
bool AskCallsign(std::string& call) {
  screen::AskKey(" Your callsign? ; CENTERTEXT", std::string(1, '\0'));
  call = StationCall.substr(0, 11);
  forms::SayGet(34, screen::PromptTop + 2, "", forms::StringVar{&call, 11}, 11, 0);
  forms::PICTURE("@!");
  forms::ReadGets();
  screen::ClosePrompt();
  call.resize(11, ' ');
  return forms::SGReadResult == 0;
}

void PageHead(const std::string& call, int page, const char* header) {
  print::AtPrint(3, 1,
                 " Ten-10 number submission for " + screen::TrimRight(screen::TrimLeft(call)));
  print::AtPrint(68, 1, "page: " + screen::RightAligned(page, 4));
  print::AtPrint(3, 4, header);
  print::AtPrint(3, 5, std::string(73, '_'));
}

// Date and time as stored: the date takes 8 characters with two-digit years.
std::string CommonPart() {
  std::string date = logbook::LogRecord.date.str();
  if (date.size() < 8) date.resize(8, ' ');
  return Full(logbook::LogRecord.number) + " " + Full(logbook::LogRecord.call) + date + " " +
         Full(logbook::LogRecord.time) + Full(logbook::LogRecord.freq) + " " +
         Full(logbook::LogRecord.mode) + "  " + Full(logbook::LogRecord.name);
}

std::string SubmitLine() { return CommonPart() + Full(logbook::LogRecord.qth); }

std::string PrintLine() {
  return CommonPart() + " " + Full(logbook::LogRecord.qth) + " " +
         (logbook::LogRecord.subd.get() ? "Y" : "N");
}

// The contacts on the page being built, by page row (0: none). Each is
// marked submitted only once the printer has taken its row: a listing cut
// off by a printer error leaves every contact it did not print unmarked.
int32_t pageContacts[print::kPageRows + 1];

void MarkPrinted(int row) {
  if (row < 1 || row > print::kPageRows || pageContacts[row] == 0) return;
  const int32_t record = pageContacts[row];
  pageContacts[row] = 0;
  const bool atEnd = table::dEOF();
  const int32_t here = table::RecNo();
  table::Go(record);
  logbook::LogRecord.subd.set(true);
  table::Replace();
  // Back where the listing stands.
  if (atEnd) {
    table::GoBottom();
    table::Skip(1);
  } else {
    table::Go(here);
  }
}

struct ShowingProgress {
  explicit ShowingProgress(const char* what) { BeginProgress(what); }
  ~ShowingProgress() { EndProgress(); }
};

struct MarkingPrintedRows {
  explicit MarkingPrintedRows(bool on) {
    for (int32_t& r : pageContacts) r = 0;
    if (on) print::RowPrinted = MarkPrinted;
  }
  ~MarkingPrintedRows() { print::RowPrinted = nullptr; }
};

} // namespace

void SubmitList() {
  std::string call;
  if (!AskCallsign(call)) return;
  bool marking =
      screen::AskKey(" Mark each new entry as SUBMITTED <Y/n> CENTERTEXT", "yn\r\x1b") == 'Y';
  MarkingPrintedRows markingRows(marking);
  ShowingProgress progress("Submitting");
  table::GoTop();
  int line = 1, page = 1;
  long count = 0;
  int32_t done = 0;
  while (!table::dEOF()) {
    while (logbook::LogRecord.subd.get() && !table::dEOF()) {
      ShowProgress(++done, table::RecCount());
      table::Skip(1);
    }
    if (table::dEOF()) break;
    if (line == 1) {
      PageHead(call, page, kSubmitHeader);
      ++page;
      line = kFirstLine;
    }
    ShowProgress(++done, table::RecCount());
    print::AtPrint(3, line, SubmitLine());
    ++count;
    if (marking) pageContacts[line] = table::RecNo();
    if (!table::dEOF()) table::Skip(1);
    if (++line > kLastLine) {
      line = 1;
      print::EJECT();
    }
  }
  print::EJECT();

  print::AtPrint(10, 7, std::string(42, '-'));
  print::AtPrint(10, 8, " Callsign: " + call);
  print::AtPrint(10, 10, " Number of new numbers submitted: " + screen::RightAligned(count, 6));
  print::AtPrint(10, 12, " Date of submission: " + errors::TodayText());
  print::AtPrint(10, 13, std::string(42, '-'));
  print::EJECT();
  print::EndListing();
  // The marks reach the disk with the list: after a power cut the next
  // submission must not list these contacts again.
  if (marking && errors::ErrorCode == 0) logbook::SyncLog();
  table::GoTop();
}

void PrintLog() {
  std::string call;
  if (!AskCallsign(call)) return;
  ShowingProgress progress("Printing");
  table::GoTop();
  int line = 1, page = 1;
  int32_t done = 0;
  while (!table::dEOF()) {
    ShowProgress(++done, table::RecCount());
    if (line == 1) {
      PageHead(call, page, kPrintHeader);
      ++page;
      line = kFirstLine;
    }
    print::AtPrint(3, line, PrintLine());
    if (!table::dEOF()) table::Skip(1);
    if (++line > kLastLine) {
      line = 1;
      print::EJECT();
    }
  }
  print::EJECT();
  print::EndListing();
  table::GoTop();
}

} // namespace app

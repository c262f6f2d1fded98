// The printer's status and the top-row dialogs while it is not ready.
#include <cstring>
#include <string>

#include "errors/errors.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/display.h"
#include "platform/keyboard.h"
#include "platform/printer.h"
#include "print/internal.h"
#include "print/print.h"
#include "screen/saved_row.h"
#include "screen/strings.h"

namespace print {

uint8_t PrinterReady(int n) {
  if (n != 0) return kNotSelOrOut; // only the first port exists
  uint8_t st = platform::PrinterPortStatus();
  bool selected = st & platform::kPrnSelected;
  bool ioError = st & platform::kPrnIoError;
  bool paperOut = st & platform::kPrnOutOfPaper;
  if (selected && !ioError && !paperOut) return kReady;
  if (ioError) return paperOut ? kPaperOut : kNotSelected;
  return kNotSelOrOut;
}

namespace {

void ClearTopRow() {
  platform::GotoXY(1, 1);
  platform::ClrEol();
}

const char* StatusText(uint8_t code) {
  switch (code) {
  case kNotSelected:
    return "Printer NOT selected.";
  case kPaperOut:
    return "Paper OUT.";
  default:
    return "Not Selected or Paper Out.";
  }
}

} // namespace

namespace {

// After a failed write, the reason the system gave: a full disk or a write
// error is not "NOT selected". Cut so that the waiting text still fits. A
// port that cannot be opened is not selected.
std::string WaitingText(uint8_t code) {
  std::string reason = platform::PrinterPortError();
  const bool ioError = code == kNotSelected || code == kPaperOut;
  if (!ioError || reason.empty()) return StatusText(code);
  std::string text = "Printer: " + reason;
  if (text.size() > 35) text.resize(35);
  return text + ".";
}

void ShowWaiting(uint8_t code) {
  ClearTopRow();
  platform::ConsoleWrite(WaitingText(code) + " Waiting for printer.  Press <Esc> to abort.");
}

} // namespace

void WaitForPrinter() {
  bool aborted = false;
  {
    screen::SavedRow saved; // the top row
    saved.Save(0);
    uint8_t code = PrinterReady(0);
    std::string shown = WaitingText(code);
    ShowWaiting(code);
    while (code != kReady) {
      if (platform::KeyPressed()) {
        uint8_t key = platform::ReadKey();
        if (key == 0) {
          platform::ReadKey(); // an extended key, consumed whole
        } else if (key == 27) {
          aborted = true;
          break;
        }
      }
      // a printer coming back on line is seen within a tick
      platform::Delay(20);
      if ((code == kNotSelected || code == kPaperOut) && Waiting.count > 0) {
        // A write failed: only writing again tells whether the port takes
        // bytes now (a disk freed, a file system remounted larger).
        platform::PortReport r = platform::WritePrinterPort(Waiting.bytes, Waiting.count);
        if (r.written > 0) {
          Waiting.taken = r.written;
          break;
        }
        code = PrinterReady(0);
      } else {
        code = PrinterReady(0);
      }
      if (code != kReady && WaitingText(code) != shown) {
        shown = WaitingText(code);
        ShowWaiting(code);
      }
    }
    saved.Restore();
  }
  if (aborted)
    errors::RaiseError(160, "Program Aborted by User due to Printer Error.");
  else
    errors::ErrorCode = 0;
}

uint8_t AskNotAvailable(uint8_t status) {
  screen::SavedRow saved; // the top row
  saved.Save(0);
  ClearTopRow();
  platform::ConsoleWrite("\a[" + std::to_string(status) + "] " +
                         "Printer is not available. Abort, Retry, or Ignore? ");
  uint8_t key = platform::ReadKey();
  if (key == 0) platform::ReadKey(); // an extended key, consumed whole
  saved.Restore();
  return key == 0 ? 0 : screen::UpCaseChar(key);
}

} // namespace print

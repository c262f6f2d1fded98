// PrinterFile: the 128-byte printer channel. Its flush sends the bytes
// through the status checks; a byte counts as printed only once the port
// has taken it. After the operator aborted (ErrorCode 160) the rest is
// dropped.
#include <string>

#include "errors/errors.h"
#include "platform/printer.h"
#include "platform/process.h"
#include "print/internal.h"
#include "print/print.h"

namespace print {

Unsent Waiting;
void (*LineTaken)() = nullptr;

namespace {

struct Channel {
  char buffer[kChannelSize];
  size_t count = 0;
};
Channel PrinterFile;

void NoteTaken(const char* bytes, size_t n) {
  if (!LineTaken) return;
  for (size_t i = 0; i < n; ++i)
    if (bytes[i] == '\n') LineTaken();
}

// Waits for the printer with the bytes from `i` on unsent; gives how many
// of them the wait's retries wrote.
size_t WaitWith(size_t i) {
  Waiting = {PrinterFile.buffer + i, PrinterFile.count - i, 0};
  WaitForPrinter();
  size_t taken = Waiting.taken;
  Waiting = {};
  NoteTaken(PrinterFile.buffer + i, taken);
  return taken;
}

// Each character: the status before it, then the port's report of the write.
// The port takes a run of characters in one write; those it took are sent,
// the first it did not take waits and is sent again.
void SendBuffered() {
  size_t i = 0;
  bool ask = true;
  while (i < PrinterFile.count) {
    if (errors::ErrorCode == 160) break;
    if (ask && PrinterReady(0) != kReady) {
      i += WaitWith(i);
      if (errors::ErrorCode == 160) break;
      if (i == PrinterFile.count) break;
    }
    platform::PortReport r =
        platform::WritePrinterPort(PrinterFile.buffer + i, PrinterFile.count - i);
    NoteTaken(PrinterFile.buffer + i, r.written);
    i += r.written;
    ask = true;
    if (i < PrinterFile.count) { // not taken: wait, then send it again
      i += WaitWith(i);
      ask = false;
    }
  }
  PrinterFile.count = 0;
}

} // namespace

void PrinterWrite(const std::string& bytes) {
  for (char c : bytes) {
    if (PrinterFile.count == kChannelSize) SendBuffered();
    PrinterFile.buffer[PrinterFile.count++] = c;
  }
}

void PrinterFlush() {
  if (PrinterFile.count) SendBuffered();
}

void EndListing() {
  PrinterFlush();
  platform::ClosePrinterPort();
}

void InitPrint() {
  ForgetPage();
  PrinterFile.count = 0;
  Waiting = {};
  platform::ClosePrinterPort();
  platform::AddExitProc([] {
    // Every EJECT flushes; bytes left here were cut off by the end of the
    // program and are not waited for.
    PrinterFile.count = 0;
    platform::ClosePrinterPort();
  });
}

} // namespace print

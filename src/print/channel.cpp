// PrinterFile: the 128-byte printer channel. Its flush sends each byte
// through the status checks; after the operator aborted (ErrorCode 160)
// the rest is dropped.
#include <string>

#include "errors/errors.h"
#include "platform/printer.h"
#include "platform/process.h"
#include "print/internal.h"
#include "print/print.h"

namespace print {

namespace {

struct Channel {
  char buffer[kChannelSize];
  size_t count = 0;
};
Channel PrinterFile;

bool Taken(uint8_t status) { return (status & 0x38) == 0x10; }

void SendBuffered() {
  for (size_t i = 0; i < PrinterFile.count; ++i) {
    if (errors::ErrorCode == 160) break;
    if (PrinterReady(0) != kReady) {
      WaitForPrinter();
      if (errors::ErrorCode == 160) break;
    }
    while (!Taken(platform::PrinterWrite(uint8_t(PrinterFile.buffer[i])))) {
      WaitForPrinter();
      if (errors::ErrorCode == 160) break;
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

void InitPrint() {
  ForgetPage();
  PrinterFile.count = 0;
  platform::PrinterInit();
  platform::AddExitProc([] {
    // Every EJECT flushes; bytes left here were cut off by the end of the
    // program and are not waited for.
    PrinterFile.count = 0;
    platform::PrinterClose();
  });
}

} // namespace print

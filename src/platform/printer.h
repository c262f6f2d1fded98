// The first parallel port (TAVO_PRINTER): a file or device opened for
// appending, or a command after a leading "|" fed the bytes through /bin/sh.
// The port holds nothing back: a byte is printed once a write reports it
// taken, and every write reports what the device said.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// BIOS printer status bits.
constexpr uint8_t kPrnTimeout = 0x01;
constexpr uint8_t kPrnIoError = 0x08;
constexpr uint8_t kPrnSelected = 0x10;
constexpr uint8_t kPrnOutOfPaper = 0x20;
constexpr uint8_t kPrnAck = 0x40;
constexpr uint8_t kPrnNotBusy = 0x80;

// What the port said about one write.
struct PortReport {
  size_t written; // bytes the device took, from the first one on
  uint8_t status; // the status after the write (ready = selected | not busy)
};

// Opens the port for one listing (a second call while it is open does
// nothing); gives the status. A port that cannot be opened is not selected.
uint8_t OpenPrinterPort();
// Writes the bytes at once. A failed write is an I/O error; the next write
// to a file or device that failed reopens it first, so a disk that was
// freed or a file that was rotated is used again.
PortReport WritePrinterPort(const char* bytes, size_t n);
// The status now; a port that could not be opened is tried again.
uint8_t PrinterPortStatus();
// Why the last open or write failed, as the system says it ("No space left
// on device"); empty when it did not fail.
std::string PrinterPortError();
// Closes the port; a command is waited for.
void ClosePrinterPort();
// Tests: under the headless back end, the real port (TAVO_PRINTER) instead
// of the scripted printer; keys and screen stay headless.
void UseRealPrinterPort(bool on);

} // namespace platform

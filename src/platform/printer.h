// The first parallel port (TAVO_PRINTER): a file or device opened for
// appending, or a command after a leading "|" fed the bytes through /bin/sh.
#pragma once
#include <cstdint>

namespace platform {

// BIOS printer status bits.
constexpr uint8_t kPrnTimeout = 0x01;
constexpr uint8_t kPrnIoError = 0x08;
constexpr uint8_t kPrnSelected = 0x10;
constexpr uint8_t kPrnOutOfPaper = 0x20;
constexpr uint8_t kPrnAck = 0x40;
constexpr uint8_t kPrnNotBusy = 0x80;

uint8_t PrinterStatus();          // ready = selected | not busy
uint8_t PrinterWrite(uint8_t ch); // sends one byte, returns the status after it
// Sends the bytes held back so far (the end of a page); the status after.
uint8_t PrinterFlush();
void PrinterInit();  // (re)opens the port
void PrinterClose(); // flushes and closes; a command is waited for
// Tests: under the headless back end, the real port (TAVO_PRINTER) instead
// of the scripted printer; keys and screen stay headless.
void UseRealPrinterPort(bool on);

} // namespace platform

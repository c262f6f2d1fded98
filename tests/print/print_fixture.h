// Headless screen and scripted printer with the printer layer at its
// start-up state; errors are recorded instead of halting.
#pragma once
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/backend.h"
#include "platform/printer.h"
#include "platform/process.h"
#include "print/print.h"
#include "screen/fixture.h"

namespace print_test {

constexpr uint8_t kReadyStatus = 0x90; // selected, not busy
constexpr uint8_t kOffLine = 0x80;     // not selected, no I/O error
constexpr uint8_t kIoError = 0x88;     // not selected, I/O error

class PrintTest : public ::testing::Test {
protected:
  void SetUp() override {
    screen_test::StartScreen();
    platform::ResetExitProcs();
    print::InitPrint();
  }
  void TearDown() override {
    platform::ResetExitProcs();
    errors::HaltOnError = true;
  }
};

// The bytes of one printed page: 66 rows, each trimmed, with CR LF.
inline std::string PageBytes(const std::map<int, std::string>& rows) {
  std::string out;
  for (int r = 1; r <= 66; ++r) {
    auto it = rows.find(r);
    if (it != rows.end()) out += it->second;
    out += "\r\n";
  }
  return out;
}

} // namespace print_test

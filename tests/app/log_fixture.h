// The tavo program's commands headless over the real engines: a log of
// numbered contacts in a private directory, opened as the main menu opens it.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "app/commands.h"
#include "app/startup.h"
#include "errors/errors.h"
#include "log/open.h"
#include "platform/backend.h"
#include "platform/display.h"
#include "platform/printer.h"
#include "platform/process.h"
#include "table/table.h"
#include "temp_log.h"

class LogCommandsTest : public ::testing::Test {
protected:
  void SetUp() override {
    platform::StartHeadless();
    platform::SetIdleLimitMs(2000);
    app::Startup();
    errors::HaltOnError = true; // as the program runs: a printer abort ends it
    log_.Create();
    app::OpenLog();
    ASSERT_EQ(errors::ErrorCode, 0) << errors::ErrorMessage;
  }
  void TearDown() override {
    platform::UseRealPrinterPort(false);
    unsetenv("TAVO_PRINTER");
    table::CloseDatabases();
  }
  // Contacts numbered 1..n (calls K<n>), appended through the engines.
  void AddContacts(int n) {
    for (int i = 1; i <= n; ++i) {
      table::ClearRecord();
      logbook::LogRecord.date.set("07/05/26");
      logbook::LogRecord.call.set("K" + std::to_string(i));
      logbook::LogRecord.number.set(std::to_string(i));
      logbook::LogRecord.name.set("NAME" + std::to_string(i));
      table::Append();
      ASSERT_EQ(errors::ErrorCode, 0) << errors::ErrorMessage;
    }
  }
  // The submitted flags in number order, read from the file afresh.
  std::string SubmittedFlags() {
    table::CloseDatabases();
    app::OpenLog();
    std::string flags;
    for (table::GoTop(); !table::dEOF(); table::Skip(1))
      flags += logbook::LogRecord.subd.get() ? 'Y' : 'N';
    return flags;
  }
  void PrintTo(const std::string& target) {
    setenv("TAVO_PRINTER", target.c_str(), 1);
    platform::UseRealPrinterPort(true);
  }
  std::string Row(int row) { return errors::TrimRight(platform::RowText(row - 1)); }
  TempLog log_;
};

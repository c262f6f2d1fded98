// Shared fixture of the table tests: a fresh temporary directory, the
// headless back end, an empty engine and HaltOnError off.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "errors/dates.h"
#include "errors/errors.h"
#include "log/layout.h"
#include "platform/backend.h"
#include "platform/heap.h"
#include "support/files.h"
#include "table/create.h"
#include "table/table.h"

namespace tabletest {

// The log's record buffer: 80 bytes over a 76-byte record.
using LogBuffer = logbook::LogBuffer;

inline std::vector<table::NewField> LogFields() {
  return {{"DATE", 'D', 8},  {"TIME", 'C', 5},   {"CALL", 'C', 11}, {"FREQ", 'C', 6},
          {"MODE", 'C', 3},  {"NUMBER", 'C', 6}, {"INFO", 'M', 10}, {"SUBD", 'L', 1},
          {"NAME", 'C', 10}, {"QTH", 'C', 15}};
}

using testsupport::ReadFile;
using testsupport::WriteFile;

class TableTest : public ::testing::Test {
protected:
  std::filesystem::path dir;

  void SetUp() override {
    platform::StartHeadless();
    platform::HeapInit(1 << 20);
    errors::HaltOnError = false;
    errors::ErrorCode = 0;
    errors::ErrorMessage.clear();
    errors::DateFormat = 0;
    errors::FourDigitYears = false;
    table::ClearSlots();
    table::InitTable();
    table::CurrentArea = 1;
    dir = MakeTempDir();
  }
  void TearDown() override {
    errors::HaltOnError = false;
    table::CloseDatabases();
    table::ClearSlots();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }

  static std::filesystem::path MakeTempDir() {
    std::random_device rd;
    auto base = std::filesystem::temp_directory_path();
    for (;;) {
      auto p = base / ("tavo-table-" + std::to_string(rd()));
      if (std::filesystem::create_directory(p)) return p;
    }
  }

  std::string Path(const std::string& name) const { return (dir / name).string(); }

  // Creates the log table (no records) and opens it over `rec` in area 1.
  std::string OpenLog(LogBuffer& rec, const std::string& name = "TAVO.DBF") {
    std::string p = Path(name);
    EXPECT_EQ(table::CreateDbf(p, LogFields(), false), 0);
    table::Use(p, &rec, sizeof rec);
    EXPECT_EQ(errors::ErrorCode, 0) << errors::ErrorMessage;
    return table::CurrentDbfName();
  }

  // Appends a record with the given callsign and number.
  static void AppendLog(LogBuffer& rec, const std::string& call, const std::string& number,
                        const std::string& date = "07/05/91") {
    table::ClearRecord();
    rec.date.set(date);
    rec.time.set("12:34");
    rec.call.set(call);
    rec.number.set(number);
    table::Append();
  }

  // Raw record n (1-based) of a file.
  static std::string RawRecord(const std::string& file, int n, int headerLength, int recordLength) {
    return ReadFile(file).substr(size_t(headerLength + (n - 1) * recordLength),
                                 size_t(recordLength));
  }
};

} // namespace tabletest

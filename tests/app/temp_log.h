// An empty log (TAVO.DBF and TAVO.DBT) in a private directory that TAVO_DIR
// names while the object lives.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

#include "log/layout.h"
#include "memo/memo.h"
#include "table/create.h"

struct TempLog {
  std::string dir;
  TempLog() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir = (std::filesystem::temp_directory_path() /
           ("tavo-app-" + std::to_string(getpid()) + "-" + (info ? info->name() : "x")))
              .string();
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    setenv("TAVO_DIR", dir.c_str(), 1);
  }
  // A new empty log (needs the heap arena: start-up done).
  void Create() const {
    std::filesystem::remove(dir + "/TAVO.DBF");
    std::filesystem::remove(dir + "/TAVO.DBT");
    ASSERT_EQ(memo::CreateMemoFile(dir + "/TAVO"), 0);
    ASSERT_EQ(table::CreateDbf(dir + "/TAVO.DBF", logbook::LogFields(), true), 0);
  }
  ~TempLog() {
    unsetenv("TAVO_DIR");
    std::filesystem::remove_all(dir);
  }
};

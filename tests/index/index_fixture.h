// Shared fixture of the index tests: a fresh temporary directory (also the
// current directory, where the sort work file goes), the headless back end,
// the table and index engines started, HaltOnError off, and a small table of
// two character fields with key makers over them.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "errors/errors.h"
#include "index/index.h"
#include "index/index_check.h"
#include "index/index_file.h"
#include "platform/backend.h"
#include "platform/heap.h"
#include "support/files.h"
#include "table/create.h"
#include "table/table.h"

namespace indextest {

#pragma pack(push, 1)
struct Rec {
  table::DeletionFlag deleted;
  table::Char<8> name;
  table::Char<3> tag;
};
#pragma pack(pop)

inline Rec Buf;

inline std::string Pad(std::string s, size_t n) {
  s.resize(n, ' ');
  return s;
}
inline std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return s;
}
inline std::string NameKey() { return Upper(Pad(Buf.name.str(), 8)); }
inline std::string TagKey() { return Upper(Pad(Buf.tag.str(), 3)); }

using testsupport::ReadFile;
using testsupport::WriteFile;

class IndexTest : public ::testing::Test {
protected:
  std::filesystem::path dir;
  std::filesystem::path oldCwd;

  void SetUp() override {
    platform::StartHeadless();
    platform::HeapInit(4 << 20);
    errors::HaltOnError = false;
    errors::ErrorCode = 0;
    errors::ErrorMessage.clear();
    table::ClearSlots();
    table::InitTable();
    table::CurrentArea = 1;
    ndx::InitIndex();
    std::random_device rd;
    for (;;) {
      dir = std::filesystem::temp_directory_path() / ("tavo-index-" + std::to_string(rd()));
      if (std::filesystem::create_directory(dir)) break;
    }
    oldCwd = std::filesystem::current_path();
    std::filesystem::current_path(dir);
  }
  void TearDown() override {
    errors::HaltOnError = false;
    for (int a = 1; a <= ndx::MaxWorkAreas; ++a) ndx::CloseIndexes(a);
    table::CloseDatabases();
    table::ClearSlots();
    std::filesystem::current_path(oldCwd);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }

  std::string Path(const std::string& name) const { return (dir / name).string(); }

  // Creates and opens a table of NAME C 8, TAG C 3 in the current area.
  void OpenTable(const std::string& name = "T.DBF") {
    ASSERT_EQ(table::CreateDbf(Path(name), {{"NAME", 'C', 8}, {"TAG", 'C', 3}}, false), 0);
    table::Use(Path(name), &Buf, sizeof Buf);
    ASSERT_EQ(errors::ErrorCode, 0) << errors::ErrorMessage;
  }
  static void Add(const std::string& name, const std::string& tag = "X") {
    table::ClearRecord();
    Buf.name.set(Pad(name, 8));
    Buf.tag.set(Pad(tag, 3));
    table::Append();
    ASSERT_EQ(errors::ErrorCode, 0) << errors::ErrorMessage;
  }
  // Keys of every record by the key maker, in record order; the table's
  // position is kept.
  static std::vector<std::string> KeysOf(const ndx::KeyMaker& km) {
    int32_t at = table::RecNo();
    std::vector<std::string> keys;
    for (int32_t r = 1; r <= table::RecCount(); ++r) {
      table::GotoRecord(r);
      keys.push_back(km());
    }
    table::GotoRecord(at);
    return keys;
  }
  void Build(const std::string& file, const ndx::KeyMaker& km, const std::string& options = "") {
    ndx::MakeIndex(km, Path(file) + options);
    ASSERT_EQ(errors::ErrorCode, 0) << errors::ErrorMessage;
  }
  void Open(const std::string& file, int order, const ndx::KeyMaker& km,
            const std::string& options = "") {
    ndx::Set_Index_To(Path(file) + options, order, km);
    ASSERT_EQ(errors::ErrorCode, 0) << errors::ErrorMessage;
  }
};

} // namespace indextest

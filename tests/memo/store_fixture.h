// Fixture of the memo store tests that need tables: the headless back end,
// the table engine, the editor's line list, HaltOnError off, and a private
// temporary directory.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "editor/editor.h"
#include "errors/errors.h"
#include "memo/format.h"
#include "memo/memo.h"
#include "memo_fixture.h"
#include "platform/backend.h"
#include "platform/heap.h"
#include "screen/colors.h"
#include "table/create.h"
#include "table/table.h"

namespace memotest {

// NAME C(10), INFO M: the table of the cross-checks.
#pragma pack(push, 1)
struct NoteRecord {
  table::DeletionFlag deleted;
  table::Char<10> name;
  table::MemoField info;
};
// Two memo fields around a character field.
struct TwoMemoRecord {
  table::DeletionFlag deleted;
  table::MemoField a;
  table::Char<4> tag;
  table::MemoField b;
};
#pragma pack(pop)

class MemoStore : public ::testing::Test {
protected:
  void SetUp() override {
    platform::StartHeadless();
    platform::HeapInit(4 << 20);
    errors::HaltOnError = false;
    errors::ErrorCode = 0;
    errors::ErrorMessage.clear();
    screen::InitScreen();
    table::ClearSlots();
    table::InitTable();
    table::CurrentArea = 1;
    editor::InitEditor();
    memo::InitMemo();
    dir = MakeTempDir("store");
  }
  void TearDown() override {
    errors::HaltOnError = false;
    table::CloseDatabases();
    memo::CloseAllMemoFiles();
    table::ClearSlots();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }

  std::string Path(const std::string& name) const { return (dir / name).string(); }
  // A path as the table engine names it in messages: as it was given.
  std::string Named(const std::string& name) const { return Path(name); }

  // Creates and opens a NAME/INFO table with an empty memo file.
  void OpenNotes(const std::string& dbf = "NOTES.DBF") {
    std::string path = Path(dbf);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    ASSERT_EQ(table::CreateDbf(path, {{"NAME", 'C', 10}, {"INFO", 'M', 10}}, true), 0);
    ASSERT_EQ(memo::CreateMemoFile(table::PathWithoutExtension(path)), 0);
    table::Use(path, &rec, sizeof rec);
    ASSERT_EQ(errors::ErrorCode, 0) << errors::ErrorMessage;
  }

  // Puts lines into the editor's line list.
  static void SetLines(const std::vector<std::string>& lines) {
    ASSERT_TRUE(editor::PrepareLines());
    editor::ClearLines();
    for (size_t i = 0; i < lines.size(); ++i) editor::StoreLine(int(i) + 1, lines[i]);
    editor::LineCount = std::max<int>(1, int(lines.size()));
  }
  static std::vector<std::string> Lines() {
    return std::vector<std::string>(editor::EditorLines.begin(),
                                    editor::EditorLines.begin() + editor::LineCount);
  }
  // Stores the lines as a new memo; its block.
  static int32_t Store(const std::vector<std::string>& lines) {
    SetLines(lines);
    return memo::WriteMemo();
  }
  // Appends a record holding a memo with these lines.
  void AppendNote(const std::string& name, const std::vector<std::string>& lines) {
    rec.name.set(name);
    rec.info.set(lines.empty() ? 0 : Store(lines));
    table::Append();
    ASSERT_EQ(errors::ErrorCode, 0) << errors::ErrorMessage;
  }
  std::string MemoPath() const { return memo::CurrentMemo()->file.path; }

  std::filesystem::path dir;
  NoteRecord rec;
};

} // namespace memotest

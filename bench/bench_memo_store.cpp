// Memo store throughput: WriteMemo and ReadMemo of 10,000 memos (three lines
// of typical log notes, some crossing blocks), and PackMemoFile of a memo
// file with 10,000 memos of which half are abandoned copies.
#include <benchmark/benchmark.h>

#include "bench_gbench.h"

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "editor/editor.h"
#include "errors/errors.h"
#include "memo/memo.h"
#include "platform/backend.h"
#include "platform/heap.h"
#include "screen/colors.h"
#include "table/create.h"
#include "table/table.h"

namespace {

constexpr int Memos = 10000;

#pragma pack(push, 1)
struct NoteRecord {
  table::DeletionFlag deleted;
  table::Char<10> name;
  table::MemoField info;
};
#pragma pack(pop)

NoteRecord Rec;

std::string Dir() {
  static std::string dir = [] {
    platform::StartHeadless();
    platform::HeapInit(8 << 20);
    errors::HaltOnError = false;
    screen::InitScreen();
    table::InitTable();
    editor::InitEditor();
    memo::InitMemo();
    std::random_device rd;
    auto d = std::filesystem::temp_directory_path() / ("tavo-bench-memo-" + std::to_string(rd()));
    std::filesystem::create_directories(d);
    return d.string();
  }();
  return dir;
}

// A fresh table NOTES with an empty memo file, open in work area 1.
void FreshTable() {
  table::CloseDatabases();
  std::string base = Dir() + "/NOTES";
  std::filesystem::remove(base + ".DBF");
  std::filesystem::remove(base + ".DBT");
  table::CreateDbf(base + ".DBF", {{"NAME", 'C', 10}, {"INFO", 'M', 10}}, true);
  memo::CreateMemoFile(base);
  table::Use(base + ".DBF", &Rec, sizeof Rec);
}

void SetNote(int i) {
  editor::ClearLines();
  editor::StoreLine(1, "Worked on 28.455 MHz SSB, report 59, memo " + std::to_string(i));
  editor::StoreLine(2, "Operator Kim, QTH Lyon, good signal with some QSB");
  // Every fifth memo is longer than a block.
  editor::StoreLine(3, std::string(i % 5 == 0 ? 500 : 40, 'n').substr(0, 254));
  if (i % 5 == 0) editor::StoreLine(4, std::string(254, 'm'));
  editor::LineCount = i % 5 == 0 ? 4 : 3;
}

// Lines each note of SetNote has, over all of them.
constexpr long kAllLines = long(Memos) * 3 + Memos / 5;

// Writes every note; the seconds spent inside WriteMemo alone (filling the
// line table between calls is not the work measured) go to `writeSeconds`.
std::vector<int32_t> WriteAll(double* writeSeconds = nullptr) {
  std::vector<int32_t> blocks;
  blocks.reserve(Memos);
  double total = 0;
  for (int i = 0; i < Memos; ++i) {
    SetNote(i);
    auto t0 = std::chrono::steady_clock::now();
    blocks.push_back(memo::WriteMemo());
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  if (writeSeconds) *writeSeconds = total;
  return blocks;
}

// The work done: every memo got a block of its own, and each reads back
// with the lines it was written with.
const char* CheckMemos(const std::vector<int32_t>& blocks) {
  if (errors::ErrorCode != 0) return "a memo write failed";
  for (size_t i = 0; i < blocks.size(); ++i)
    if (blocks[i] <= 0 || (i > 0 && blocks[i] <= blocks[i - 1])) return "a memo got no block";
  for (int i : {0, 1, Memos - 1}) {
    memo::ReadMemo(blocks[size_t(i)]);
    if (editor::LineCount != (i % 5 == 0 ? 4 : 3) ||
        editor::EditorLines[0] != "Worked on 28.455 MHz SSB, report 59, memo " + std::to_string(i))
      return "a memo read back wrong";
  }
  return nullptr;
}

void BM_WriteMemo(benchmark::State& state) {
  editor::PrepareLines();
  std::vector<int32_t> blocks;
  for (auto _ : state) {
    FreshTable();
    double seconds = 0;
    blocks = WriteAll(&seconds);
    state.SetIterationTime(seconds);
  }
  if (const char* fault = CheckMemos(blocks)) state.SkipWithError(fault);
  state.SetItemsProcessed(state.iterations() * Memos);
  state.counters["file_KiB"] = double(std::filesystem::file_size(Dir() + "/NOTES.DBT")) / 1024;
}
BENCHMARK(BM_WriteMemo)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ReadMemo(benchmark::State& state) {
  editor::PrepareLines();
  FreshTable();
  auto blocks = WriteAll();
  if (const char* fault = CheckMemos(blocks)) state.SkipWithError(fault);
  long lines = 0;
  for (auto _ : state) {
    lines = 0;
    for (int32_t b : blocks) {
      memo::ReadMemo(b);
      lines += editor::LineCount;
    }
    benchmark::DoNotOptimize(lines);
  }
  if (lines != kAllLines) state.SkipWithError("the reads did not see every line");
  state.SetItemsProcessed(state.iterations() * Memos);
}
BENCHMARK(BM_ReadMemo)->Unit(benchmark::kMillisecond);

// 10,000 memos: 5,000 records, each with a memo stored and then stored
// anew, so every other copy in the file is abandoned.
void BM_PackMemoFile(benchmark::State& state) {
  editor::PrepareLines();
  std::string base = Dir() + "/NOTES";
  std::string dbfImage, dbtImage;
  {
    FreshTable();
    for (int i = 0; i < Memos; i += 2) {
      SetNote(i);
      memo::WriteMemo(); // abandoned
      SetNote(i + 1);
      Rec.name.set("r" + std::to_string(i));
      Rec.info.set(memo::WriteMemo());
      table::Append();
    }
    table::CloseDatabases();
    dbfImage = base + ".keep.dbf";
    dbtImage = base + ".keep.dbt";
    std::filesystem::copy_file(base + ".DBF", dbfImage,
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::copy_file(base + ".DBT", dbtImage,
                               std::filesystem::copy_options::overwrite_existing);
  }
  uintmax_t before = std::filesystem::file_size(dbtImage), after = 0;
  for (auto _ : state) {
    state.PauseTiming();
    table::CloseDatabases();
    std::filesystem::copy_file(dbfImage, base + ".DBF",
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::copy_file(dbtImage, base + ".DBT",
                               std::filesystem::copy_options::overwrite_existing);
    table::Use(base + ".DBF", &Rec, sizeof Rec);
    state.ResumeTiming();
    memo::PackMemoFile();
    state.PauseTiming();
    if (errors::ErrorCode != 0) state.SkipWithError("pack failed");
    after = std::filesystem::file_size(base + ".DBT");
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * Memos);
  state.counters["before_KiB"] = double(before) / 1024;
  state.counters["after_KiB"] = double(after) / 1024;
}
BENCHMARK(BM_PackMemoFile)->Unit(benchmark::kMillisecond);

} // namespace

TAVO_BENCHMARK_MAIN()

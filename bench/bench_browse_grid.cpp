// The grid's cost: bytes sent to the terminal for one Down at the last data
// row and for PgDn on a full 80 x 25 grid, and the time per key of Down keys
// through a log of 1,000,000 records in index order (headless); --quick:
// 20,000 records and 2,000 keys. Checked outside the timing: the screen
// after Down shows the next record (display memory), and the keys moved the
// browse to the record they reach.
#include <benchmark/benchmark.h>

#include "bench_gbench.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "browse/browse.h"
#include "errors/errors.h"
#include "forms/forms.h"
#include "index/index.h"
#include "log/layout.h"
#include "platform/backend.h"
#include "platform/console.h"
#include "platform/display.h"
#include "platform/heap.h"
#include "platform/renderer.h"
#include "screen/colors.h"
#include "table/create.h"
#include "table/table.h"

namespace {

int kRecords = 1'000'000;
int kKeys = 10'000;

void Sizes() {
  kRecords = benchopt::Size(1'000'000, 20'000);
  kKeys = benchopt::Size(10'000, 2'000);
}
std::filesystem::path dir;

// The log table written directly: header, then fixed 76-byte records whose
// Ten-Ten numbers come in a shuffled order.
void WriteLog(const std::string& path) {
  std::string image = table::DbfImage(logbook::LogFields(), true, 2026, 12, 20);
  image.pop_back(); // the end-of-file byte goes after the records
  uint32_t count = kRecords;
  std::memcpy(&image[4], &count, 4);
  std::vector<int> numbers(size_t(kRecords), 0);
  for (int i = 0; i < kRecords; ++i) numbers[size_t(i)] = i + 1;
  std::shuffle(numbers.begin(), numbers.end(), std::mt19937(7));
  std::ofstream out(path, std::ios::binary);
  out.write(image.data(), std::streamsize(image.size()));
  char rec[77];
  for (int i = 0; i < kRecords; ++i) {
    std::snprintf(rec, sizeof rec, " 20261220%-5s%-11s%-6s%-3s%6d%10s%c%-10s%-15s", "1200",
                  ("Q" + std::to_string(i % 9999)).c_str(), "28.400", "SSB", numbers[size_t(i)], "",
                  'F', "Ann", "Somewhere");
    out.write(rec, 76);
  }
  out.put('\x1a');
  std::ofstream(std::filesystem::path(path).replace_extension(".DBT"), std::ios::binary)
      .write(std::string(512, '\0').data(), 512);
}

void Setup() {
  platform::StartHeadless();
  platform::HeapInit(8 << 20);
  platform::ConsoleInit();
  platform::SetIdleLimitMs(60'000);
  errors::HaltOnError = false;
  forms::InitForms();
  screen::InitScreen();
  table::ClearSlots();
  table::InitTable();
  ndx::InitIndex();
  browse::InitBrowse();
  dir =
      std::filesystem::temp_directory_path() / ("tavo-bench-browse-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string dbf = (dir / "TAVO.DBF").string();
  WriteLog(dbf);
  table::Use(dbf, nullptr, 0);
  // The table is opened without a record buffer, so the key is read through FieldText. Cutting or
  // padding it to six characters gives every key the same length. The same maker must serve for
  // building the index and for opening it.
  ndx::KeyMaker km = [] {
    std::string k = table::FieldText(6);
    k.resize(6, ' ');
    return k;
  };
  ndx::MakeIndex(km, (dir / "tavo.ind").string());
  ndx::Set_Index_To((dir / "tavo.ind").string(), 1, km);
  if (errors::ErrorCode) std::fprintf(stderr, "set-up: %s\n", errors::ErrorMessage.c_str());
}

// Display memory after a browse from the first record with these keys.
std::vector<uint8_t> ScreenAfter(int downs, bool pgdn) {
  // Every picture starts from the first record, so two of them differ only by the keys played.
  table::GoTop();
  for (int i = 0; i < downs; ++i) platform::ScriptExtended(80);
  if (pgdn) platform::ScriptExtended(81);
  // Browse takes its keys from the script, so all of them are queued before the call, with Esc
  // last to end it.
  platform::ScriptKey(27);
  browse::Browse(" ");
  const uint8_t* v = platform::VideoMemory();
  // 25 rows of 80 cells at two bytes each, 4000 in all, are copied out because the next browse
  // draws over the same display memory.
  return std::vector<uint8_t>(v, v + 25 * 80 * 2);
}

// The text of one screen row of display memory.
std::string RowText(const std::vector<uint8_t>& screen, int row) {
  std::string t;
  for (int c = 0; c < 80; ++c) t += char(screen[size_t(row * 80 + c) * 2]);
  return t;
}

// The number field of the record at `rank` in index order (the numbers are
// 1 to kRecords), as the grid shows it.
std::string NumberText(int rank) {
  char b[16];
  std::snprintf(b, sizeof b, "%6d", rank);
  return b;
}

// Down at the last data row scrolls: the record after it appears at that
// row (the 22nd record, after 21 Downs from the first), the 21st above it.
const char* CheckDown(const std::vector<uint8_t>& atLast, const std::vector<uint8_t>& scrolled) {
  if (atLast == scrolled) return "Down changed nothing on the screen";
  bool last = false, above = false;
  for (int row = 1; row < 25; ++row) {
    last = last || RowText(scrolled, row).find(NumberText(22)) != std::string::npos;
    above = above || RowText(scrolled, row).find(NumberText(21)) != std::string::npos;
  }
  if (!last || !above) return "the screen after Down does not show records 21 and 22";
  if (RowText(atLast, 1).find(NumberText(1)) == std::string::npos &&
      RowText(atLast, 2).find(NumberText(1)) == std::string::npos &&
      RowText(atLast, 3).find(NumberText(1)) == std::string::npos)
    return "the grid does not start at the first record";
  return nullptr;
}

// Draws a on a new Screen and throws those bytes away, then draws b on the same Screen, which
// remembers what it shows. What is left in out is the cost of going from a to b.
size_t BytesBetween(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, bool scroll,
                    int rowA, int rowB) {
  platform::render::Screen s;
  s.scrollRegion = scroll;
  std::string out;
  platform::render::Render(s, a.data(), 25, 0, rowA, 0x0607, out);
  out.clear();
  platform::render::Render(s, b.data(), 25, 0, rowB, 0x0607, out);
  return out.size();
}

void BytesPerKey(benchmark::State& state) {
  const auto atLast = ScreenAfter(20, false), scrolled = ScreenAfter(21, false);
  const auto top = ScreenAfter(0, false), paged = ScreenAfter(0, true);
  if (const char* fault = CheckDown(atLast, scrolled)) state.SkipWithError(fault);
  if (top == paged) state.SkipWithError("PgDn changed nothing on the screen");
  size_t down = 0, downPlain = 0, pgdn = 0, full = 0;
  for (auto _ : state) {
    down = BytesBetween(atLast, scrolled, true, 22, 22);
    downPlain = BytesBetween(atLast, scrolled, false, 22, 22);
    pgdn = BytesBetween(top, paged, true, 2, 2);
    platform::render::Screen s;
    std::string out;
    platform::render::Render(s, scrolled.data(), 25, 0, 22, 0x0607, out);
    full = out.size();
  }
  state.counters["down_bytes"] = double(down);
  state.counters["down_plain_diff_bytes"] = double(downPlain);
  state.counters["pgdn_bytes"] = double(pgdn);
  state.counters["full_repaint_bytes"] = double(full);
}

void DownKeysThroughIndex(benchmark::State& state) {
  double perKeyUs = 0;
  for (auto _ : state) {
    table::GoTop();
    for (int i = 0; i < kKeys; ++i) platform::ScriptExtended(80);
    platform::ScriptKey(27);
    const auto t0 = std::chrono::steady_clock::now();
    browse::Browse(" ");
    const auto t1 = std::chrono::steady_clock::now();
    perKeyUs = std::chrono::duration<double, std::micro>(t1 - t0).count() / kKeys;
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
  }
  state.counters["us_per_key"] = perKeyUs;
  state.counters["record_after"] = double(table::RecNo());
  // The keys reached the record kKeys places after the first in key order.
  const std::string at = table::FieldText(6);
  if (at.find(NumberText(kKeys + 1)) == std::string::npos)
    state.SkipWithError(("the Down keys ended on number '" + at + "'").c_str());
}

} // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchopt::Parse(argc, argv, "[--quick] [--benchmark_* flags]");
  Sizes();
  Setup();
  benchmark::RegisterBenchmark("BrowseBytesPerKey", BytesPerKey)->Iterations(1);
  benchmark::RegisterBenchmark("BrowseDownKeys1MIndexOrder", DownKeysThroughIndex)
      ->UseManualTime()
      ->Iterations(3)
      ->Unit(benchmark::kMillisecond);
  benchopt::CheckingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  table::CloseDatabases();
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return benchopt::Result(reporter);
}

// Table engine throughput on the log's record layout: appends, a full
// GoTop/Skip walk, Search for an absent text, and Pack with every other
// record deleted; 100,000 records each (--quick: 5,000).
#include <benchmark/benchmark.h>

#include "bench_gbench.h"

#include <filesystem>
#include <random>
#include <string>

#include "errors/errors.h"
#include "log/layout.h"
#include "platform/backend.h"
#include "platform/heap.h"
#include "table/create.h"
#include "table/table.h"

namespace {

int Records = 100000;

using LogBuffer = logbook::LogBuffer;

LogBuffer Rec;

using logbook::LogFields;

std::string Dir() {
  static std::string dir = [] {
    platform::StartHeadless();
    platform::HeapInit(8 << 20);
    errors::HaltOnError = false;
    table::InitTable();
    std::random_device rd;
    auto d = std::filesystem::temp_directory_path() / ("tavo-bench-table-" + std::to_string(rd()));
    std::filesystem::create_directories(d);
    return d.string();
  }();
  return dir;
}

// A fresh, empty log table open in work area 1.
std::string FreshTable(const std::string& name) {
  std::string path = Dir() + "/" + name;
  std::filesystem::remove(path);
  table::CloseDatabases();
  table::CreateDbf(path, LogFields(), false);
  table::Use(path, &Rec, sizeof Rec);
  return path;
}

void AppendRecords(int n) {
  for (int i = 1; i <= n; ++i) {
    table::ClearRecord();
    Rec.date.set("07/05/91");
    Rec.time.set("12:34");
    Rec.call.set("DL" + std::to_string(i));
    Rec.freq.set("28.400");
    Rec.mode.set("SSB");
    Rec.number.set(std::to_string(i));
    Rec.name.set("OPERATOR");
    Rec.qth.set("SOMEWHERE");
    table::Append();
  }
}

// A fresh log table with n records, open in work area 1.
std::string MakeTable(const std::string& name, int n) {
  std::string path = FreshTable(name);
  AppendRecords(n);
  return path;
}

// The check of the search, outside the timing: the text only the last
// record holds is found there, in the callsign.
bool SearchFindsLast() {
  uint8_t field = 0;
  table::GoTop();
  table::Search("dl" + std::to_string(Records), field, true);
  return field == 3 && table::RecNo() == Records && Rec.call.str().rfind("DL", 0) == 0;
}

// The check of the pack: the records kept are the live ones (the even
// numbers), in order, none marked deleted.
bool PackKeptTheLiveOnes() {
  if (table::RecCount() != Records / 2) return false;
  for (int32_t r = 1; r <= table::RecCount(); ++r) {
    table::GotoRecord(r);
    std::string number = Rec.number.str();
    if (Rec.deleted.get() || number.substr(0, number.find(' ')) != std::to_string(2 * r))
      return false;
  }
  return true;
}

// The appends and the close that writes the header; creating and opening the
// table are outside the timing.
void BM_Append(benchmark::State& state) {
  std::string path;
  for (auto _ : state) {
    state.PauseTiming();
    path = FreshTable("APPEND.DBF");
    state.ResumeTiming();
    AppendRecords(Records);
    table::CloseDatabases();
  }
  // The work done: every record on disk (the header count and the file size).
  table::Use(path, &Rec, sizeof Rec);
  if (errors::ErrorCode != 0 || table::RecCount() != Records ||
      std::filesystem::file_size(path) != 32u + 32u * LogFields().size() + 1 + 76u * Records + 1)
    state.SkipWithError("the appends did not all reach the file");
  state.SetItemsProcessed(state.iterations() * Records);
  table::CloseDatabases();
}
BENCHMARK(BM_Append)->Unit(benchmark::kMillisecond);

void BM_Walk(benchmark::State& state) {
  MakeTable("WALK.DBF", Records);
  int64_t seen = 0;
  for (auto _ : state) {
    for (table::GoTop(); !table::dEOF(); table::Skip(1)) ++seen;
  }
  if (seen != int64_t(state.iterations()) * Records) state.SkipWithError("walk lost records");
  state.SetItemsProcessed(seen);
  table::CloseDatabases();
}
BENCHMARK(BM_Walk)->Unit(benchmark::kMillisecond);

void BM_SearchAbsent(benchmark::State& state) {
  MakeTable("SEARCH.DBF", Records);
  table::GoTop();
  for (auto _ : state) {
    uint8_t field = 0;
    table::Search("ZQX NOWHERE", field, true);
    if (field != 0) state.SkipWithError("found an absent text");
  }
  if (!SearchFindsLast()) state.SkipWithError("the search did not find the last record's call");
  state.SetBytesProcessed(int64_t(state.iterations()) * Records * 76);
  table::CloseDatabases();
}
BENCHMARK(BM_SearchAbsent)->Unit(benchmark::kMillisecond);

void BM_PackHalf(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    MakeTable("PACK.DBF", Records);
    for (int r = 1; r <= Records; r += 2) {
      table::Go(r);
      table::DeleteRec();
    }
    state.ResumeTiming();
    table::Pack();
    state.PauseTiming();
    if (!PackKeptTheLiveOnes()) state.SkipWithError("pack did not keep the live records");
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * Records);
  table::CloseDatabases();
}
BENCHMARK(BM_PackHalf)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
  return benchopt::RunBenchmarks(argc, argv, [] { Records = benchopt::Size(100000, 5000); });
}

// The log's commands on large logs: PrintLog and SubmitList (marking) of
// 100,000 contacts to a printer file, and the Enter # and Find-number round
// trips (form drawn, then left) on a log of 1,000,000 contacts. Keys are
// scripted on the headless back end; the printer is the real port.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <string>

#include "app/commands.h"
#include "app/startup.h"
#include "errors/errors.h"
#include "log/layout.h"
#include "log/open.h"
#include "memo/memo.h"
#include "platform/backend.h"
#include "platform/printer.h"
#include "table/create.h"
#include "table/table.h"

namespace fs = std::filesystem;

namespace {

fs::path Root() {
  static fs::path root = [] {
    std::random_device rd;
    fs::path d = fs::temp_directory_path() / ("tavo-bench-app-" + std::to_string(rd()));
    fs::create_directories(d);
    return d;
  }();
  return root;
}

void Start(const fs::path& dir) {
  platform::StartHeadless();
  platform::SetIdleLimitMs(60'000);
  setenv("TAVO_DIR", dir.c_str(), 1);
  setenv("TAVO_PRINTER", (dir / "printer.out").c_str(), 1);
  app::Startup();
}

std::string SixDigits(long v) {
  std::string s = std::to_string(v);
  return std::string(6 - s.size(), '0') + s;
}

// A log of n contacts in dir (written without indexes; OpenLog builds them).
void MakeLog(const fs::path& dir, int n) {
  fs::remove_all(dir);
  fs::create_directories(dir);
  Start(dir);
  memo::CreateMemoFile((dir / "TAVO").string());
  table::CreateDbf((dir / "TAVO.DBF").string(), logbook::LogFields(), true);
  table::Select(1);
  table::Use((dir / "TAVO.DBF").string(), &logbook::LogRecord, sizeof logbook::LogRecord);
  for (int i = 0; i < n; ++i) {
    table::ClearRecord();
    logbook::LogRecord.date.set("07/05/91");
    logbook::LogRecord.time.set("1234");
    logbook::LogRecord.call.set("DL" + std::to_string(i));
    logbook::LogRecord.freq.set("28.400");
    logbook::LogRecord.mode.set("SSB");
    logbook::LogRecord.number.set(SixDigits((long(i) * 7919) % n)); // every number once
    logbook::LogRecord.name.set("OPERATOR");
    logbook::LogRecord.qth.set("SOMEWHERE");
    table::Append();
  }
  table::CloseDatabases();
  app::OpenLog();
  table::CloseDatabases();
}

const fs::path& Log100k() {
  static fs::path dir = [] {
    fs::path d = Root() / "log100k";
    MakeLog(d, 100000);
    fs::create_directories(Root() / "pristine100k");
    for (const char* f : {"TAVO.DBF", "TAVO.DBT", "tavo.ind", "tavc.ind"})
      fs::copy_file(d / f, Root() / "pristine100k" / f, fs::copy_options::overwrite_existing);
    return d;
  }();
  return dir;
}

const fs::path& Log1M() {
  static fs::path dir = [] {
    fs::path d = Root() / "log1m";
    MakeLog(d, 1000000);
    return d;
  }();
  return dir;
}

// The log opened as the main menu opens it, the printer port real.
void OpenFor(const fs::path& dir) {
  Start(dir);
  platform::UseRealPrinterPort(true);
  app::OpenLog();
}

void Close() {
  table::CloseDatabases();
  platform::UseRealPrinterPort(false);
}

void BM_PrintLog100k(benchmark::State& state) {
  const fs::path& dir = Log100k();
  OpenFor(dir);
  for (auto _ : state) {
    state.PauseTiming();
    if (fs::exists(dir / "printer.out")) fs::resize_file(dir / "printer.out", 0);
    platform::ScriptKeys("\r"); // the callsign question
    state.ResumeTiming();
    app::PrintLog();
  }
  Close();
  state.counters["bytes"] = double(fs::file_size(dir / "printer.out"));
}
BENCHMARK(BM_PrintLog100k)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SubmitMarking100k(benchmark::State& state) {
  const fs::path& dir = Log100k();
  for (auto _ : state) {
    state.PauseTiming();
    for (const char* f : {"TAVO.DBF", "TAVO.DBT", "tavo.ind", "tavc.ind"})
      fs::copy_file(Root() / "pristine100k" / f, dir / f, fs::copy_options::overwrite_existing);
    fs::remove(dir / "printer.out");
    OpenFor(dir);
    platform::ScriptKeys("q0xy\ry"); // callsign, then mark
    state.ResumeTiming();
    app::SubmitList();
    state.PauseTiming();
    Close();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_SubmitMarking100k)->Unit(benchmark::kMillisecond)->Iterations(3);

// Enter #: the form is drawn and read, Esc, then D: nothing is added.
void BM_EnterFormRoundTrip1M(benchmark::State& state) {
  OpenFor(Log1M());
  for (auto _ : state) {
    platform::ScriptKeys("\x1b"
                         "d");
    app::EnterContacts();
  }
  Close();
}
BENCHMARK(BM_EnterFormRoundTrip1M)->Unit(benchmark::kMicrosecond);

// Find-number: a number typed, FIND, the found form drawn, then Esc.
void BM_FindNumberRoundTrip1M(benchmark::State& state) {
  OpenFor(Log1M());
  std::mt19937 rng(7);
  for (auto _ : state) {
    std::string number = SixDigits(long(rng() % 1000000));
    platform::ScriptKeys(number + "\r\x1b");
    app::FindByNumber();
    if (!ndx::Found) state.SkipWithError("not found");
  }
  Close();
}
BENCHMARK(BM_FindNumberRoundTrip1M)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  fs::remove_all(Root());
}

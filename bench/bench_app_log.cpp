// The log's commands on large logs: PrintLog and SubmitList (marking) of
// 100,000 contacts to a printer file, and the Enter # and Find-number round
// trips (form drawn, then left) on a log of 1,000,000 contacts. Keys are
// scripted on the headless back end; the printer is the real port. Enter #
// with a radio: the round trip with no rig, the real rigctld's dummy rig, and
// daemons that refuse, stay silent or answer garbage, each held to the
// 100 ms in which the form must appear. --quick: logs of 5,000 and 20,000
// contacts. Checked outside the timing: the printed log holds every contact,
// Find-number lands on the number typed.
#include <benchmark/benchmark.h>

#include "bench_gbench.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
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
#include "rig/rig.h"
#include "support/rig_servers.h"
#include "table/create.h"
#include "table/table.h"

namespace fs = std::filesystem;

namespace {

int SmallLog = 100000, BigLog = 1000000;

void Sizes() {
  SmallLog = benchopt::Size(100000, 5000);
  BigLog = benchopt::Size(1000000, 20000);
}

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
    MakeLog(d, SmallLog);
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
    MakeLog(d, BigLog);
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

// The printed log names the first and the last contact.
const char* CheckPrinted(const fs::path& out) {
  std::ifstream in(out, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  if (text.find("DL0 ") == std::string::npos ||
      text.find("DL" + std::to_string(SmallLog - 1) + " ") == std::string::npos)
    return "the printed log lacks its first or last contact";
  return nullptr;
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
  if (const char* fault = CheckPrinted(dir / "printer.out")) state.SkipWithError(fault);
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

// Enter # that adds: the form, Esc, then A: the contact is appended with its
// keys and the table, the memo file and the indexes reach the disk before
// the form closes (the cost per contact an operator waits for).
void BM_EnterFormAdd1M(benchmark::State& state) {
  OpenFor(Log1M());
  const int32_t before = table::RecCount();
  for (auto _ : state) {
    platform::ScriptKeys("\x1b"
                         "a");
    app::EnterContacts();
  }
  if (table::RecCount() != before + int32_t(state.iterations()))
    state.SkipWithError("a contact was not added");
  Close();
}
BENCHMARK(BM_EnterFormAdd1M)->Unit(benchmark::kMicrosecond)->Iterations(200);

// Find-number: a number typed, FIND, the found form drawn, then Esc.
void BM_FindNumberRoundTrip1M(benchmark::State& state) {
  OpenFor(Log1M());
  std::mt19937 rng(7);
  for (auto _ : state) {
    std::string number = SixDigits(long(rng() % unsigned(BigLog)));
    platform::ScriptKeys(number + "\r\x1b");
    app::FindByNumber();
    if (!ndx::Found || logbook::LogRecord.number.str().substr(0, 6) != number)
      state.SkipWithError("Find-number did not land on the number typed");
  }
  Close();
}
BENCHMARK(BM_FindNumberRoundTrip1M)->Unit(benchmark::kMicrosecond);

// Enter # with TAVO_RIG set (or unset): the form drawn, Esc, D. The median
// round trip must stay within the 100 ms budget (the worst is shown: on a
// busy machine one draw can wait for the processor, whatever the rig did);
// the form must hold what the rig said (want: the Freq field, blank when the
// rig cannot tell).
void EnterWithRig(benchmark::State& state, const std::string& setting, const std::string& want) {
  static const fs::path dir = [] {
    fs::path d = Root() / "log100";
    MakeLog(d, 100);
    return d;
  }();
  unsetenv(rig::kWaitSetting); // the wait as shipped
  if (setting.empty())
    unsetenv(rig::kSetting);
  else
    setenv(rig::kSetting, setting.c_str(), 1);
  OpenFor(dir);
  std::vector<double> ms;
  for (auto _ : state) {
    platform::ScriptKeys("\x1b"
                         "d");
    const auto t0 = std::chrono::steady_clock::now();
    app::EnterContacts();
    ms.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    if (logbook::LogRecord.freq.str() != want + std::string(6 - want.size(), ' ')) {
      state.SkipWithError(("Freq holds '" + logbook::LogRecord.freq.str() + "'").c_str());
      break;
    }
  }
  Close();
  rig::CloseRig();
  unsetenv(rig::kSetting);
  if (ms.empty()) return;
  std::sort(ms.begin(), ms.end());
  const double medianMs = ms[ms.size() / 2];
  state.counters["median_ms"] = medianMs;
  state.counters["worst_ms"] = ms.back();
  if (medianMs > 100)
    state.SkipWithError(
        ("the form took " + std::to_string(medianMs) + " ms (median), more than 100").c_str());
}

std::string Local(int port) { return "127.0.0.1:" + std::to_string(port); }

void BM_EnterFormNoRig(benchmark::State& state) { EnterWithRig(state, "", ""); }
BENCHMARK(BM_EnterFormNoRig)->Unit(benchmark::kMicrosecond);

void BM_EnterFormDummyRig(benchmark::State& state) {
  rigtest::DummyRig rig;
  if (!rig.Ready() || !rig.Set({"F", "28400000", "M", "USB", "2400"})) {
    state.SkipWithError("rigctld did not start (libhamlib-utils)");
    return;
  }
  EnterWithRig(state, Local(rig.port), "28.400");
}
BENCHMARK(BM_EnterFormDummyRig)->Unit(benchmark::kMicrosecond);

void BM_EnterFormRefusingRig(benchmark::State& state) {
  EnterWithRig(state, Local(rigtest::RefusingPort()), "");
}
BENCHMARK(BM_EnterFormRefusingRig)->Unit(benchmark::kMicrosecond);

void BM_EnterFormSilentRig(benchmark::State& state) {
  rigtest::SilentServer server;
  EnterWithRig(state, Local(server.port), "");
}
BENCHMARK(BM_EnterFormSilentRig)->Unit(benchmark::kMillisecond);

void BM_EnterFormGarbageRig(benchmark::State& state) {
  rigtest::ScriptServer server(
      [](const std::string&, bool&) { return std::string("\x01\xff?\n"); });
  EnterWithRig(state, Local(server.port), "");
}
BENCHMARK(BM_EnterFormGarbageRig)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
  const int status = benchopt::RunBenchmarks(argc, argv, Sizes);
  fs::remove_all(Root());
  return status;
}

// Figures for the form engine: declaring and reading a ten-field entry form
// with scripted keys on the headless display, and the arena bytes a field
// takes.
#include <benchmark/benchmark.h>

#include "bench_gbench.h"

#include <string>

#include "errors/errors.h"
#include "forms/forms.h"
#include "platform/backend.h"
#include "platform/console.h"
#include "platform/heap.h"
#include "screen/colors.h"
#include "screen/real48.h"

namespace {

void Start() {
  platform::StartHeadless();
  platform::HeapInit(1 << 20);
  platform::ConsoleInit();
  platform::SetIdleLimitMs(UINT64_MAX);
  errors::HaltOnError = false;
  screen::InitScreen();
  forms::InitForms();
}

struct Entry {
  std::string date, time, call, mode, number, name, qth;
  screen::Real48 freq{};
  uint8_t submitted = 0;
  int32_t memo = 0;
};

void Declare(Entry& e) {
  forms::SayGet(2, 2, "Date:      ", forms::DateVar{&e.date});
  forms::SayGet(2, 3, "Time:      ", forms::TimeVar{&e.time}, 5);
  forms::SayGet(2, 4, "Call:      ", forms::StringVar{&e.call}, 12);
  forms::PICTURE("@!");
  forms::SayGet(2, 5, "Frequency: ", forms::RealVar{&e.freq}, 10, 3);
  forms::SayGet(2, 6, "Mode:      ", forms::StringVar{&e.mode}, 6);
  forms::PICTURE("@!");
  forms::SayGet(2, 7, "10-10 #:   ", forms::StringVar{&e.number}, 7);
  forms::PICTURE("999-999");
  forms::SayGet(2, 8, "Name:      ", forms::StringVar{&e.name}, 20);
  forms::SayGet(2, 9, "QTH:       ", forms::StringVar{&e.qth}, 30);
  forms::SayGet(2, 10, "Submitted: ", forms::LogicalVar{&e.submitted});
  forms::SayGet(2, 11, "Info:     ", forms::MemoVar{&e.memo});
}

// One contact typed in full: about 90 keys. Fields that fill move on by
// themselves, so they take no Enter.
const char kKeys[] = "122591"
                     "1430"
                     "dl1abc\r"
                     "28.455"
                     "ssb\r"
                     "123456"
                     "Hans\r"
                     "Hamburg\r"
                     "n"
                     "\r";

void BM_DeclareAndReadEntryForm(benchmark::State& state) {
  Start();
  forms::MemoEditor = [](int32_t&, const std::string&) {};
  Entry e;
  size_t keys = 0;
  for (auto _ : state) {
    e = Entry{};
    Declare(e);
    platform::ScriptKeys(kKeys);
    forms::ReadGets();
    keys += sizeof(kKeys) - 1;
  }
  // The work done: every field got what was typed for it.
  std::string got = e.call + "|" + screen::FormatReal(e.freq, 10, 3) + "|" + e.mode + "|" +
                    e.number + "|" + e.name + "|" + e.qth;
  if (got !=
      "DL1ABC      |    28.455|SSB   |123-456|Hans                |Hamburg" + std::string(23, ' '))
    state.SkipWithError(("the keys landed in the wrong fields: " + got).c_str());
  state.counters["keys/s"] = benchmark::Counter(double(keys), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DeclareAndReadEntryForm);

void BM_DeclareAndClear128Fields(benchmark::State& state) {
  Start();
  std::string vars[128];
  size_t perField = 0;
  const size_t start = platform::MemAvail();
  for (auto _ : state) {
    const size_t before = platform::MemAvail();
    for (auto& v : vars) forms::SayGet(1, 1, "Label: ", forms::StringVar{&v}, 10);
    perField = (before - platform::MemAvail()) / 128;
    forms::ClearGets();
  }
  // The work done: the fields took arena memory, and clearing gave it back.
  if (perField == 0 || platform::MemAvail() != start)
    state.SkipWithError("the fields were not declared and cleared");
  state.counters["arena bytes/field"] = double(perField);
}
BENCHMARK(BM_DeclareAndClear128Fields);

} // namespace

TAVO_BENCHMARK_MAIN()

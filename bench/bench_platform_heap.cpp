// The heap arena: an allocation preceded by its MaxAvail test, and its free,
// with many blocks live (first fit walks them).
#include <benchmark/benchmark.h>

#include "bench_gbench.h"
#include <random>
#include <vector>

#include "platform/heap.h"

using namespace platform;

namespace {
void TestedAllocFree(benchmark::State& state) {
  HeapInit(8192 * 1024);
  const size_t live = size_t(state.range(0));
  std::mt19937 rng(7);
  std::vector<void*> blocks;
  for (size_t i = 0; i < live; ++i) blocks.push_back(GetMem(16 + rng() % 200));
  // free every third block so that first fit has holes to look at
  for (size_t i = 0; i < live; i += 3) {
    FreeMem(blocks[i]);
    blocks[i] = nullptr;
  }
  const size_t freeBefore = MemAvail();
  size_t granted = 0;
  for (auto _ : state) {
    size_t n = 16 + rng() % 400;
    void* p = MaxAvail() > n ? GetMem(n) : nullptr;
    benchmark::DoNotOptimize(p);
    granted += p != nullptr;
    FreeMem(p);
  }
  // The work done: every tested allocation was granted and freed again.
  if (granted != size_t(state.iterations()) || MemAvail() != freeBefore)
    state.SkipWithError("an allocation was refused or not given back");
  state.counters["live_blocks"] = double(live - live / 3);
  for (void* p : blocks) FreeMem(p);
}
BENCHMARK(TestedAllocFree)->Arg(100)->Arg(10000);
} // namespace

TAVO_BENCHMARK_MAIN()

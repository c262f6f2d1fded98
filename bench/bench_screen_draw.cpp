// Figures for the screen layer: boxes, saved windows, menus, prompt boxes and
// the six-byte real conversions, all on the headless display.
#include <benchmark/benchmark.h>

#include "errors/errors.h"
#include "platform/backend.h"
#include "platform/console.h"
#include "platform/heap.h"
#include "screen/colors.h"
#include "screen/draw.h"
#include "screen/menu.h"
#include "screen/numbers.h"
#include "screen/prompt.h"
#include "screen/real48.h"
#include "screen/windows.h"

namespace {

void Start() {
  platform::StartHeadless();
  platform::HeapInit(1 << 20);
  platform::ConsoleInit();
  errors::HaltOnError = false;
  screen::InitScreen();
  screen::InitMenus();
  screen::InitPrompt();
}

void BM_DrawBoxFullScreenShadow(benchmark::State& state) {
  Start();
  for (auto _ : state) screen::DrawBox(1, 1, 78, 24, 0x82, "Ten-Ten log");
}
BENCHMARK(BM_DrawBoxFullScreenShadow);

void BM_DrawBoxExploding(benchmark::State& state) {
  Start();
  screen::ExplodeDelay = 0;
  for (auto _ : state) screen::DrawBox(10, 5, 70, 20, 0xC2, "Menu");
}
BENCHMARK(BM_DrawBoxExploding);

void BM_PushPopFullScreen(benchmark::State& state) {
  Start();
  for (auto _ : state) {
    screen::PushWindow(1, 1, 80, 25);
    screen::PopWindow();
  }
}
BENCHMARK(BM_PushPopFullScreen);

void BM_MenuChooseEnter(benchmark::State& state) {
  Start();
  screen::DrawBox(30, 5, 50, 14, 2, "Main");
  const char* items[] = {" Enter # ", " Find number ", " Find call ", " Browse ",
                         " Pack ",    " Print ",       " Submit ",    " Exit "};
  for (int i = 0; i < 8; ++i) screen::WriteAt(31, 6 + i, items[i]);
  for (auto _ : state) {
    platform::ScriptKeys("\r");
    screen::MenuChoose(31, 6, 49, 13, 0, 7);
  }
}
BENCHMARK(BM_MenuChooseEnter);

void BM_AskKeyAnswered(benchmark::State& state) {
  Start();
  for (auto _ : state) {
    platform::ScriptKeys("y");
    benchmark::DoNotOptimize(
        screen::AskKey(" Pack database - are you sure <y/N> CENTERTEXT", "yn"));
  }
}
BENCHMARK(BM_AskKeyAnswered);

void BM_RealFromDouble(benchmark::State& state) {
  double x = 14.2857;
  for (auto _ : state) {
    screen::Real48 r;
    benchmark::DoNotOptimize(screen::RealFromDouble(x, r));
    benchmark::DoNotOptimize(r);
    x += 0.001;
  }
}
BENCHMARK(BM_RealFromDouble);

void BM_FormatReal(benchmark::State& state) {
  screen::Real48 r = screen::MakeReal(28074.125);
  for (auto _ : state) benchmark::DoNotOptimize(screen::FormatReal(r, 10, 2));
}
BENCHMARK(BM_FormatReal);

void BM_StrToReal(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(screen::StrToReal(" 14,250.75 "));
}
BENCHMARK(BM_StrToReal);

} // namespace

BENCHMARK_MAIN();

// Figures for the screen layer: boxes, saved windows, menus, prompt boxes and
// the six-byte real conversions, all on the headless display.
#include <benchmark/benchmark.h>

#include "bench_gbench.h"

#include "errors/errors.h"
#include "platform/backend.h"
#include "platform/console.h"
#include "platform/display.h"
#include "platform/heap.h"
#include "screen/colors.h"
#include "screen/draw.h"
#include "screen/menu.h"
#include "screen/numbers.h"
#include "screen/prompt.h"
#include "screen/real48.h"
#include "screen/windows.h"

namespace {

// Every benchmark that touches the screen calls this before its loop; the Real48 ones need none of
// it. Each benchmark repeats one operation in the timed loop, then reads back a result after it
// and calls SkipWithError on a mismatch, so a wrong result is reported instead of a figure.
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
  if (platform::RowText(0).find("Ten-Ten log") == std::string::npos)
    state.SkipWithError("the box was not drawn");
}
BENCHMARK(BM_DrawBoxFullScreenShadow);

void BM_DrawBoxExploding(benchmark::State& state) {
  Start();
  // Has to come before the loop, and nothing here sets it back afterwards.
  screen::ExplodeDelay = 0;
  for (auto _ : state) screen::DrawBox(10, 5, 70, 20, 0xC2, "Menu");
  // RowText counts rows from 0 and DrawBox from 1, so the title on a box whose top is row 5 is
  // read from row 4.
  if (platform::RowText(4).find("Menu") == std::string::npos)
    state.SkipWithError("the box was not drawn");
}
BENCHMARK(BM_DrawBoxExploding);

void BM_PushPopFullScreen(benchmark::State& state) {
  Start();
  screen::WriteAt(1, 1, "kept");
  for (auto _ : state) {
    // Push and pop are paired in each pass, so no saved windows pile up. The write between them
    // gives PopWindow something to undo.
    screen::PushWindow(1, 1, 80, 25);
    screen::WriteAt(1, 1, "over");
    screen::PopWindow();
  }
  if (platform::RowText(0).substr(0, 4) != "kept")
    state.SkipWithError("the window was not restored");
}
BENCHMARK(BM_PushPopFullScreen);

void BM_MenuChooseEnter(benchmark::State& state) {
  Start();
  screen::DrawBox(30, 5, 50, 14, 2, "Main");
  const char* items[] = {" Enter # ", " Find number ", " Find call ", " Browse ",
                         " Pack ",    " Print ",       " Submit ",    " Exit "};
  // Fills rows 6 to 13, the same rows MenuChoose is given below.
  for (int i = 0; i < 8; ++i) screen::WriteAt(31, 6 + i, items[i]);
  for (auto _ : state) {
    // Each call needs its own queued Enter, so the cost of scripting it is part of the figure.
    platform::ScriptKeys("\r");
    screen::MenuChoose(31, 6, 49, 13, 0, 7);
  }
  if (screen::MenuChoice != screen::MenuStart || screen::MenuChoice == 0)
    state.SkipWithError("the menu did not take the choice");
}
BENCHMARK(BM_MenuChooseEnter);

void BM_AskKeyAnswered(benchmark::State& state) {
  Start();
  uint8_t answer = 0;
  for (auto _ : state) {
    platform::ScriptKeys("y");
    answer = screen::AskKey(" Pack database - are you sure <y/N> CENTERTEXT", "yn");
    benchmark::DoNotOptimize(answer);
  }
  if (answer != 'y' && answer != 'Y') state.SkipWithError("the answer was not taken");
}
BENCHMARK(BM_AskKeyAnswered);

void BM_RealFromDouble(benchmark::State& state) {
  double x = 14.2857;
  for (auto _ : state) {
    screen::Real48 r;
    benchmark::DoNotOptimize(screen::RealFromDouble(x, r));
    benchmark::DoNotOptimize(r);
    // Gives every pass a different value to convert.
    x += 0.001;
  }
  screen::Real48 r;
  screen::RealFromDouble(14.25, r);
  // 14.25 is exact in binary, so the expected text does not hang on rounding.
  if (screen::FormatReal(r, 6, 2) != " 14.25") state.SkipWithError("the conversion is wrong");
}
BENCHMARK(BM_RealFromDouble);

void BM_FormatReal(benchmark::State& state) {
  screen::Real48 r = screen::MakeReal(28074.125);
  for (auto _ : state) benchmark::DoNotOptimize(screen::FormatReal(r, 10, 2));
  // 28074.125 is also exact, a true tie at two decimals; the expected text wants it rounded up to
  // .13.
  if (screen::FormatReal(r, 10, 2) != "  28074.13") state.SkipWithError("the text is wrong");
}
BENCHMARK(BM_FormatReal);

void BM_StrToReal(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(screen::StrToReal(" 14,250.75 "));
  // The input's blanks and its thousands comma must not affect the value.
  if (screen::FormatReal(screen::StrToReal(" 14,250.75 "), 9, 2) != " 14250.75")
    state.SkipWithError("the value is wrong");
}
BENCHMARK(BM_StrToReal);

} // namespace

TAVO_BENCHMARK_MAIN()

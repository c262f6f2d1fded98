// The renderer's cost: bytes and time of a full 80 x 25 repaint and of a
// one-cell change, and the time from a key's bytes to the screen update
// written into a pipe.
#include <benchmark/benchmark.h>

#include "bench_gbench.h"
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/keyboard.h"
#include "platform/renderer.h"

using namespace platform;

namespace {
constexpr int kRows = 25;

// A screen as the system draws it: a framed form with labels, fields in the
// enhanced colours and a status line.
std::vector<uint8_t> TypicalScreen() {
  std::vector<uint8_t> v(size_t(kRows) * 80 * 2);
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < 80; ++c) {
      uint8_t ch = ' ', at = 0x17;
      if (r == 0 || r == kRows - 2)
        ch = 0xCD;
      else if (c == 0 || c == 79)
        ch = 0xBA;
      else if (r % 2 == 1 && c > 2 && c < 14)
        ch = uint8_t("Callsign:  "[(c - 3) % 11]);
      else if (r % 2 == 1 && c >= 15 && c < 40)
        at = 0x70, ch = uint8_t('A' + (c + r) % 26);
      if (r == kRows - 1) at = 0x30, ch = uint8_t(" F1 Help  Esc Quit "[c % 19]);
      v[(size_t(r) * 80 + c) * 2] = ch;
      v[(size_t(r) * 80 + c) * 2 + 1] = at;
    }
  return v;
}

void FullRepaint(benchmark::State& state) {
  auto cells = TypicalScreen();
  render::Screen s;
  s.bce = state.range(0) != 0;
  std::string out;
  for (auto _ : state) {
    render::Invalidate(s);
    out.clear();
    render::Render(s, cells.data(), kRows, 20, 5, 0x0607, out);
    benchmark::DoNotOptimize(out.data());
  }
  // The work done: the labels and the status line went out.
  if (out.find("Callsign:") == std::string::npos || out.find("F1 Help") == std::string::npos)
    state.SkipWithError("the repaint left cells out");
  state.counters["bytes"] = double(out.size());
}
BENCHMARK(FullRepaint)->Arg(0)->Arg(1)->ArgName("bce");

void OneCellChange(benchmark::State& state) {
  auto cells = TypicalScreen();
  render::Screen s;
  std::string out;
  render::Render(s, cells.data(), kRows, 20, 5, 0x0607, out);
  size_t bytes = 0;
  uint8_t ch = 'a';
  for (auto _ : state) {
    cells[(5 * 80 + 20) * 2] = ch;
    ch = ch == 'a' ? 'b' : 'a';
    out.clear();
    render::Render(s, cells.data(), kRows, 21, 5, 0x0607, out);
    bytes = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  // The work done: the changed cell went out, and not much else.
  if (out.find(ch == 'a' ? 'b' : 'a') == std::string::npos || bytes > 40)
    state.SkipWithError("the change was not sent alone");
  state.counters["bytes"] = double(bytes);
}
BENCHMARK(OneCellChange);

struct Echo {
  std::vector<uint8_t>* cells;
  int col;
};

// Key bytes -> decoder -> the key drawn into display memory -> the changed
// cells rendered and written into a pipe (drained on the other side).
void KeyToScreen(benchmark::State& state) {
  auto cells = TypicalScreen();
  render::Screen s;
  std::string out;
  render::Render(s, cells.data(), kRows, 20, 5, 0x0607, out);
  int p[2];
  if (pipe2(p, O_NONBLOCK) != 0) {
    state.SkipWithError("no pipe");
    return;
  }
  KeyDecoder d;
  Echo echo{&cells, 15};
  const std::string keys[] = {"x", "\x1b[1;5C", "\xc3\xa9"};
  uint64_t now = 0;
  char sink[4096];
  size_t k = 0;
  for (auto _ : state) {
    const std::string& bytes = keys[k++ % 3];
    DecodeFeed(
        d, bytes.data(), bytes.size(), now++,
        [](const KeyEvent& ev, void* ctx) {
          auto* e = static_cast<Echo*>(ctx);
          (*e->cells)[(5 * 80 + e->col) * 2] = ev.ch ? ev.ch : '>';
          e->col = e->col >= 39 ? 15 : e->col + 1;
        },
        &echo);
    out.clear();
    render::Render(s, cells.data(), kRows, echo.col, 5, 0x0607, out);
    ssize_t w = write(p[1], out.data(), out.size());
    benchmark::DoNotOptimize(w);
    while (read(p[0], sink, sizeof sink) > 0) {
    }
  }
  close(p[0]);
  close(p[1]);
  // The work done: the typed characters reached display memory.
  bool drawn = false;
  for (int c = 15; c < 40; ++c) drawn |= cells[(5 * 80 + c) * 2] == 'x';
  if (!drawn) state.SkipWithError("no key reached the screen");
}
BENCHMARK(KeyToScreen);
} // namespace

TAVO_BENCHMARK_MAIN()

// Loading and saving a text file of 1,000 lines in the editor, alone and as
// a whole editing run (open, one change, save with a backup, leave).
#include <benchmark/benchmark.h>

#include "bench_gbench.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench_editor_common.h"
#include "editor/editor.h"
#include "editor/internal.h"
#include "errors/errors.h"
#include "forms/forms.h"
#include "platform/backend.h"
#include "screen/colors.h"
#include "screen/menu.h"
#include "screen/prompt.h"

namespace fs = std::filesystem;

namespace {

struct Setup {
  fs::path dir, file;
  std::string content;
  Setup() {
    dir = benchedit::StartEditor("editor");
    file = dir / "THOUSAND.TXT";
    for (int i = 1; i <= 1000; ++i)
      content += "Line " + std::to_string(i) + ": the quick brown fox jumps over the lazy dog.\r\n";
    std::ofstream(file, std::ios::binary) << content;
  }
  ~Setup() { benchedit::EndEditor(dir); }
};

Setup& S() {
  static Setup s;
  return s;
}

void BM_LoadFile(benchmark::State& state) {
  Setup& s = S();
  editor::PrepareLines();
  for (auto _ : state) {
    editor::detail::LoadFile(s.file.string());
    benchmark::DoNotOptimize(editor::LineCount);
  }
  if (editor::LineCount != 1000 || editor::EditorLines[999].rfind("Line 1000:", 0) != 0)
    state.SkipWithError("the file did not load whole");
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s.content.size()));
  state.counters["lines"] = editor::LineCount;
}
BENCHMARK(BM_LoadFile)->Unit(benchmark::kMicrosecond);

void BM_SaveFileWithBackup(benchmark::State& state) {
  Setup& s = S();
  editor::PrepareLines();
  editor::detail::LoadFile(s.file.string());
  std::string out = (s.dir / "OUT.TXT").string();
  int rc = 0;
  for (auto _ : state) {
    rc = editor::detail::WriteLines(out, 1, editor::LineCount, true);
    benchmark::DoNotOptimize(rc);
  }
  if (rc != 0 || fs::file_size(out) < s.content.size() - 1000 * 2)
    state.SkipWithError("the save did not write the text");
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s.content.size()));
}
BENCHMARK(BM_SaveFileWithBackup)->Unit(benchmark::kMicrosecond);

void BM_EditRunLoadChangeSave(benchmark::State& state) {
  Setup& s = S();
  std::string name = (s.dir / "RUN.TXT").string();
  for (auto _ : state) {
    // Each run starts from the same file, so each one changes and saves it.
    state.PauseTiming();
    std::ofstream(name, std::ios::binary | std::ios::trunc) << s.content;
    fs::remove(s.dir / "RUN.TXT.BAK");
    state.ResumeTiming();
    platform::ScriptKeys("x");
    platform::ScriptKeys({char(11), 'D'}); // Ctrl-K D
    editor::EditText(name);
  }
  // The work done: the change was saved, and the old text kept as the backup.
  std::ifstream saved(name, std::ios::binary);
  std::string first;
  std::getline(saved, first);
  if (first.rfind("xLine 1:", 0) != 0 || !fs::exists(s.dir / "RUN.TXT.BAK"))
    state.SkipWithError("the run did not change and save the file");
}
BENCHMARK(BM_EditRunLoadChangeSave)->Unit(benchmark::kMicrosecond);

} // namespace

TAVO_BENCHMARK_MAIN()

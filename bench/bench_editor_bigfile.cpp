// Loading and saving a 5 MB text file whole, with the line table sized to
// the heap as tavo-edit sizes it: LF and CR LF files, ASCII and UTF-8.
#include <benchmark/benchmark.h>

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
  fs::path dir;
  Setup() {
    dir = benchedit::StartEditor("bigfile");
    editor::SizeLinesToHeap();
    editor::PrepareLines();
  }
  ~Setup() { benchedit::EndEditor(dir); }
};

Setup& S() {
  static Setup s;
  return s;
}

// 5 MB of lines; kind 0: ASCII with LF, 1: ASCII with CR LF, 2: UTF-8 with LF.
std::string MakeFile(int kind, std::string& content) {
  const char* names[] = {"LF.TXT", "CRLF.TXT", "UTF8.TXT"};
  std::string path = (S().dir / names[kind]).string();
  content.clear();
  for (int i = 1; content.size() < size_t(5 << 20); ++i) {
    content += "Line " + std::to_string(i) + ": the quick brown fox jumps over the lazy dog";
    if (kind == 2)
      content += " \xC3\xA9t\xC3\xA9 gr\xC3\xBC\xC3\x9F"
                 "e";
    content += kind == 1 ? "\r\n" : "\n";
  }
  std::ofstream(path, std::ios::binary) << content;
  return path;
}

void BM_LoadFile5MB(benchmark::State& state) {
  std::string content;
  std::string path = MakeFile(int(state.range(0)), content);
  for (auto _ : state) {
    platform::ScriptKeys(""); // no prompt expected: the file fits
    editor::detail::LoadFile(path);
    benchmark::DoNotOptimize(editor::LineCount);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(content.size()));
  state.counters["lines"] = editor::LineCount;
  state.counters["capacity"] = editor::EditorCapacity;
}
BENCHMARK(BM_LoadFile5MB)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_SaveFile5MBWithBackup(benchmark::State& state) {
  std::string content;
  std::string path = MakeFile(int(state.range(0)), content);
  editor::detail::LoadFile(path);
  for (auto _ : state) {
    int rc = editor::detail::WriteLines(path, 1, editor::LineCount, true);
    benchmark::DoNotOptimize(rc);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(content.size()));
}
BENCHMARK(BM_SaveFile5MBWithBackup)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

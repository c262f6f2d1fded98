// Loading and saving a 5 MB text file whole, with the line table sized to
// the heap as tavo-edit sizes it: LF and CR LF files, ASCII and UTF-8
// (--quick: 256 KB). Checked outside the timing: the loaded lines are the
// file's lines, and the saved file is the text that was loaded.
#include <benchmark/benchmark.h>

#include "bench_gbench.h"

#include <filesystem>
#include <fstream>
#include <iterator>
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

size_t FileBytes = size_t(5) << 20;

void Sizes() { FileBytes = benchopt::Size(size_t(5) << 20, size_t(256) << 10); }

// The editor's lines are the file's lines, every one, in order (line i
// begins "Line i:"; the UTF-8 text is held in the editor's own form).
const char* CheckLoaded(const std::string& content) {
  int lines = 0;
  for (char c : content) lines += c == '\n';
  if (editor::LineCount != lines) return "the file did not load whole";
  for (int i = 1; i <= editor::LineCount; ++i)
    if (editor::detail::Line(i).rfind("Line " + std::to_string(i) + ":", 0) != 0)
      return "a loaded line is not the file's";
  return nullptr;
}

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
  for (int i = 1; content.size() < FileBytes; ++i) {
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
  if (const char* fault = CheckLoaded(content)) state.SkipWithError(fault);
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
  std::ifstream in(path, std::ios::binary);
  const std::string saved((std::istreambuf_iterator<char>(in)), {});
  if (saved != content) state.SkipWithError("the saved file is not the text loaded");
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(content.size()));
}
BENCHMARK(BM_SaveFile5MBWithBackup)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) { return benchopt::RunBenchmarks(argc, argv, Sizes); }

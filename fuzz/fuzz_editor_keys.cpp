// Arbitrary bytes as a text file and a key script for one editing run:
// nothing may crash and the line table stays within its limits. NOCREATE
// keeps the name dialogs from creating files wherever typed names point.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "editor/editor.h"
#include "errors/errors.h"
#include "forms/forms.h"
#include "platform/backend.h"
#include "platform/heap.h"
#include "platform/process.h"
#include "screen/colors.h"
#include "screen/menu.h"
#include "screen/prompt.h"

namespace fs = std::filesystem;

static const fs::path& WorkDir() {
  // Never destroyed: the clean-up at exit still needs it.
  static const fs::path& dir = *new fs::path([] {
    std::string tmpl = (fs::temp_directory_path() / "tavo-fuzz-editor-XXXXXX").string();
    fs::path d(mkdtemp(tmpl.data()));
    std::atexit([] {
      std::error_code ec;
      fs::remove_all(WorkDir(), ec);
    });
    return d;
  }());
  return dir;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  static const uint8_t scans[] = {59, 60, 61, 64, 65, 66, 67, 71, 72, 73,  75,  77,  79,  80,  81,
                                  82, 83, 84, 85, 86, 89, 91, 92, 93, 115, 116, 117, 118, 132, 134};
  static const char* options[] = {"",           "WRAP=20",           "NOEDIT",
                                  "RULER WRAP", "NOSTATUS NORESIZE", "FULLSCREEN AUTOSAVE",
                                  "NOBACKUP",   "WRAP=2 RULER"};
  platform::StartHeadless();
  platform::HeapInit(1 << 20);
  platform::SetIdleLimitMs(50);
  errors::InitErrorsAndCountry();
  errors::HaltOnError = false;
  forms::InitForms();
  screen::InitScreen();
  screen::InitMenus();
  screen::InitPrompt();
  // The editor works in a folder of its own; the fuzzer's own (with a
  // relative corpus path in it) is given back after every input.
  struct Back {
    fs::path to = fs::current_path();
    ~Back() { fs::current_path(to); }
  } back;
  fs::current_path(WorkDir());
  editor::InitEditor();

  size_t fileLen = std::min<size_t>(size - 1, size_t(data[0]) * 16);
  std::string file((WorkDir() / "FUZZ.TXT").string());
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(data + 1), fileLen);
  for (size_t i = 1 + fileLen; i < size; ++i) {
    uint8_t b = data[i];
    if (b >= 0xE0)
      platform::ScriptExtended(scans[(b - 0xE0) % sizeof scans], b & 0x06);
    else
      platform::ScriptKey(b);
  }
  editor::MemoMode = data[0] & 1;
  try {
    editor::EditText(std::string("NOCREATE ") + options[data[0] % 8] + " " + file);
  } catch (const platform::ScriptExhausted&) {
  } catch (const platform::HaltException&) {
  }
  editor::MemoMode = false;
  if (editor::LineCount < 1 || editor::LineCount > editor::EditorCapacity) abort();
  for (int i = 0; i < editor::LineCount && i < int(editor::EditorLines.size()); ++i)
    if (editor::EditorLines[i].size() > 255) abort();
  return 0;
}

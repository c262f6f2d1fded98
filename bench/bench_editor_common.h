// Shared set-up of the editor benchmarks: the engines the editor uses,
// started headless, and a private working directory that is the current one.
#pragma once
#include <cstdlib>
#include <filesystem>
#include <string>

#include "editor/editor.h"
#include "errors/errors.h"
#include "forms/forms.h"
#include "platform/backend.h"
#include "screen/colors.h"
#include "screen/menu.h"
#include "screen/prompt.h"

namespace benchedit {

// Returns the new directory (`name` goes into its name).
inline std::filesystem::path StartEditor(const std::string& name) {
  platform::StartHeadless();
  errors::InitErrorsAndCountry();
  errors::HaltOnError = false;
  forms::InitForms();
  screen::InitScreen();
  screen::InitMenus();
  screen::InitPrompt();
  std::string tmpl =
      (std::filesystem::temp_directory_path() / ("tavo-bench-" + name + "-XXXXXX")).string();
  std::filesystem::path dir = mkdtemp(tmpl.data());
  std::filesystem::current_path(dir);
  editor::InitEditor();
  return dir;
}

inline void EndEditor(const std::filesystem::path& dir) {
  std::filesystem::current_path(std::filesystem::temp_directory_path());
  std::filesystem::remove_all(dir);
}

} // namespace benchedit

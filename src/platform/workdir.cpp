/*
 * Makes and removes a run's private directory, with failures returned as DOS codes; the caller
 * keeps the path in between.
 */
#include "platform/workdir.h"

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files.h"
#include "platform/process.h"

namespace platform {

namespace {
// An empty or relative path fails, so the caller moves on to its next candidate.
bool IsDir(const std::string& p) {
  struct stat st {};
  return !p.empty() && p[0] == '/' && ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
} // namespace

uint16_t MakePrivateDir(std::string& dir) {
  std::string base = GetEnv("XDG_RUNTIME_DIR");
  if (!IsDir(base)) base = GetEnv("TMPDIR");
  if (!IsDir(base)) base = "/tmp";
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  std::string tmpl = base + "/tavo-XXXXXX";
  // mkdtemp replaces the X's inside tmpl itself; on failure dir keeps its old value.
  if (!::mkdtemp(tmpl.data())) return DosCodeFromErrno(errno, true);
  dir = tmpl;
  return 0;
}

uint16_t RemoveDir(const std::string& dir) {
  // Files still inside make rmdir fail; nothing is deleted recursively.
  return ::rmdir(dir.c_str()) == 0 ? 0 : DosCodeFromErrno(errno, true);
}

} // namespace platform

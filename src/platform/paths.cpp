// Case-insensitive resolution and expansion of paths.
#include <algorithm>
#include <cerrno>
#include <climits>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/files.h"
#include "platform/process.h"

namespace platform {

static bool EqualNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x += 32;
    if (y >= 'A' && y <= 'Z') y += 32;
    if (x != y) return false;
  }
  return true;
}

static std::vector<std::string> Split(const std::string& path) {
  std::vector<std::string> parts;
  size_t i = 0;
  while (i < path.size()) {
    size_t j = path.find('/', i);
    if (j == std::string::npos) j = path.size();
    if (j > i) parts.push_back(path.substr(i, j - i));
    i = j + 1;
  }
  return parts;
}

std::string ResolvePath(const std::string& path, bool* ambiguous) {
  if (ambiguous) *ambiguous = false;
  if (path.empty()) return path;
  bool absolute = path[0] == '/';
  std::vector<std::string> parts = Split(path);
  std::string out = absolute ? "/" : "";
  bool missing = false; // once a component is absent, the rest stay as given
  // A path that exists as given has every component as given: one lookup
  // instead of one for each component.
  struct stat whole;
  const bool exact = ::lstat(path.c_str(), &whole) == 0;
  for (size_t i = 0; i < parts.size(); ++i) {
    const std::string& comp = parts[i];
    std::string candidate = out + comp;
    if (!exact && !missing && comp != "." && comp != "..") {
      struct stat st;
      if (::lstat(candidate.c_str(), &st) != 0) {
        std::string dir = out.empty() ? "." : out;
        std::string match;
        int matches = 0;
        if (DIR* d = ::opendir(dir.c_str())) {
          while (dirent* e = ::readdir(d)) {
            std::string name = e->d_name;
            if (EqualNoCase(name, comp) && ++matches == 1) match = name;
          }
          ::closedir(d);
        }
        // Two entries equal ignoring case ("Log" and "log" given as "LOG"):
        // neither is taken. The component stays as given, so it and every
        // later resolution of the result find no file.
        if (matches > 1 && ambiguous) *ambiguous = true;
        if (matches != 1)
          missing = true;
        else
          candidate = out + match;
      }
    }
    out = candidate;
    if (i + 1 < parts.size()) out += "/";
  }
  if (parts.empty()) return absolute ? "/" : path;
  if (path.size() > 1 && path.back() == '/') out += "/";
  return out;
}

std::string CurrentDir() {
  char buf[PATH_MAX];
  if (::getcwd(buf, sizeof buf)) return buf;
  std::string pwd = GetEnv("PWD");
  return pwd.empty() ? "/" : pwd;
}

std::string ExpandPath(const std::string& name) {
  std::string p = name;
  if (!p.empty() && p[0] == '~' && (p.size() == 1 || p[1] == '/')) {
    std::string home = GetEnv("HOME");
    p = (home.empty() ? std::string("/") : home) + p.substr(1);
  }
  if (p.empty() || p[0] != '/') p = CurrentDir() + "/" + p;
  std::vector<std::string> out;
  for (const std::string& c : Split(p)) {
    if (c == ".") continue;
    if (c == "..") {
      if (!out.empty()) out.pop_back();
      continue;
    }
    out.push_back(c);
  }
  std::string r;
  for (const std::string& c : out) r += "/" + c;
  if (r.empty()) r = "/";
  return r;
}

} // namespace platform

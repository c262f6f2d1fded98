// Case-insensitive resolution and expansion of paths.
#include <algorithm>
#include <cerrno>
#include <climits>
#include <ctime>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/files.h"
#include "platform/internal.h"
#include "platform/process.h"

namespace platform {

// Turns a path as typed into one that can be opened, in two independent steps. ExpandPath makes it
// absolute and folds "." and ".." without looking up the components, while ResolvePath searches
// directories for each component's real spelling. ResolvePath does not expand "~", so a caller
// needing both expands first. Case folding covers ASCII letters only; other bytes must match
// exactly.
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

// Empty components are dropped, so "/a//b/" gives "a" and "b"; callers must restore a leading or
// trailing slash themselves.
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

namespace {

// Directory listings kept for the case-insensitive lookup of names that do
// not exist as given (a log's side files, looked for at every open). A
// listing is used again only while the directory's change times and
// identity are those it was read with, and only when they were at least
// two seconds old at the reading: a change after it then always gives a
// newer time, however coarse the file system's clock.
struct Listing {
  std::string dir;
  dev_t dev = 0;
  ino_t ino = 0;
  struct timespec mtime {
  }, ctime{};
  std::vector<std::string> names;
};
constexpr size_t kListingsKept = 4;
std::vector<Listing> listings;

bool SameTimes(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

} // namespace

bool detail::DirNames(const std::string& dir, const struct stat* st,
                      std::vector<std::string>& names) {
  if (st)
    for (const Listing& l : listings)
      if (l.dir == dir && l.dev == st->st_dev && l.ino == st->st_ino &&
          SameTimes(l.mtime, st->st_mtim) && SameTimes(l.ctime, st->st_ctim)) {
        names = l.names;
        return true;
      }
  names.clear();
  DIR* d = ::opendir(dir.c_str());
  if (!d) return false;
  while (dirent* e = ::readdir(d)) names.emplace_back(e->d_name);
  ::closedir(d);
  const time_t now = ::time(nullptr);
  if (st && S_ISDIR(st->st_mode) && st->st_mtim.tv_sec + 2 <= now &&
      st->st_ctim.tv_sec + 2 <= now) {
    Listing fresh;
    fresh.dir = dir;
    fresh.dev = st->st_dev;
    fresh.ino = st->st_ino;
    fresh.mtime = st->st_mtim;
    fresh.ctime = st->st_ctim;
    fresh.names = names;
    for (auto it = listings.begin(); it != listings.end();)
      it = it->dir == dir ? listings.erase(it) : it + 1;
    if (listings.size() >= kListingsKept) listings.erase(listings.begin());
    listings.push_back(std::move(fresh));
  }
  return true;
}

namespace {

// The names in `dir` equal to `comp` ignoring case: how many, and the first.
// `st` is the directory's stat when known (nullptr: not known).
int MatchesIn(const std::string& dir, const std::string& comp, const struct stat* st,
              std::string& match) {
  static std::vector<std::string> names;
  int matches = 0;
  if (detail::DirNames(dir, st, names))
    for (const std::string& name : names)
      if (EqualNoCase(name, comp) && ++matches == 1) match = name;
  return matches;
}

} // namespace

std::string ResolvePath(const std::string& path, bool* ambiguous) {
  if (ambiguous) *ambiguous = false;
  if (path.empty()) return path;
  bool absolute = path[0] == '/';
  std::vector<std::string> parts = Split(path);
  std::string out = absolute ? "/" : "";
  bool missing = false; // once a component is absent, the rest stay as given
  // A path that exists as given has every component as given: one lookup
  // instead of one for each component; so has the directory of one whose
  // last component alone is missing (the usual case: a file not made yet).
  struct stat whole;
  const bool exact = ::lstat(path.c_str(), &whole) == 0;
  size_t given = exact ? parts.size() : 0; // components known to be as given
  struct stat parent;
  bool parentKnown = false;
  if (!exact && parts.size() > 1) {
    std::string dir = absolute ? "/" : "";
    for (size_t i = 0; i + 1 < parts.size(); ++i)
      dir += parts[i] + (i + 2 < parts.size() ? "/" : "");
    if (::stat(dir.c_str(), &parent) == 0 && S_ISDIR(parent.st_mode)) {
      given = parts.size() - 1;
      parentKnown = true;
    }
  }
  for (size_t i = 0; i < parts.size(); ++i) {
    const std::string& comp = parts[i];
    std::string candidate = out + comp;
    if (i >= given && !missing && comp != "." && comp != "..") {
      // the last component of a path that does not exist as given, under a
      // directory that does, is missing as given
      const bool known = parentKnown && i + 1 == parts.size() && path.back() != '/';
      struct stat st;
      if (known || ::lstat(candidate.c_str(), &st) != 0) {
        std::string dir = out.empty() ? "." : out;
        if (dir.size() > 1 && dir.back() == '/') dir.pop_back();
        std::string match;
        const int matches = MatchesIn(dir, comp, known ? &parent : nullptr, match);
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
  // getcwd can fail, for instance when the current directory has been removed.
  std::string pwd = GetEnv("PWD");
  return pwd.empty() ? "/" : pwd;
}

std::string ExpandPath(const std::string& name) {
  std::string p = name;
  // "~name" is not expanded and is treated as an ordinary relative component.
  if (!p.empty() && p[0] == '~' && (p.size() == 1 || p[1] == '/')) {
    std::string home = GetEnv("HOME");
    p = (home.empty() ? std::string("/") : home) + p.substr(1);
  }
  if (p.empty() || p[0] != '/') p = CurrentDir() + "/" + p;
  std::vector<std::string> out;
  for (const std::string& c : Split(p)) {
    if (c == ".") continue;
    if (c == "..") {
      // ".." at the root is dropped, so "/a/../../b" becomes "/b". Symlinks are not followed here.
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

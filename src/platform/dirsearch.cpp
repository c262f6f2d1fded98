// Directory search with DOS wildcards and attribute rules.
#include <algorithm>
#include <cerrno>
#include <ctime>
#include <dirent.h>
#include <sys/stat.h>
#include <vector>

#include "platform/files.h"
#include "platform/internal.h"

namespace platform {

static unsigned char Fold(unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }

// Glob over one part: "*" any run, "?" one character; question marks at the
// end of the pattern also match nothing, as DOS pads names with blanks.
static bool MatchPart(const char* p, const char* pe, const char* n, const char* ne) {
  while (p < pe) {
    if (*p == '*') {
      ++p;
      if (p == pe) return true;
      for (const char* k = n; k <= ne; ++k)
        if (MatchPart(p, pe, k, ne)) return true;
      return false;
    }
    if (n == ne) {
      // only trailing question marks may remain
      for (; p < pe; ++p)
        if (*p != '?') return false;
      return true;
    }
    if (*p != '?' && Fold(*p) != Fold(*n)) return false;
    ++p;
    ++n;
  }
  return n == ne;
}

bool WildcardMatch(const std::string& pattern, const std::string& name) {
  size_t pd = pattern.rfind('.');
  // A point that starts the pattern belongs to the name (".profile").
  if (pd == std::string::npos || pd == 0 || pattern == "..")
    return MatchPart(pattern.data(), pattern.data() + pattern.size(), name.data(),
                     name.data() + name.size());
  // With a point the name part and the extension match separately: "*.*"
  // takes names without an extension too, "*." only those.
  size_t nd = name.rfind('.');
  if (nd == 0) nd = std::string::npos; // ".profile" has no extension
  std::string nbase = nd == std::string::npos ? name : name.substr(0, nd);
  std::string next = nd == std::string::npos ? std::string() : name.substr(nd + 1);
  const char* p = pattern.data();
  return MatchPart(p, p + pd, nbase.data(), nbase.data() + nbase.size()) &&
         MatchPart(p + pd + 1, p + pattern.size(), next.data(), next.data() + next.size());
}

static void DosStamp(time_t t, uint16_t& date, uint16_t& tm) {
  struct tm lt;
  localtime_r(&t, &lt);
  if (lt.tm_year < 80) {
    date = (1 << 5) | 1; // 1980-01-01, the first date DOS can hold
    tm = 0;
    return;
  }
  int y = std::min(lt.tm_year - 80, 127);
  date = uint16_t(y << 9 | (lt.tm_mon + 1) << 5 | lt.tm_mday);
  tm = uint16_t(lt.tm_hour << 11 | lt.tm_min << 5 | lt.tm_sec / 2);
}

uint16_t FindFirst(const std::string& mask, uint8_t attr, SearchRec& sr) {
  size_t slash = mask.rfind('/');
  std::string dir = slash == std::string::npos ? "." : mask.substr(0, slash == 0 ? 1 : slash);
  std::string pattern = slash == std::string::npos ? mask : mask.substr(slash + 1);
  if (pattern.empty()) pattern.assign(1, '*');
  bool ambiguous = false;
  dir = ResolvePath(dir, &ambiguous);
  if (ambiguous) return 2;
  sr = SearchRec{};
  sr.dir = dir;
  sr.pattern = pattern;
  sr.wanted = attr;
  struct stat dst;
  const bool known = ::stat(dir.c_str(), &dst) == 0;
  std::vector<std::string> all, names;
  if (!detail::DirNames(dir, known ? &dst : nullptr, all)) {
    uint16_t rc = DosCodeFromErrno(errno);
    return rc == 2 ? 3 : rc;
  }
  for (std::string& n : all)
    if (n != "." && n != ".." && WildcardMatch(pattern, n)) names.push_back(std::move(n));
  std::sort(names.begin(), names.end());
  for (const std::string& n : names) {
    sr.entries += n;
    sr.entries.push_back('\0');
  }
  return FindNext(sr);
}

uint16_t FindNext(SearchRec& sr) {
  while (sr.next < sr.entries.size()) {
    size_t end = sr.entries.find('\0', sr.next);
    if (end == std::string::npos) end = sr.entries.size();
    std::string n = sr.entries.substr(sr.next, end - sr.next);
    sr.next = end + 1;
    std::string full = sr.dir == "/" ? "/" + n : sr.dir + "/" + n;
    struct stat st;
    if (::stat(full.c_str(), &st) != 0) continue; // vanished or a dangling link
    uint8_t a = detail::AttrFromStat(n, st);
    // Hidden, system and directory entries only when the mask asks for them.
    uint8_t special = a & (faHidden | faSysFile | faDirectory);
    if (special & ~sr.wanted) continue;
    if (!S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode) && !(sr.wanted & faSysFile)) continue;
    sr.name = n;
    sr.attr = a;
    sr.size = S_ISDIR(st.st_mode) ? 0 : uint64_t(st.st_size);
    DosStamp(st.st_mtime, sr.date, sr.time);
    return 0;
  }
  sr.entries.clear();
  sr.next = 0;
  return 18;
}

} // namespace platform

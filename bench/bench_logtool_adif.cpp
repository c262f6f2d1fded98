// tavo-log adif-import and adif-export over 100,000 contacts: the import
// into an empty log keeps both index files and stores every fourth contact's
// NOTES in the memo file; the export writes them all back out.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "adif/adif.h"
#include "errors/errors.h"
#include "logtool/adif.h"
#include "logtool/common.h"
#include "table/table.h"

namespace {

double Seconds(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

std::string Contacts(size_t n) {
  std::mt19937 rng(7);
  const char* modes[] = {"SSB", "CW", "FM", "FT8"};
  std::string out = "generated\n<EOH>\n";
  for (size_t i = 0; i < n; ++i) {
    char buf[16];
    std::string line;
    adif::PutField(line, "CALL", "K" + std::to_string(rng() % 10) + "X" + std::to_string(i));
    std::snprintf(buf, sizeof buf, "2024%02u%02u", unsigned(1 + i % 12), unsigned(1 + i % 28));
    adif::PutField(line, "QSO_DATE", buf);
    std::snprintf(buf, sizeof buf, "%02u%02u", unsigned(i / 60 % 24), unsigned(i % 60));
    adif::PutField(line, "TIME_ON", buf);
    std::snprintf(buf, sizeof buf, "%.3f", 28.0 + double(rng() % 1700) / 1000);
    adif::PutField(line, "FREQ", buf);
    adif::PutField(line, "MODE", modes[i % 4]);
    adif::PutField(line, "TEN_TEN", std::to_string(1 + i));
    adif::PutField(line, "NAME", "Operator");
    adif::PutField(line, "QTH", "Somewhere");
    if (i % 4 == 0) adif::PutField(line, "NOTES", "Worked on 10 m.\r\nQSL via bureau.");
    out += line + "<EOR>\n";
  }
  return out;
}

} // namespace

int main() {
  namespace fs = std::filesystem;
  std::random_device rd;
  fs::path dir = fs::temp_directory_path() / ("tavo-bench-adif-" + std::to_string(rd()));
  errors::HaltOnError = false;
  table::InitTable();
  const size_t n = 100000;
  fs::create_directories(dir);
  std::string in = (dir / "in.adi").string(), out = (dir / "out.adi").string();
  {
    std::string text = Contacts(n);
    std::ofstream(in, std::ios::binary).write(text.data(), std::streamsize(text.size()));
  }
  fs::path log = dir / "log";
  if (logtool::RunCreate({log.string(), {}}) != 0) return 1;

  std::FILE* keep = std::freopen("/dev/null", "w", stdout); // the summary lines
  auto t0 = std::chrono::steady_clock::now();
  int rc0 = logtool::RunAdifImport({log.string(), {"--dry-run", in}});
  double dry = Seconds(t0);
  t0 = std::chrono::steady_clock::now();
  int rc = logtool::RunAdifImport({log.string(), {in}});
  double import = Seconds(t0);
  t0 = std::chrono::steady_clock::now();
  int rc2 = logtool::RunAdifExport({log.string(), {out}});
  double exported = Seconds(t0);
  (void)keep;
  std::fprintf(stderr,
               "adif-import --dry-run of %zu contacts (read, map, duplicates): %.3f s%s\n"
               "adif-import of %zu contacts (both indexes, memos for a quarter): %.3f s%s\n"
               "adif-export of %zu contacts: %.3f s, %.1f MB%s\n",
               n, dry, rc0 == 0 ? "" : " (FAILED)", n, import, rc == 0 ? "" : " (FAILED)", n,
               exported, double(fs::file_size(out)) / 1e6, rc2 == 0 ? "" : " (FAILED)");
  fs::remove_all(dir);
  return rc == 0 && rc2 == 0 ? 0 : 1;
}

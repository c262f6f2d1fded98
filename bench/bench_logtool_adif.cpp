// tavo-log adif-import and adif-export over 100,000 contacts: the import
// into an empty log keeps both index files and stores every fourth contact's
// NOTES in the memo file; the export writes them all back out (--quick:
// 5,000 contacts). Checked outside the timing: the log holds every contact
// (read back from the table), the dry run added nothing, and the export
// holds every contact and every note.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "adif/adif.h"
#include "bench_options.h"
#include "errors/errors.h"
#include "log/layout.h"
#include "logtool/adif.h"
#include "logtool/common.h"
#include "table/table.h"

namespace {

// The steady clock cannot jump when the system time is set, so a difference is always a real
// duration.
double Seconds(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The fixed seed makes every run import the same text. Contact i can be told from its own fields,
// a call ending in "X<i>" and the number i + 1, which is what CheckLog relies on.
std::string ContactsText(size_t n) {
  std::mt19937 rng(7);
  const char* modes[] = {"SSB", "CW", "FM", "FT8"};
  std::string out = "generated\n<EOH>\n";
  for (size_t i = 0; i < n; ++i) {
    char buf[16];
    std::string line;
    adif::PutField(line, "CALL", "K" + std::to_string(rng() % 10) + "X" + std::to_string(i));
    // Days stop at 28, so each month gets a valid date: i = 30 gives month 7, day 3, "20240703".
    std::snprintf(buf, sizeof buf, "2024%02u%02u", unsigned(1 + i % 12), unsigned(1 + i % 28));
    adif::PutField(line, "QSO_DATE", buf);
    // One contact a minute, wrapping after a day: i = 1500 gives "0100".
    std::snprintf(buf, sizeof buf, "%02u%02u", unsigned(i / 60 % 24), unsigned(i % 60));
    adif::PutField(line, "TIME_ON", buf);
    // Yields 28.000 to 29.699.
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

size_t Contacts(int argc, char** argv) {
  benchopt::Parse(argc, argv, "[--quick]");
  return benchopt::Size<size_t>(100000, 5000);
}

// The table engine is handed this buffer's address in CheckLog, and GotoRecord's record is read
// from it, so it has to outlive the open table.
logbook::LogBuffer ReadBack;

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The log's table as read back: `n` records, contact i with the call ending
// "X<i>", number i + 1, and a memo for every fourth.
void CheckLog(const std::filesystem::path& log, size_t n, const char* after) {
  // Closing first makes the counts below come from a table opened here.
  table::CloseDatabases();
  table::Use((log / "TAVO.DBF").string(), &ReadBack, sizeof ReadBack);
  if (errors::ErrorCode != 0)
    benchopt::Fail(std::string("the log does not open: ") + errors::ErrorMessage);
  benchopt::Check(size_t(table::RecCount()) == n,
                  "after " + std::string(after) + " the log holds " +
                      std::to_string(table::RecCount()) + " of " + std::to_string(n) + " contacts");
  // Samples about 200 records: 100,000 contacts give a step of 501, 5,000 a step of 26. Both steps
  // reach contacts with and without a memo. With n = 0, as after the dry run, only the count is
  // checked.
  for (size_t i = 0; i < n; i += 1 + n / 200) {
    // Record numbers start at 1, and the import is expected to keep the order of the input file.
    table::GotoRecord(int32_t(i + 1));
    std::string call = ReadBack.call.str(), number = ReadBack.number.str();
    // Cuts the padding; a field without a space is kept whole, since find then returns npos.
    call = call.substr(0, call.find(' '));
    number = number.substr(0, number.find(' '));
    const std::string tail = "X" + std::to_string(i);
    // The size test must come first, or the unsigned subtraction would wrap and compare would
    // throw. The "X" keeps contact 5 from matching a call that ends in "X15". The digit before it
    // is random and is not compared.
    if (call.size() < tail.size() ||
        call.compare(call.size() - tail.size(), tail.size(), tail) != 0 ||
        number != std::to_string(i + 1) || (ReadBack.info.get() != 0) != (i % 4 == 0))
      benchopt::Fail("record " + std::to_string(i + 1) + " is not contact " + std::to_string(i) +
                     ": " + call + " " + number);
  }
  table::CloseDatabases();
}

} // namespace

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  std::random_device rd;
  fs::path dir = fs::temp_directory_path() / ("tavo-bench-adif-" + std::to_string(rd()));
  errors::HaltOnError = false;
  table::InitTable();
  const size_t n = Contacts(argc, argv);
  fs::create_directories(dir);
  std::string in = (dir / "in.adi").string(), out = (dir / "out.adi").string();
  {
    // The block frees the text, and the temporary stream closes the file at the end of its
    // statement, before the import reads it.
    std::string text = ContactsText(n);
    std::ofstream(in, std::ios::binary).write(text.data(), std::streamsize(text.size()));
  }
  fs::path log = dir / "log";
  if (logtool::RunCreate({log.string(), {}}) != 0) return 1;

  // Stdout stays redirected to the end, which is why the figures go to stderr.
  std::FILE* keep = std::freopen("/dev/null", "w", stdout); // the summary lines
  auto t0 = std::chrono::steady_clock::now();
  // The dry run has to precede the real import: only on the still empty log does a count of 0 show
  // that it added nothing.
  int rc0 = logtool::RunAdifImport({log.string(), {"--dry-run", in}});
  double dry = Seconds(t0);
  CheckLog(log, 0, "the dry run");
  t0 = std::chrono::steady_clock::now();
  int rc = logtool::RunAdifImport({log.string(), {in}});
  double import = Seconds(t0);
  CheckLog(log, n, "the import");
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
  std::ifstream exported_in(out, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(exported_in)), {});
  // Either case of the end marker counts. The notes are rounded up because contact 0 has one: 5
  // contacts would carry 2, at 0 and 4.
  benchopt::Check(Count(text, "<EOR>") + Count(text, "<eor>") == n &&
                      Count(text, "Worked on 10 m.") == (n + 3) / 4,
                  "the export holds every contact and every note");
  fs::remove_all(dir);
  return rc0 == 0 && rc == 0 && rc2 == 0 ? 0 : 1;
}

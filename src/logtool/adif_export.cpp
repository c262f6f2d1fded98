// tavo-log adif-export [--quiet] [FILE]: every record not marked deleted, in
// file order, as an ADIF file (stdout when FILE is absent or "-").
#include <chrono>
#include <cstdio>

#include "errors/errors.h"
#include "logtool/adif.h"
#include "memo/memo.h"
#include "platform/files.h"
#include "platform/process.h"
#include "table/table.h"

namespace logtool {

namespace {

// The time is UTC, date digits first, then a blank and the time of day: 07:08:09 gives 070809.
// Taking the whole days off the whole seconds leaves that time.
std::string Timestamp() {
  using namespace std::chrono;
  auto now = floor<seconds>(system_clock::now());
  auto day = floor<days>(now);
  year_month_day ymd{day};
  hh_mm_ss hms{now - day};
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d%02u%02u %02ld%02ld%02ld", int(ymd.year()),
                unsigned(ymd.month()), unsigned(ymd.day()), long(hms.hours().count()),
                long(hms.minutes().count()), long(hms.seconds().count()));
  return buf;
}

// Output to stdout or a file, in large writes.
struct Output {
  bool toStdout = true;
  platform::File file;
  // The first write error stays here; Flush then writes nothing more and the export loop stops on
  // it.
  uint16_t code = 0;
  std::string pending;

  void Flush() {
    if (pending.empty() || code != 0) return;
    if (toStdout) {
      if (std::fwrite(pending.data(), 1, pending.size(), stdout) != pending.size()) code = 101;
    } else {
      code = platform::FileWrite(file, pending.data(), pending.size());
    }
    pending.clear();
  }
  void Put(const std::string& s) {
    pending += s;
    // The threshold is 1,048,576 bytes; a shorter rest waits in pending until the final Flush.
    if (pending.size() >= (1u << 20)) Flush();
  }
};

} // namespace

int RunAdifExport(const Args& args) {
  std::vector<std::string> rest;
  bool quiet = false;
  for (const std::string& a : args.rest) {
    if (a == "--quiet")
      quiet = true;
    else
      rest.push_back(a);
  }
  if (rest.size() > 1) {
    Complain("adif-export takes at most one file name");
    return 2;
  }
  std::string target = rest.empty() ? "-" : rest[0];
  // A lone "-" passes and means stdout; a file name that begins with a dash has to be given as
  // ./-name.
  if (target.size() > 1 && target[0] == '-') {
    Complain("adif-export: unknown option " + target);
    return 2;
  }
  memo::InitMemo();
  static logbook::LogBuffer buffer;
  int status = 0;
  // The log is opened before the target is created, so a log that cannot be opened leaves an
  // existing file of that name untouched.
  if (!OpenLogForAdif(args.dir, buffer, status, false)) return status;

  Output out;
  if (target != "-") {
    out.toStdout = false;
    if (uint16_t rc = platform::FileCreate(target, out.file); rc != 0) {
      table::CloseDatabases();
      Complain("cannot create " + target + " (DOS result " + std::to_string(rc) + ")");
      return 1;
    }
  }
  out.Put(adif::WriteHeader("Ten-Ten contacts exported by Tavo", Timestamp()));
  table::WorkArea* wa = table::Current();
  Progress progress;
  progress.on = !quiet && platform::StderrIsTerminal();
  progress.total = uint64_t(wa->recordCount);
  adif::Contact c;
  int failed = 0;
  bool memoFailed = false;
  long written = 0, unmapped = 0;
  for (int32_t r = 1; r <= wa->recordCount && out.code == 0; ++r) {
    table::GetDbfRecord(r, *wa);
    if (errors::ErrorCode != 0) {
      failed = ReportEngineError();
      break;
    }
    if (wa->fileRecord[0] == '*') continue;
    if (!StoredContact(*wa, true, c)) {
      // A damaged memo reference costs that contact its NOTES, not the export.
      ReportEngineError();
      Complain("record " + std::to_string(r) + " is written without its Info memo");
      memoFailed = true;
      // Cleared so that the check after the next read does not take this failure for its own; info
      // is emptied because part of the memo may already be in it.
      errors::ErrorCode = 0;
      c.info.clear();
    }
    bool unmappedMode = false;
    out.Put(adif::WriteContact(c, &unmappedMode));
    ++written;
    if (unmappedMode) ++unmapped;
    progress.Show(r, uint64_t(r));
  }
  progress.Erase();
  // Must come before the close: text below the write threshold is still in pending.
  out.Flush();
  if (out.toStdout) {
    if (std::fflush(stdout) != 0) out.code = 101;
  } else {
    uint16_t rc = platform::FileClose(out.file);
    // A close error counts only when no write failed before it, so the earlier cause is the one
    // reported.
    if (out.code == 0) out.code = rc;
  }
  table::CloseDatabases();
  if (out.code != 0) {
    Complain("cannot write " + (out.toStdout ? std::string("the output") : target) +
             " (DOS result " + std::to_string(out.code) + ")");
    // A partial file is removed so that it is not mistaken for a whole export; what went to stdout
    // cannot be taken back.
    if (!out.toStdout) platform::FileDelete(target);
    return 1;
  }
  if (failed != 0) {
    if (!out.toStdout) platform::FileDelete(target);
    return failed;
  }
  // On stderr, as stdout may be the file itself.
  std::fprintf(stderr, "%ld contact%s exported, %ld mode%s written as APP_TAVO_MODE\n", written,
               written == 1 ? "" : "s", unmapped, unmapped == 1 ? "" : "s");
  // Skipped memos leave the file in place but still give exit status 1, so a script can notice.
  return memoFailed ? 1 : 0;
}

} // namespace logtool

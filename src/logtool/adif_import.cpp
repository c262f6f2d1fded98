// tavo-log adif-import [--all] [--dry-run] FILE...: appends the contacts of
// ADIF files to the log through the table engine, so both index files are
// kept up, with NOTES (else COMMENT) in the memo file. Skips duplicates
// (callsign, date and time to the minute) and, without --all, contacts
// without a Ten-Ten number.
#include <cstdio>
#include <unordered_set>

#include "errors/dates.h"
#include "errors/errors.h"
#include "index/index.h"
#include "log/keys.h"
#include "logtool/adif.h"
#include "memo/format.h"
#include "memo/memo.h"
#include "platform/files.h"
#include "table/table.h"

namespace logtool {

namespace {

struct Source {
  std::string name;
  std::string bytes;
};

struct Counts {
  long imported = 0, duplicates = 0, noNumber = 0, shortened = 0;
  std::vector<std::string> unread; // "FILE byte N, line L"
};

std::string Plural(long n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string DuplicateKey(const adif::Contact& c) {
  std::string call;
  for (char ch : c.call) {
    if (ch == ' ') continue;
    call += (ch >= 'a' && ch <= 'z') ? char(ch - 'a' + 'A') : ch;
  }
  std::string time = adif::TimeToAdif(c.time);
  if (time.empty()) time = c.time;
  return call + '|' + c.date + '|' + time;
}

uint16_t ReadWhole(const std::string& path, std::string& bytes) {
  platform::File f;
  uint16_t rc = platform::FileOpen(path, f, true);
  if (rc != 0) return rc;
  uint64_t size = 0;
  rc = platform::FileSize(f, size);
  if (rc == 0 && size > (uint64_t(1) << 32)) rc = 8; // not enough memory
  if (rc == 0) {
    bytes.resize(size_t(size));
    rc = platform::FileRead(f, bytes.data(), bytes.size());
  }
  platform::FileClose(f);
  return rc;
}

// Opens both index files as the log does, building one that is missing or
// must be rebuilt.
bool OpenIndexes(const std::string& dir) {
  struct Order {
    const char* file;
    std::string (*key)();
  } orders[] = {{"tavo.ind", logbook::NumberKey}, {"tavc.ind", logbook::CallKey}};
  int n = 1;
  for (const Order& o : orders) {
    std::string path = dir + "/" + o.file;
    uint8_t attr = 0;
    // A missing index is built; so is one that a cut-off run left marked as
    // being changed, or whose count is not the table's.
    if (platform::GetFileAttr(platform::ResolvePath(path), attr) != 0 ||
        ndx::IndexNeedsRebuild(path, table::RecCount()))
      ndx::MakeIndex(o.key, path);
    if (errors::ErrorCode == 0) ndx::Set_Index_To(path + " NOCACHE", n, o.key);
    if (errors::ErrorCode != 0) return false;
    ++n;
  }
  return true;
}

// After a failed append: cut a partly written record off the end of the
// table, so that the file holds exactly `count` whole records and its header
// says so.
void RepairTable(const std::string& path, int32_t count) {
  platform::File f;
  if (platform::FileOpen(path, f) != 0) return;
  uint8_t h[12] = {};
  uint64_t size = 0;
  if (platform::FileReadAt(f, 0, h, sizeof h) == 0 && platform::FileSize(f, size) == 0) {
    uint64_t headerLength = h[8] | h[9] << 8, recordLength = h[10] | h[11] << 8;
    uint64_t end = headerLength + uint64_t(count) * recordLength;
    uint8_t last = 0;
    if (size > end) platform::FileReadAt(f, end, &last, 1);
    if (size > end + 1 || (size == end + 1 && last != 26)) {
      if (platform::FileSeek(f, end) == 0 && platform::FileTruncate(f) == 0) {
        static const uint8_t eof = 26;
        platform::FileWriteAt(f, end, &eof, 1); // may fail on a full disk: not needed
      }
    }
    uint8_t c[4] = {uint8_t(count), uint8_t(count >> 8), uint8_t(count >> 16),
                    uint8_t(count >> 24)};
    platform::FileWriteAt(f, 4, c, 4);
  }
  platform::FileClose(f);
}

struct Importer {
  std::string dir;
  bool all = false, dryRun = false;
  logbook::LogBuffer rec;
  std::unordered_set<std::string> seen;
  Counts counts;
  table::WorkArea* wa = nullptr;
  bool indexTouched = false; // a failure came after the record was in the table

  // Appends one contact; false with the engine error set when it fails.
  bool Store(const adif::Contact& c) {
    table::ClearRecord();
    if (!c.date.empty()) rec.date.set(table::DateToBuffer(c.date.c_str()));
    rec.time.set(c.time);
    rec.call.set(c.call);
    rec.freq.set(c.freq);
    rec.mode.set(c.mode);
    rec.number.set(c.number);
    rec.subd.set(c.submitted);
    rec.name.set(c.name);
    rec.qth.set(c.qth);
    int32_t block = 0;
    if (!c.info.empty()) {
      memo::MemoSlot* slot = memo::CurrentMemo();
      if (!slot) {
        errors::RaiseError(1019, table::CurrentDbfName() + " No Memo Field [adif-import]");
        return false;
      }
      memo::WriteOutcome w = memo::AppendMemo(slot->file, c.info, int(c.info.size()), false, 0);
      if (w.code != 0) {
        errors::RaiseError(w.code, memo::MemoFileName());
        return false;
      }
      block = w.block;
    }
    rec.info.set(block);
    int32_t before = wa->recordCount;
    table::Append();
    if (wa->recordCount != before) indexTouched = errors::ErrorCode != 0;
    // The engines write the table's and the indexes' headers with every
    // record, so a run cut off between two contacts leaves true files.
    return errors::ErrorCode == 0;
  }

  // false when the log could not be written (the error is reported).
  bool ImportFile(const Source& src) {
    adif::Document doc = adif::ReadAdi(src.bytes);
    seen.reserve(seen.size() + doc.records.size());
    for (const adif::Problem& p : doc.problems) {
      std::string where =
          src.name + " byte " + std::to_string(p.offset) + ", line " + std::to_string(p.line);
      Complain(src.name + ": the record at byte " + std::to_string(p.offset) + " (line " +
               std::to_string(p.line) + ") could not be read: " + p.message);
      counts.unread.push_back(where);
    }
    if (doc.records.empty() && doc.problems.empty() && !doc.hasHeader) {
      bool blank = src.bytes.find_first_not_of(" \t\r\n") == std::string::npos;
      Complain(src.name + (blank ? " is empty" : " holds no ADIF data"));
      counts.unread.push_back(src.name + (blank ? " (empty)" : " (no ADIF data)"));
    }
    for (const adif::Record& r : doc.records) {
      adif::Imported im = adif::ReadContact(r);
      if (!im.longNumber.empty()) {
        // Cut, it would be another member's number: treated as none.
        if (!all) {
          Complain(src.name + ": the contact at line " + std::to_string(r.line) +
                   " is skipped: its number does not fit the log (" + im.longNumber + ")");
          ++counts.noNumber;
          continue;
        }
        im.contact.info.push_back(im.longNumber);
      }
      if (!im.hasNumber && !all) {
        ++counts.noNumber;
        continue;
      }
      if (!seen.insert(DuplicateKey(im.contact)).second) {
        ++counts.duplicates;
        continue;
      }
      if (!dryRun && !Store(im.contact)) return false;
      ++counts.imported;
      counts.shortened += im.shortened;
    }
    return true;
  }
};

std::string Summary(const Counts& c, bool dryRun) {
  std::string s = dryRun ? "dry run, nothing changed: " : "";
  s += Plural(c.imported, "contact", "contacts") + (dryRun ? " to import, " : " imported, ");
  s += Plural(c.duplicates, "duplicate", "duplicates") + " skipped, ";
  s += Plural(c.noNumber, "contact", "contacts") + " without a number skipped, ";
  s += Plural(c.shortened, "field", "fields") + " shortened or dropped, ";
  s += Plural(long(c.unread.size()), "record", "records") + " not read";
  if (!c.unread.empty()) {
    s += " (";
    for (size_t i = 0; i < c.unread.size(); ++i) s += (i ? "; " : "") + c.unread[i];
    s += ")";
  }
  return s;
}

} // namespace

int RunAdifImport(const Args& args) {
  static Importer im; // holds the 80-byte record buffer the table is opened over
  im = Importer{};
  im.dir = args.dir;
  std::vector<Source> sources;
  for (const std::string& a : args.rest) {
    if (a == "--all") {
      im.all = true;
    } else if (a == "--dry-run") {
      im.dryRun = true;
    } else if (a.size() > 1 && a[0] == '-' && a != "-") {
      Complain("adif-import: unknown option " + a);
      return 2;
    } else {
      sources.push_back({a, ""});
    }
  }
  if (sources.empty()) {
    Complain("adif-import needs at least one ADIF file");
    return 2;
  }
  // Every file is read before the log is touched: a missing one changes nothing.
  for (Source& s : sources) {
    if (uint16_t rc = ReadWhole(s.name, s.bytes); rc != 0) {
      Complain("cannot read " + s.name + " (DOS result " + std::to_string(rc) +
               "); nothing was imported");
      return rc <= 255 ? rc : 1;
    }
  }

  memo::InitMemo();
  ndx::InitIndex();
  int status = 0;
  if (!OpenLogForAdif(im.dir, im.rec, status, !im.dryRun)) return status;
  im.wa = table::Current();
  if (!im.dryRun && !OpenIndexes(im.dir)) {
    status = ReportEngineError();
    table::CloseDatabases();
    return status;
  }
  for (int32_t r = 1; r <= im.wa->recordCount; ++r) {
    table::GetDbfRecord(r, *im.wa);
    if (errors::ErrorCode != 0) {
      status = ReportEngineError();
      table::CloseDatabases();
      return status;
    }
    if (im.wa->fileRecord[0] == '*') continue;
    adif::Contact c;
    StoredContact(*im.wa, false, c);
    im.seen.insert(DuplicateKey(c));
  }

  // Dates go into the buffer with four-digit years, so no century is guessed.
  bool fourDigits = errors::FourDigitYears;
  errors::FourDigitYears = true;
  bool written = true;
  for (const Source& s : sources)
    if (!(written = im.ImportFile(s))) break;
  errors::FourDigitYears = fourDigits;

  if (!written) {
    status = ReportEngineError();
    int32_t count = im.wa->recordCount;
    bool reindex = im.indexTouched;
    table::CloseDatabases();
    errors::ErrorCode = 0;
    RepairTable(TablePath(im.dir), count);
    // A failed append leaves the indexes marked as being changed, whether or
    // not it reached their nodes.
    for (const char* name : {"/tavo.ind", "/tavc.ind"})
      reindex = reindex || ndx::IndexNeedsRebuild(im.dir + name, count);
    if (reindex) {
      // The record is in the table but its keys may not be: build both
      // index files anew from the table.
      table::Use(UseText(TablePath(im.dir)), nullptr, 0);
      if (errors::ErrorCode == 0) ndx::MakeIndex(logbook::NumberKey, im.dir + "/tavo.ind");
      if (errors::ErrorCode == 0) ndx::MakeIndex(logbook::CallKey, im.dir + "/tavc.ind");
      bool rebuilt = errors::ErrorCode == 0;
      table::CloseDatabases();
      if (!rebuilt) Complain("the index files could not be rebuilt: run tavo-log reindex");
    }
    std::printf("%s\n", Summary(im.counts, false).c_str());
    Complain("import stopped: the contacts before the failing one are in the log");
    return status;
  }
  table::CloseDatabases();
  if (errors::ErrorCode != 0) {
    status = ReportEngineError();
    std::printf("%s\n", Summary(im.counts, im.dryRun).c_str());
    return status;
  }
  std::printf("%s\n", Summary(im.counts, im.dryRun).c_str());
  return im.counts.unread.empty() ? 0 : 1;
}

} // namespace logtool

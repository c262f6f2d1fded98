// tavo-log adif-import [--all] [--dry-run] [--quiet] FILE...: appends the
// contacts of ADIF files to the log through the table engine, with NOTES
// (else COMMENT) in the memo file. Skips duplicates (callsign, date and time
// to the minute) and, without --all, contacts without a Ten-Ten number.
// The files are read in chunks, never whole. The first contacts go in with
// their keys; past BulkAfter contacts (and a hundredth of the log) both
// index files are marked as being changed and closed, the rest are appended
// alone, and both indexes are built anew at the end by the index builder (a
// kill in between leaves them marked: the next open rebuilds them). Files
// are often sorted, and sorted keys inserted one by one leave a tree that
// stays a chain; a build is balanced.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "errors/dates.h"
#include "errors/errors.h"
#include "index/index.h"
#include "log/keys.h"
#include "log/open.h"
#include "logtool/adif.h"
#include "logtool/adif_reader.h"
#include "memo/format.h"
#include "memo/memo.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/process.h"
#include "table/table.h"

namespace logtool {

namespace {

constexpr long BulkAfter = 1000;
// Memory the keys of a bulk import may take, held as the records go in and
// sorted at the end: a log of about 1,200,000 contacts. A larger one drops
// them and is built through the heap's paged sort.
constexpr size_t BuildMemory = size_t(56) << 20;

struct Source {
  std::string name;
  platform::File file;
  uint64_t size = 0;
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

uint16_t OpenSource(Source& s) {
  uint16_t rc = platform::FileOpen(s.name, s.file, true);
  if (rc != 0) return rc;
  rc = platform::FileSize(s.file, s.size);
  if (rc != 0) platform::FileClose(s.file);
  return rc;
}

uint64_t Mix(uint64_t h) {
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdULL;
  h ^= h >> 33;
  return h;
}

uint64_t HashOf(const std::string& key) {
  uint64_t h = 1469598103934665603ULL;
  for (unsigned char c : key) h = (h ^ c) * 1099511628211ULL;
  return h == 0 ? 1 : h;
}

// Duplicates without the contacts in memory: 8 bytes a contact in an
// open-addressing table. A slot holds the high half of the key's mixed
// 64-bit hash, whose top bits are the slot's home, and the record the key
// was stored as; a match is confirmed against the stored record. A contact
// not stored (a dry run) keeps 31 more bits of the hash instead, as a
// negative number.
struct DuplicateTable {
  struct Slot {
    uint32_t tag = 0; // 0: empty
    int32_t rec = 0;
  };
  std::vector<Slot> slots;
  int bits = 0; // slots.size() == 1 << bits
  size_t used = 0;

  static uint32_t TagOf(uint64_t h) { return uint32_t(Mix(h) >> 32) | 1u; }
  static int32_t Unstored(uint64_t h) { return ~int32_t(Mix(h) & 0x7FFFFFFF); }
  size_t Home(uint32_t tag) const { return size_t(tag >> (32 - bits)); }

  void Put(uint64_t h, int32_t rec) { Place({TagOf(h), rec > 0 ? rec : Unstored(h)}); }
  void Place(Slot s) {
    if ((used + 1) * 4 > slots.size() * 3) Grow();
    size_t mask = slots.size() - 1, i = Home(s.tag);
    while (slots[i].tag != 0) i = (i + 1) & mask;
    slots[i] = s;
    ++used;
  }
  void Grow() {
    bits = slots.empty() ? 10 : bits + 1;
    std::vector<Slot> old(size_t(1) << bits);
    old.swap(slots);
    used = 0;
    for (const Slot& s : old)
      if (s.tag != 0) Place(s);
  }
  // Whether a stored key with hash h is the same key: same(rec) confirms.
  template <class Same> bool Holds(uint64_t h, Same same) const {
    if (slots.empty()) return false;
    const uint32_t tag = TagOf(h);
    size_t mask = slots.size() - 1, i = Home(tag);
    for (; slots[i].tag != 0; i = (i + 1) & mask)
      if (slots[i].tag == tag &&
          (slots[i].rec < 0 ? slots[i].rec == Unstored(h) : same(slots[i].rec)))
        return true;
    return false;
  }
};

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
  bool all = false, dryRun = false, quiet = false;
  logbook::LogBuffer rec;
  DuplicateTable seen;
  Counts counts;
  table::WorkArea* wa = nullptr;
  bool indexTouched = false; // a failure came after the record was in the table
  bool bulk = false;         // the indexes are closed, marked, to be rebuilt
  // In bulk the records and their memos are held and written many at a
  // time, memos first: a record never names a memo that is not written.
  std::string pending;              // file records not yet written
  std::vector<uint8_t> pendingCuts; // fields shortened in each of them
  memo::MemoBatch memos;
  bool held = false; // the last contact stored went into pending
  // The keys of the records appended in bulk, while they fit BuildMemory.
  ndx::HeldKeys keys{{logbook::NumberKey, logbook::CallKey}, {}, 0, 0};
  bool holding = true;
  int32_t startCount = 0;
  long seenRecords = 0;
  uint64_t bytesBefore = 0; // of the files already read
  Progress progress;

  // Marks both indexes as being changed and closes them: from here on the
  // records go in alone.
  bool StartBulk() {
    ndx::BeginKeyUpdate(true);
    if (errors::ErrorCode != 0) return false;
    ndx::CloseIndexes(table::CurrentArea);
    if (errors::ErrorCode != 0) return false;
    bulk = true;
    return true;
  }

  // The records held in bulk, 256 (19 KB) at a time: large enough that the
  // writes cost little, small enough that a cut loses few.
  static constexpr size_t BatchRecords = 256;
  // About 8 MB of table and memos (a quarter of the contacts with memos).
  static constexpr int WritebackBatches = 256;
  int batchesSinceWriteback = 0;
  int32_t HeldRecords() const { return int32_t(pending.size() / wa->recordLength); }

  // Writes the held memos, then the held records; false with the engine
  // error set when it fails, and the contacts that are not in the table no
  // longer counted.
  bool Flush() {
    if (pending.empty()) return true;
    const int32_t held = HeldRecords(), before = wa->recordCount;
    if (uint16_t rc = memo::FlushMemos(memo::CurrentMemo()->file, memos); rc != 0) {
      errors::RaiseError(rc, memo::MemoFileName());
    } else {
      table::AppendFileRecords(*wa, pending);
    }
    const int32_t landed = wa->recordCount - before;
    for (int32_t i = landed; i < held; ++i) {
      --counts.imported;
      counts.shortened -= pendingCuts[size_t(i)];
    }
    pending.clear();
    pendingCuts.clear();
    // Now and then the table and the memos start on their way to the disk,
    // while the reader is ahead: the sync at the end then has little left.
    if (++batchesSinceWriteback == WritebackBatches) {
      batchesSinceWriteback = 0;
      platform::FileStartWriteback(wa->file);
      if (memo::MemoSlot* slot = memo::CurrentMemo()) platform::FileStartWriteback(slot->file);
    }
    return errors::ErrorCode == 0;
  }

  // The memo block of c's Info lines (0 for none); false with the engine
  // error set when it fails.
  bool StoreMemo(const adif::Contact& c, int32_t& block) {
    block = 0;
    if (c.info.empty()) return true;
    memo::MemoSlot* slot = memo::CurrentMemo();
    if (!slot) {
      errors::RaiseError(1019, table::CurrentDbfName() + " No Memo Field [adif-import]");
      return false;
    }
    memo::WriteOutcome w = bulk
                               ? memo::AddMemo(slot->file, memos, c.info)
                               : memo::AppendMemo(slot->file, c.info, int(c.info.size()), false, 0);
    if (w.code != 0) {
      errors::RaiseError(w.code, memo::MemoFileName());
      return false;
    }
    block = w.block;
    return true;
  }

  // Appends one contact (in bulk: holds it); false with the engine error
  // set when it fails.
  bool Store(const adif::Contact& c, int shortened) {
    held = false;
    if (!bulk && counts.imported >= BulkAfter && counts.imported > startCount / 100 && !StartBulk())
      return false;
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
    if (!StoreMemo(c, block)) return false;
    rec.info.set(block);
    if (bulk) {
      if (!table::StoreRecord(*wa, false, "Append")) return false;
      pending.append(reinterpret_cast<const char*>(wa->fileRecord), wa->recordLength);
      pendingCuts.push_back(uint8_t(std::min(shortened, 255)));
      held = true; // from here on a failure is counted by Flush
      if (holding) HoldKeys();
      return pending.size() < BatchRecords * wa->recordLength || Flush();
    }
    int32_t before = wa->recordCount;
    table::Append();
    if (wa->recordCount != before) indexTouched = errors::ErrorCode != 0;
    // The engines write the table's and the indexes' headers with every
    // record, so a run cut off between two contacts leaves true files.
    return errors::ErrorCode == 0;
  }

  // Bytes the held keys take and a build in memory would take beyond them.
  size_t HeldBytes() const {
    return size_t(keys.count) * (logbook::NumberKeyLength + logbook::CallKeyLength);
  }
  size_t BuildBytes() const {
    return HeldBytes() +
           ndx::MemoryToBuildInMemory(keys.makers, wa->recordCount + HeldRecords(), keys.count);
  }
  // The keys of the record just stored, made from the stored bytes as a
  // build would make them.
  void HoldKeys() {
    table::LoadRecord(*wa);
    ndx::HoldKeys(keys, wa->recordCount + HeldRecords());
    if (keys.count % 4096 == 0 && BuildBytes() > BuildMemory) {
      keys = ndx::HeldKeys{keys.makers, {}, 0, 0};
      holding = false;
    }
  }

  // Whether the log (or this run) holds a contact with that key.
  bool IsDuplicate(const std::string& key, uint64_t h) {
    return seen.Holds(h, [&](int32_t r) {
      if (r > wa->recordCount) { // held, not yet written
        size_t at = size_t(r - wa->recordCount - 1) * wa->recordLength;
        if (at + wa->recordLength > pending.size()) return false;
        std::memcpy(wa->fileRecord, pending.data() + at, wa->recordLength);
      } else {
        table::GetDbfRecord(r, *wa);
        if (errors::ErrorCode != 0) {
          errors::ErrorCode = 0;
          return false;
        }
      }
      adif::Contact stored;
      StoredContact(*wa, false, stored);
      return DuplicateKey(stored) == key;
    });
  }

  void Contact(const std::string& name, adif::Imported& im, uint32_t line, bool& failed) {
    if (!im.longNumber.empty()) {
      // Cut, it would be another member's number: treated as none.
      if (!all) {
        Complain(name + ": the contact at line " + std::to_string(line) +
                 " is skipped: its number does not fit the log (" + im.longNumber + ")");
        ++counts.noNumber;
        return;
      }
      im.contact.info.push_back(im.longNumber);
    }
    if (!im.hasNumber && !all) {
      ++counts.noNumber;
      return;
    }
    std::string key = DuplicateKey(im.contact);
    uint64_t h = HashOf(key);
    if (IsDuplicate(key, h)) {
      ++counts.duplicates;
      return;
    }
    ++counts.imported;
    counts.shortened += im.shortened;
    if (!dryRun && !Store(im.contact, im.shortened)) {
      if (!held) {
        --counts.imported;
        counts.shortened -= im.shortened;
      }
      failed = true;
      return;
    }
    seen.Put(h, dryRun ? 0 : wa->recordCount + HeldRecords());
  }

  // false when the log could not be written (the error is reported).
  bool ImportFile(Source& src) {
    adif::ByteSource bytes;
    bytes.size = src.size;
    bytes.read = [&](uint64_t at, char* to, size_t n) {
      size_t moved = 0;
      return platform::FileReadAt(src.file, at, to, n, &moved) == 0 && moved == n;
    };
    long records = 0, problems = 0;
    bool failed = false;
    ContactHandlers h;
    h.problem = [&](adif::Problem& p) {
      ++problems;
      Complain(src.name + ": the record at byte " + std::to_string(p.offset) + " (line " +
               std::to_string(p.line) + ") could not be read: " + p.message);
      counts.unread.push_back(src.name + " byte " + std::to_string(p.offset) + ", line " +
                              std::to_string(p.line));
    };
    h.contact = [&](adif::Imported& im, uint32_t line, uint64_t offset) {
      ++records;
      Contact(src.name, im, line, failed);
      progress.Show(++seenRecords, bytesBefore + offset);
      return !failed;
    };
    adif::ReadOutcome out = ReadContactsBeside(bytes, h);
    bytesBefore += src.size;
    if (!failed && !Flush()) failed = true;
    if (failed) return false;
    if (out.readFailed) {
      Complain("cannot read " + src.name + " to its end");
      counts.unread.push_back(src.name + " (read failed)");
    } else if (records == 0 && problems == 0 && !out.hasHeader) {
      bool blank = true;
      for (uint64_t at = 0; at < src.size && blank; at += 4096) {
        char buf[4096];
        size_t n = size_t(std::min<uint64_t>(sizeof buf, src.size - at)), moved = 0;
        if (platform::FileReadAt(src.file, at, buf, n, &moved) != 0) break;
        for (size_t i = 0; i < moved && blank; ++i)
          blank = buf[i] == ' ' || buf[i] == '\t' || buf[i] == '\r' || buf[i] == '\n';
      }
      Complain(src.name + (blank ? " is empty" : " holds no ADIF data"));
      counts.unread.push_back(src.name + (blank ? " (empty)" : " (no ADIF data)"));
    }
    return true;
  }

  // After a bulk import: both indexes built anew from the table, each into
  // a work file renamed into place.
  bool FinishBulk() {
    if (!bulk) return true;
    seen = DuplicateTable{}; // its memory is the builder's now

    const std::vector<ndx::KeyMaker>& makers = keys.makers;
    const std::vector<std::string> names{dir + "/tavo.ind", dir + "/tavc.ind"};
    // Both in one pass with the keys in memory when they fit what a whole
    // life's log needs; a larger table goes through the heap's paged sort.
    if (holding && BuildBytes() <= BuildMemory) {
      ndx::MakeIndexes(makers, names, &keys);
    } else {
      keys = ndx::HeldKeys{keys.makers, {}, 0, 0};
      for (size_t i = 0; i < makers.size() && errors::ErrorCode == 0; ++i)
        ndx::MakeIndex(makers[i], names[i]);
    }
    return errors::ErrorCode == 0;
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
    // The first places; every one was told on stderr as it came.
    const size_t shown = 10;
    for (size_t i = 0; i < c.unread.size() && i < shown; ++i) s += (i ? "; " : "") + c.unread[i];
    if (c.unread.size() > shown) s += "; " + std::to_string(c.unread.size() - shown) + " more";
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
    } else if (a == "--quiet") {
      im.quiet = true;
    } else if (a.size() > 1 && a[0] == '-' && a != "-") {
      Complain("adif-import: unknown option " + a);
      return 2;
    } else {
      sources.push_back({a, {}, 0});
    }
  }
  if (sources.empty()) {
    Complain("adif-import needs at least one ADIF file");
    return 2;
  }
  auto closeSources = [&] {
    for (Source& s : sources)
      if (platform::FileIsOpen(s.file)) platform::FileClose(s.file);
  };
  // Every file is opened before the log is touched: a missing one changes nothing.
  for (Source& s : sources) {
    if (uint16_t rc = OpenSource(s); rc != 0) {
      Complain("cannot read " + s.name + " (DOS result " + std::to_string(rc) +
               "); nothing was imported");
      closeSources();
      return rc <= 255 ? rc : 1;
    }
    im.progress.total += s.size;
  }
  im.progress.on = !im.quiet && platform::StderrIsTerminal();

  memo::InitMemo();
  ndx::InitIndex();
  int status = 0;
  if (!OpenLogForAdif(im.dir, im.rec, status, !im.dryRun)) {
    closeSources();
    return status;
  }
  im.wa = table::Current();
  if (!im.dryRun && !OpenIndexes(im.dir)) {
    status = ReportEngineError();
    table::CloseDatabases();
    closeSources();
    return status;
  }
  im.startCount = im.wa->recordCount;
  for (int32_t r = 1; r <= im.wa->recordCount; ++r) {
    table::GetDbfRecord(r, *im.wa);
    if (errors::ErrorCode != 0) {
      status = ReportEngineError();
      table::CloseDatabases();
      closeSources();
      return status;
    }
    if (im.wa->fileRecord[0] == '*') continue;
    adif::Contact c;
    StoredContact(*im.wa, false, c);
    im.seen.Put(HashOf(DuplicateKey(c)), r);
  }

  // Dates go into the buffer with four-digit years, so no century is guessed.
  bool fourDigits = errors::FourDigitYears;
  errors::FourDigitYears = true;
  bool written = true;
  for (Source& s : sources)
    if (!(written = im.ImportFile(s))) break;
  errors::FourDigitYears = fourDigits;
  im.progress.Erase();
  closeSources();
  if (written && !im.FinishBulk()) {
    // The records are all in; the indexes stay marked and are rebuilt by
    // the next open.
    status = ReportEngineError();
    table::CloseDatabases();
    std::printf("%s\n", Summary(im.counts, false).c_str());
    Complain("the index files could not be built: run tavo-log reindex");
    return status;
  }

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
  // One sync at the end: every contact counted as imported is on the disk.
  if (!im.dryRun) logbook::SyncLog();
  if (errors::ErrorCode == 0) table::CloseDatabases();
  if (errors::ErrorCode != 0) {
    status = ReportEngineError();
    table::CloseDatabases();
    std::printf("%s\n", Summary(im.counts, im.dryRun).c_str());
    return status;
  }
  std::printf("%s\n", Summary(im.counts, im.dryRun).c_str());
  return im.counts.unread.empty() ? 0 : 1;
}

} // namespace logtool

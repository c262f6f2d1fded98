// The check that ends tavo-log reindex. The indexes were just built from the
// table, so rather than holding every record's key as check does (records x
// key length bytes), each index's (record, key) pairs are compared with the
// table's by fingerprint: one pass over the table, one over each index file,
// besides the tree walk of the index check without keys. Everything else is
// checked as check does it. Memory stays that of a few buffers and one bit
// per node, whatever the log's size.
#include "logtool/reindex_check.h"
#include "errors/errors.h"
#include "index/index_check.h"
#include "index/index_fingerprint.h"
#include "log/keys.h"
#include "logtool/check.h"
#include "platform/files.h"
#include "table/commit.h"
#include "table/table.h"

namespace logtool {

namespace {

// One pass over the table: memo references, dates, and each order's
// fingerprint of the keys its records must have. False at the first thing
// check would report.
bool ReadTable(const std::string& dbf, MemoCheck& memo, ndx::Fingerprint* want) {
  errors::ErrorCode = 0;
  table::Use(UseText(dbf) + " READONLY", nullptr, 0);
  if (errors::ErrorCode != 0) {
    table::CloseDatabases();
    return false;
  }
  struct Closer {
    ~Closer() { table::CloseDatabases(); }
  } closer;
  if (!LayoutProblems(dbf).empty()) return false;
  const table::WorkArea* wa = table::Current();
  if (!wa->hasMemo) return false;
  int info = 0;
  while (wa->fields[info].type != 'M') ++info; // the layout has one
  const table::FieldDesc& memoField = wa->fields[info];
  std::vector<std::string> problems;
  const int32_t n = table::RecCount();
  for (int32_t r = 1; r <= n; ++r) {
    table::GotoRecord(r);
    if (errors::ErrorCode != 0) return false;
    MemoCheckRef(memo, r, reinterpret_cast<const char*>(wa->fileRecord + memoField.offset),
                 memoField.length);
    CheckDates(*wa, r, dbf, problems);
    if (!problems.empty()) return false;
    for (size_t i = 0; i < OrderCount; ++i) {
      std::string key = Orders[i].key(); // the key makers keep their width
      key.resize(size_t(Orders[i].length), ' ');
      ndx::FingerprintAdd(want[i], r, reinterpret_cast<const uint8_t*>(key.data()),
                          Orders[i].length);
    }
  }
  return true;
}

} // namespace

bool RebuiltLogSound(const std::string& dir) {
  const std::string dbf = TablePath(dir);
  std::vector<std::string> problems;
  if (table::CommitPending(platform::ResolvePath(dbf))) return false;
  if (!CheckTableFile(dbf, problems) || !problems.empty()) return false;
  MemoCheck memo;
  MemoCheckBegin(memo, platform::ResolvePath(MemoPath(dir)));
  ndx::Fingerprint want[OrderCount];
  const bool read = ReadTable(dbf, memo, want);
  MemoCheckEnd(memo, problems);
  if (!read || !problems.empty()) return false;
  for (size_t i = 0; i < OrderCount; ++i) {
    const Order& o = Orders[i];
    const std::string path = platform::ResolvePath(dir + "/" + o.file);
    // The walk finds every fault of the tree; with it sound, its nodes are
    // 1 .. the header's count, and equal fingerprints (which count the
    // pairs) mean each record has one node, holding its key.
    if (!ndx::CheckIndexShape(path, o.length).empty()) return false;
    ndx::Fingerprint have;
    if (!ndx::IndexFingerprint(path, o.length, have) || !(have == want[i])) return false;
  }
  return true;
}

} // namespace logtool

/*
 * Replaces a group of files as one unit by recording the planned renames in an intent file before
 * doing them. CommitWorkFiles writes that record, renames, and deletes it last. After an
 * interruption, FinishCommit reads the record back through ReadIntent and does the renames still
 * outstanding, while CommitPending only asks whether such a record exists. The disk holds all the
 * state, so the order of syncs, renames and deletes is what makes recovery possible.
 */
#include "table/commit.h"

#include "platform/files.h"
#include "table/workarea.h"

namespace table {

namespace {

const char kFirstLine[] = "tavo pack intent 1\n";
const char kLastLine[] = "end\n";

// Keeps the trailing slash, so a bare name can be appended directly; a path without a slash gives
// an empty prefix.
std::string DirOf(const std::string& path) {
  size_t s = path.rfind('/');
  return s == std::string::npos ? std::string() : path.substr(0, s + 1);
}
std::string NameOf(const std::string& path) {
  size_t s = path.rfind('/');
  return s == std::string::npos ? path : path.substr(s + 1);
}

// The pairs of a complete intent file; false when there is none or it was
// cut off (or is not one).
bool ReadIntent(const std::string& tablePath, std::vector<WorkFile>& out) {
  out.clear();
  platform::File f;
  if (platform::FileOpenRegular(IntentPath(tablePath), f, true) != 0) return false;
  char buf[4096];
  size_t got = 0;
  platform::FileReadAt(f, 0, buf, sizeof buf, &got);
  platform::FileClose(f);
  std::string text(buf, got);
  const std::string first = kFirstLine, last = kLastLine;
  if (text.rfind(first, 0) != 0 || text.size() < first.size() + last.size() ||
      text.compare(text.size() - last.size(), last.size(), last) != 0)
    return false;
  const std::string dir = DirOf(tablePath);
  size_t at = first.size();
  const size_t end = text.size() - last.size();
  while (at < end) {
    size_t nl = text.find('\n', at);
    // A final pair that runs straight into the end marker has its newline past end, and is
    // rejected.
    if (nl == std::string::npos || nl > end) return false;
    std::string line = text.substr(at, nl - at);
    size_t tab = line.find('\t');
    // Both names must be present and free of slashes, which keeps every rename inside the table's
    // directory.
    if (tab == std::string::npos || tab == 0 || tab + 1 == line.size() ||
        line.find('/') != std::string::npos)
      return false;
    out.push_back({dir + line.substr(0, tab), dir + line.substr(tab + 1)});
    at = nl + 1;
  }
  // A header and end marker with no pairs between them count as no intent.
  return !out.empty();
}

bool Exists(const std::string& path) {
  uint8_t attr = 0;
  return platform::GetFileAttr(path, attr) == 0;
}

} // namespace

std::string IntentPath(const std::string& tablePath) {
  return PathWithoutExtension(tablePath) + ".PK$";
}

uint16_t CommitWorkFiles(const std::string& tablePath, const std::vector<WorkFile>& files,
                         bool& renamed) {
  renamed = false;
  const std::string intent = IntentPath(tablePath);
  std::string text = kFirstLine;
  for (const WorkFile& w : files) text += NameOf(w.from) + "\t" + NameOf(w.to) + "\n";
  text += kLastLine;
  // This drops any earlier intent, so an interrupted commit has to go through FinishCommit before
  // a new one starts.
  platform::FileDelete(intent);
  platform::File f;
  uint16_t rc = platform::FileCreateNew(intent, f);
  if (rc != 0) return rc;
  rc = platform::FileWriteAt(f, 0, text.data(), text.size());
  if (rc == 0) rc = platform::FileSyncData(f);
  uint16_t closed = platform::FileClose(f);
  // The file is closed whatever happened before, but the earliest error is the one reported.
  if (rc == 0) rc = closed;
  // The intent's directory entry must be durable too, or a rename could survive a crash that loses
  // the record of it.
  if (rc == 0) rc = platform::DirSync(intent);
  if (rc != 0) {
    platform::FileDelete(intent);
    return rc;
  }
  for (const WorkFile& w : files) {
    rc = platform::FileReplace(w.from, w.to);
    if (rc != 0) {
      // Once one file has been replaced, the intent is the only record of the remaining renames,
      // so it has to stay.
      if (!renamed) platform::FileDelete(intent);
      return rc;
    }
    renamed = true;
  }
  // Deleting the intent before this sync could leave a crash with some renames lost and nothing to
  // redo them from.
  rc = platform::DirSync(tablePath);
  if (rc != 0) return rc;
  // The renames are on the disk: the intent has done its work.
  platform::FileDelete(intent);
  return 0;
}

bool CommitPending(const std::string& tablePath) {
  std::vector<WorkFile> files;
  return ReadIntent(tablePath, files);
}

uint16_t FinishCommit(const std::string& tablePath, const std::vector<std::string>& workFiles,
                      bool& finished) {
  finished = false;
  std::vector<WorkFile> files;
  const std::string intent = IntentPath(tablePath);
  if (ReadIntent(tablePath, files)) {
    for (const WorkFile& w : files) {
      if (!Exists(w.from)) continue; // renamed before the cut
      // An error leaves the intent and the remaining work files in place, so a later call can
      // resume with those still present.
      if (uint16_t rc = platform::FileReplace(w.from, w.to); rc != 0) return rc;
    }
    if (uint16_t rc = platform::DirSync(tablePath); rc != 0) return rc;
    finished = true;
  }
  // Without a complete intent no rename was due, so the old files stand and the leftover work
  // files are discarded.
  if (Exists(intent)) platform::FileDelete(intent);
  for (const std::string& p : workFiles)
    if (Exists(p)) platform::FileDelete(p);
  return 0;
}

} // namespace table

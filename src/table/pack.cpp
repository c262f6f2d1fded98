// Pack: removes the records marked deleted by copying the kept ones into a
// new file that replaces the table in one rename.
#include "table/pack.h"

#include <vector>

#include "errors/errors.h"
#include "platform/console.h"
#include "platform/files.h"
#include "table/fields.h"
#include "table/navigate.h"
#include "table/slots.h"
#include "table/workarea.h"

namespace table {

namespace {

bool EscapeOn() { return Settings.EscapeEnabled && Settings.EscapeEnabled(); }

// Reads one key event; Esc gives true. An extended key's second code is
// taken with it.
bool ReadEsc() {
  uint8_t k = errors::WaitKey();
  if (k == 0) {
    errors::WaitKey();
    return false;
  }
  return k == 27;
}

bool AskAbort() {
  int row = Settings.MessageRow ? Settings.MessageRow() : 1;
  platform::GotoXY(1, row);
  platform::ConsoleWriteLn();
  platform::ConsoleWrite("Abort Pack? [y/n] ");
  for (;;) {
    uint8_t k = errors::WaitKey();
    if (k == 'Y' || k == 'y') return true;
    if (k == 'N' || k == 'n') return false;
    if (k == 0) errors::WaitKey();
  }
}

// Cuts the file after `kept` records, writes the end-of-file byte, the
// header with the new count, and sets the state back to unchanged.
bool Finish(WorkArea& wa, int32_t kept) {
  static const uint8_t eofByte = 26;
  wa.state = Appended;
  uint64_t end = uint64_t(wa.headerLength) + uint64_t(kept) * wa.recordLength;
  DropReadAhead(wa);
  uint16_t rc = platform::FileSeek(wa.file, end);
  if (rc == 0) rc = platform::FileTruncate(wa.file);
  if (rc == 0) rc = platform::FileWriteAt(wa.file, end, &eofByte, 1);
  if (rc != 0) {
    errors::RaiseError(rc, "Error packing " + wa.fileName);
    return false;
  }
  wa.recordCount = kept;
  if (RewriteHeader(wa, "Error packing " + wa.fileName) != 0) return false;
  wa.state = Unchanged;
  return true;
}

// The packed table is written to a file beside the table (the name with the
// last character of its extension replaced by "$") and renamed over it in
// one step: a kill or a failure at any moment leaves either the old table
// or the packed one, never records moved half way.
struct PackedCopy {
  std::string path;
  platform::File file;
  bool created = false;
  ~PackedCopy() {
    if (platform::FileIsOpen(file)) platform::FileClose(file);
    if (created) platform::FileDelete(path);
  }
};

// Y to the abort question: the pack stops with the table untouched.
bool AbortWanted() { return EscapeOn() && errors::KeyWaiting() && ReadEsc() && AskAbort(); }

} // namespace

std::string PackCopyPath(const std::string& path) {
  size_t slash = path.rfind('/');
  size_t dot = path.rfind('.');
  bool extension = dot != std::string::npos && (slash == std::string::npos || dot > slash) &&
                   dot + 1 < path.size() && path.back() != '$';
  return extension ? path.substr(0, path.size() - 1) + "$" : path + "$";
}

uint16_t TakeNewTableFile(WorkArea& wa) {
  platform::File packed;
  uint16_t rc = platform::FileOpenRegular(wa.file.path, packed);
  // The new file takes the writer's lock before the old one, and with it
  // the old lock, is let go.
  if (rc == 0) rc = platform::FileLock(packed, true);
  if (rc != 0) {
    if (platform::FileIsOpen(packed)) platform::FileClose(packed);
    return rc;
  }
  DropHeaderMap(wa); // the old file's header
  platform::FileClose(wa.file);
  wa.file = packed;
  DropReadAhead(wa); // records of the old file
  return 0;
}

void Pack() {
  WorkArea* wa = Guard("Pack");
  if (!wa) return;
  errors::ErrorCode = 0;
  if (wa->recordCount == 0) return;
  const std::string failure = "Error packing " + wa->fileName;
  const int32_t count = wa->recordCount;
  PackedCopy copy;
  int32_t kept = 0;
  uint64_t at = wa->headerLength;
  for (int32_t r = 1; r <= count; ++r) {
    if (AbortWanted()) {
      GoBottom();
      return;
    }
    if (Settings.Progress) Settings.Progress(r, count);
    GetDbfRecord(r, *wa);
    if (errors::ErrorCode != 0) return;
    bool deleted = wa->fileRecord[0] == '*';
    if (deleted && !copy.created) {
      // The first deleted record: the copy starts with the header and the
      // records before it.
      copy.path = PackCopyPath(wa->file.path);
      platform::FileDelete(copy.path); // left by a pack that was killed
      uint16_t rc = platform::FileCreateNew(copy.path, copy.file);
      if (rc != 0) {
        errors::RaiseError(rc, failure);
        return;
      }
      copy.created = true;
      std::vector<uint8_t> head(size_t(wa->headerLength) + size_t(kept) * wa->recordLength);
      rc = platform::FileReadAt(wa->file, 0, head.data(), head.size());
      if (rc == 0) rc = platform::FileWriteAt(copy.file, 0, head.data(), head.size());
      if (rc != 0) {
        errors::RaiseError(rc, failure);
        return;
      }
      at = head.size();
    }
    if (deleted) continue;
    ++kept;
    if (copy.created) {
      uint16_t rc = platform::FileWriteAt(copy.file, at, wa->fileRecord, wa->recordLength);
      if (rc != 0) {
        errors::RaiseError(rc, failure);
        return;
      }
      at += wa->recordLength;
    }
  }
  if (!copy.created) {
    // Nothing to remove: the header and the end-of-file byte are rewritten.
    if (!Finish(*wa, kept)) return;
  } else {
    // Finish the copy (count, date, end-of-file byte, the table's mode),
    // mark the indexes as being changed, and put the copy in place.
    static const uint8_t eofByte = 26;
    uint32_t mode = 0;
    uint16_t rc = platform::FileWriteAt(copy.file, at, &eofByte, 1);
    if (rc == 0) rc = platform::FileGetMode(wa->file.path, mode);
    if (rc == 0) rc = platform::FileSetMode(copy.file, mode);
    if (rc != 0) {
      errors::RaiseError(rc, failure);
      return;
    }
    platform::File old = wa->file;
    wa->file = copy.file;
    wa->recordCount = kept;
    rc = RewriteHeader(*wa, failure);
    wa->file = old;
    if (rc != 0) return;
    if (AnyIndexOpen() && Index.BeginKeyUpdate) {
      Index.BeginKeyUpdate(true);
      if (errors::ErrorCode != 0) {
        wa->recordCount = count;
        return;
      }
    }
    // On the disk before it is renamed into place, and the rename with it: a
    // power cut then finds the old table or the whole new one.
    rc = platform::FileSyncData(copy.file);
    uint16_t closed = platform::FileClose(copy.file);
    if (rc == 0) rc = closed;
    if (rc == 0) rc = platform::FileReplace(copy.path, wa->file.path);
    if (rc != 0) {
      wa->recordCount = count;
      errors::RaiseError(rc, failure);
      return;
    }
    copy.created = false;
    rc = platform::DirSync(wa->file.path);
    if (rc == 0) rc = TakeNewTableFile(*wa);
    if (rc != 0) {
      errors::RaiseError(rc, failure);
      return;
    }
    wa->state = Unchanged;
  }
  if (kept > 0) {
    GetDbfRecord(1, *wa);
    if (errors::ErrorCode != 0) return;
    LoadRecord(*wa);
    wa->recNo = 1;
    wa->bof = wa->eof = false;
  } else {
    BlankBuffer(*wa);
    wa->bof = wa->eof = true;
    wa->recNo = 0;
  }
  // The indexes are rebuilt before the memo file is packed, so that they
  // match the table whether the memo pack succeeds or not (the memo pack
  // only renumbers memo fields, which no key is made of).
  if (AnyIndexOpen() && Index.REINDEX) {
    Index.REINDEX();
    if (errors::ErrorCode != 0) return;
  }
  if (wa->hasMemo && Memo.PackMemoFile) Memo.PackMemoFile();
}

void Peek(int32_t rec, uint8_t field, std::string& text) {
  text.clear();
  WorkArea* wa = Guard("Peek");
  if (!wa) return;
  if (rec < 1 || rec > wa->recordCount || field > wa->fieldCount) return;
  uint64_t pos = uint64_t(wa->headerLength) + uint64_t(rec - 1) * wa->recordLength;
  size_t n = 1;
  if (field > 0) {
    pos += wa->fields[field - 1].offset;
    n = wa->fields[field - 1].length;
  }
  char buf[256];
  size_t got = 0;
  uint16_t rc = platform::FileReadAt(wa->file, pos, buf, n, &got);
  if (rc != 0) {
    errors::ErrorCode = rc;
    return;
  }
  text.assign(buf, got);
}

void Poke(int32_t rec, uint8_t field, const std::string& text) {
  WorkArea* wa = Guard("Poke");
  if (!wa) return;
  if (rec < 1 || rec > wa->recordCount || field > wa->fieldCount) return;
  uint64_t pos = uint64_t(wa->headerLength) + uint64_t(rec - 1) * wa->recordLength;
  size_t n = text.empty() ? 0 : 1;
  if (field > 0) {
    pos += wa->fields[field - 1].offset;
    n = text.size() < wa->fields[field - 1].length ? text.size() : wa->fields[field - 1].length;
  }
  if (n == 0) return;
  uint16_t rc = platform::FileWriteAt(wa->file, pos, text.data(), n);
  if (rc != 0) {
    DropReadAhead(*wa);
    errors::ErrorCode = rc;
    return;
  }
  NoteRecordBytes(*wa, pos, text.data(), n);
}

} // namespace table

// Pack: removes the records marked deleted by moving the kept ones down in
// place (no temporary file), then cuts the file behind the last kept record.
#include "table/pack.h"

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

} // namespace

void Pack() {
  WorkArea* wa = Guard("Pack");
  if (!wa) return;
  errors::ErrorCode = 0;
  if (wa->recordCount == 0) return;
  int32_t kept = 0, gap = 0;
  int32_t count = wa->recordCount;
  bool aborted = false;
  for (int32_t r = 1; r <= count; ++r) {
    if (!aborted && EscapeOn() && errors::KeyWaiting() && ReadEsc() && AskAbort()) {
      if (gap == 0) {
        // Nothing has moved: the table is exactly as it was.
        GoBottom();
        return;
      }
      // Records have moved: the rest of the file moves down as it is,
      // deleted ones included, so every record is present exactly once.
      aborted = true;
    }
    GetDbfRecord(r, *wa);
    if (errors::ErrorCode != 0) return;
    bool deleted = wa->fileRecord[0] == '*';
    if (!deleted || aborted) {
      ++kept;
      if (gap > 0) {
        PutDbfRecord(gap, *wa);
        if (errors::ErrorCode != 0) return;
        ++gap;
      }
    } else if (gap == 0) {
      // From here on records move and the count drops: the indexes are
      // marked as being changed until the rebuild below replaces them.
      if (AnyIndexOpen() && Index.BeginKeyUpdate) {
        Index.BeginKeyUpdate(true);
        if (errors::ErrorCode != 0) return;
      }
      gap = r;
    }
  }
  if (!Finish(*wa, kept)) return;
  if (aborted) {
    // Record numbers changed: the indexes must follow; the memo file is
    // left for a complete pack.
    if (AnyIndexOpen() && Index.REINDEX) Index.REINDEX();
    if (errors::ErrorCode == 0) GoBottom();
    return;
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
  if (wa->hasMemo && Memo.PackMemoFile) {
    Memo.PackMemoFile();
    if (errors::ErrorCode != 0) return;
  }
  if (AnyIndexOpen() && Index.REINDEX) Index.REINDEX();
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
  if (rc != 0) errors::ErrorCode = rc;
}

} // namespace table

// Navigation and update: physical order, or the controlling index's order
// when the index engine has an index open on the work area.
#include "table/navigate.h"

#include "errors/errors.h"
#include "platform/files.h"
#include "table/fields.h"
#include "table/slots.h"
#include "table/workarea.h"

namespace table {

namespace {

std::string Quoted(const WorkArea& wa) { return "\"" + wa.fileName + "\""; }

// Hooks of the index engine are optional. Calling an empty std::function would throw, so an unset
// hook is passed over as if it had nothing to do.
void Call(const std::function<void()>& f) {
  if (f) f();
}

// With no hook set the fallback comes back as the answer. Skip passes the current record as
// fallback, so a missing NextKey or PrevKey reads as the end of the order instead of looping.
int32_t CallRec(const std::function<int32_t()>& f, int32_t fallback) { return f ? f() : fallback; }

// An index call that failed has abandoned the operation: its error stays
// in ErrorCode for the caller and nothing after it runs.
bool IndexFailed() { return errors::ErrorCode != 0; }

// The keys of the record just read; one reached through the controlling
// index is checked against the node that led to it.
void StoreKeysOf(bool reached) {
  Call(reached && Index.StoreReachedKeys ? Index.StoreReachedKeys : Index.StoreKeys);
}

// Reads record n and loads the buffer; false when reading failed.
bool ReadAndLoad(WorkArea& wa, int32_t n) {
  // The reset matters: the check after the read takes any nonzero ErrorCode as this read's
  // failure, so an older error would keep the buffer from being loaded.
  errors::ErrorCode = 0;
  GetDbfRecord(n, wa);
  if (errors::ErrorCode != 0) return false;
  LoadRecord(wa);
  return true;
}

void TopOrBottom(const char* context, bool top) {
  WorkArea* wa = Guard(context);
  if (!wa) return;
  errors::ErrorCode = 0;
  if (wa->recordCount == 0) return;
  bool ordered = IndexesOpen();
  bool upkeep = ordered || AnyIndexOpen();
  int32_t n = top ? 1 : wa->recordCount;
  if (ordered) {
    n = CallRec(top ? Index.FindFirstRec : Index.FindLastRec, n);
    if (IndexFailed()) return;
  }
  if (!ReadAndLoad(*wa, n)) return;
  if (upkeep) StoreKeysOf(ordered);
}

} // namespace

void GoTop() { TopOrBottom("GoTop", true); }
void GoBottom() { TopOrBottom("GoBottom", false); }

void Skip(int32_t n) {
  WorkArea* wa = Guard("SKIP()");
  if (!wa) return;
  errors::ErrorCode = 0;
  // An empty table says so, rather than that it is past its end.
  if (wa->recordCount == 0) {
    wa->bof = wa->eof = true;
    errors::RaiseError(212, "Database " + Quoted(*wa) + " is empty. [SKIP]");
    return;
  }
  if (wa->eof && n >= 0) {
    errors::RaiseError(212, "Database " + Quoted(*wa) + " is past EOF. [SKIP]");
    return;
  }
  if (n == 0) {
    ReadAndLoad(*wa, wa->recNo);
    return;
  }
  if (wa->bof && n < 0) return;
  wa->bof = wa->eof = false;
  int32_t p = wa->recNo;
  int32_t k = 0;
  bool idx = IndexesOpen();
  bool upkeep = idx || AnyIndexOpen();
  bool hitEnd = false;
  while (k != n && !hitEnd) {
    if (n > 0) {
      if (idx) {
        int32_t q = CallRec(Index.NextKey, p);
        if (IndexFailed()) return;
        hitEnd = q == p;
        p = q;
      } else if (++p > wa->recordCount) {
        hitEnd = true;
        p = wa->recordCount;
      }
      if (hitEnd) break; // nothing new to read past the end
      if (!ReadAndLoad(*wa, p)) return;
      ++k;
    } else {
      if (idx) {
        int32_t q = CallRec(Index.PrevKey, p);
        if (IndexFailed()) return;
        hitEnd = q == p;
        p = q;
      } else if (--p < 1) {
        hitEnd = true;
        p = 1;
      }
      if (hitEnd) break;
      if (!ReadAndLoad(*wa, p)) return;
      --k;
    }
  }
  if (hitEnd && n > 0) {
    wa->recNo = wa->recordCount + 1;
    wa->eof = true;
    BlankBuffer(*wa);
    if (idx) {
      Call(Index.SyncToRecord);
      if (IndexFailed()) return;
    }
  } else if (hitEnd && n < 0) {
    GoTop();
    if (errors::ErrorCode != 0) return;
    wa->bof = true;
    if (idx) {
      Call(Index.SetIndexAtFirst);
      if (IndexFailed()) return;
    }
  }
  if (upkeep) StoreKeysOf(idx && !hitEnd);
}

void Go(int32_t n) {
  WorkArea* wa = Guard("GO()");
  if (!wa) return;
  errors::ErrorCode = 0;
  std::string message =
      "Invalid record number = " + std::to_string(n) + " Database " + Quoted(*wa) + " [GO]";
  if (wa->recordCount == 0) {
    wa->bof = wa->eof = true;
    BlankBuffer(*wa);
    errors::RaiseError(212, message);
    return;
  }
  wa->bof = wa->eof = false;
  // Numbers outside 1 to recordCount put the area at EOF as well as raising the error, so Go(0)
  // ends with recNo at recordCount + 1.
  if (n < 1 || n > wa->recordCount) {
    wa->recNo = wa->recordCount + 1;
    wa->eof = true;
    errors::RaiseError(212, message);
    return;
  }
  if (!ReadAndLoad(*wa, n)) return;
  if (IndexesOpen()) {
    // The record was reached by number, not through the index, so the index has to be brought to
    // it before the keys are stored.
    Call(Index.SyncToRecord);
    if (IndexFailed()) return;
  }
  if (AnyIndexOpen()) Call(Index.StoreKeys);
}

bool dEOF() {
  WorkArea* wa = Guard("dEOF");
  if (!wa) return false;
  // When an index controls the order, its own position decides; the area's flag is the answer only
  // without one or without the hook.
  if (IndexesOpen() && Index.IndexAtLast) return Index.IndexAtLast();
  return wa->eof;
}

bool dBOF() {
  WorkArea* wa = Guard("dBOF");
  if (!wa) return false;
  if (IndexesOpen() && Index.IndexAtFirst) return Index.IndexAtFirst();
  return wa->bof;
}

int32_t RecNo() {
  WorkArea* wa = Guard("RecNo");
  return wa ? wa->recNo : 0;
}

int32_t RecCount() {
  WorkArea* wa = Guard("RecCount");
  return wa ? wa->recordCount : 0;
}

void Append() {
  WorkArea* wa = Guard("Append");
  if (!wa) return;
  errors::ErrorCode = 0;
  if (!StoreRecord(*wa, false, "Append")) return;
  bool idx = AnyIndexOpen();
  // The indexes are marked as being changed before the table grows: a kill
  // between the two writes leaves them marked, never short of a key.
  if (idx && Index.BeginKeyUpdate) {
    Index.BeginKeyUpdate(true);
    if (IndexFailed()) return;
  }
  PutDbfRecord(wa->recordCount + 1, *wa);
  if (errors::ErrorCode != 0) return;
  LoadRecord(*wa);
  wa->recNo = wa->recordCount;
  wa->eof = wa->bof = false;
  if (idx) {
    Call(Index.AppendKeys);
    if (IndexFailed()) return;
    Call(Index.StoreKeys);
  }
}

void Replace() {
  WorkArea* wa = Guard("Replace");
  if (!wa) return;
  errors::ErrorCode = 0;
  if (wa->recNo < 1) {
    errors::RaiseError(212, "Database " + Quoted(*wa) + " is empty. [REPLACE]");
    return;
  }
  if (wa->recNo > wa->recordCount) {
    errors::RaiseError(212, "Database " + Quoted(*wa) + " is at EOF. [REPLACE]");
    return;
  }
  bool idx = AnyIndexOpen();
  if (!StoreRecord(*wa, true, "Replace")) return;
  if (idx && Index.BeginKeyUpdate) {
    // Keys are made from the record as it will be stored.
    LoadRecord(*wa);
    Index.BeginKeyUpdate(false);
    if (IndexFailed()) return;
  }
  PutDbfRecord(wa->recNo, *wa);
  if (errors::ErrorCode != 0) return;
  LoadRecord(*wa);
  if (idx) {
    Call(Index.ReplaceKeys);
    if (IndexFailed()) return;
    Call(Index.StoreKeys);
  }
}

static void SetDeletion(const char* context, bool on) {
  WorkArea* wa = Guard(context);
  if (!wa) return;
  errors::ErrorCode = 0;
  // With no current record, at EOF or in an empty table, the call does nothing and leaves
  // ErrorCode 0.
  if (wa->recNo < 1 || wa->recNo > wa->recordCount) return;
  // The flag lives in both forms of the record, 1 or 0 in the buffer and "*" or blank in the file
  // record, and both have to agree.
  static_cast<uint8_t*>(wa->buffer)[0] = on ? 1 : 0;
  wa->fileRecord[0] = on ? '*' : ' ';
  // Records count from 1. With a header of 100 bytes and records of 50, record 3 starts at 100 + 2
  // * 50 = 200. The sum is done in 64 bits so that large files do not wrap.
  uint64_t pos = uint64_t(wa->headerLength) + uint64_t(wa->recNo - 1) * wa->recordLength;
  uint16_t rc = platform::FileWriteAt(wa->file, pos, wa->fileRecord, 1);
  if (rc != 0) {
    // After a failed write the file's byte is unknown, so the read-ahead copy can't be kept in
    // step and is dropped.
    DropReadAhead(*wa);
    errors::RaiseError(rc, "File:  " + wa->fileName + " [DeleteRec/RecallRec]");
    return;
  }
  NoteRecordBytes(*wa, pos, wa->fileRecord, 1);
  // Appended is kept, since Rewritten would hide that the table has grown.
  if (wa->state != Appended) wa->state = Rewritten;
}

void DeleteRec() { SetDeletion("DeleteRec", true); }
void RecallRec() { SetDeletion("RecallRec", false); }

// Answers from the record buffer, not the file, so a flag the caller has set there counts before
// it is stored.
bool Deleted() {
  WorkArea* wa = Guard("Deleted");
  return wa ? static_cast<const uint8_t*>(wa->buffer)[0] != 0 : false;
}

// Past the end is a normal position here and raises nothing, unlike in Go. A number below 1 sets
// 212 and leaves the position alone, and it is reported only when HaltOnError is set.
void GotoRecord(int32_t n) {
  errors::ErrorCode = 0;
  WorkArea* wa = Current();
  if (!wa) return;
  if (n > wa->recordCount) {
    wa->recNo = wa->recordCount + 1;
    wa->eof = true;
    BlankBuffer(*wa);
  } else if (n >= 1) {
    ReadAndLoad(*wa, n);
  } else {
    errors::ErrorCode = 212;
    if (errors::HaltOnError) errors::ReportError();
  }
}

bool RecordVisible() { return true; }

} // namespace table

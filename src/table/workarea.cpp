// Work areas: opening, choosing and closing tables.
#include "table/workarea.h"
#include "table/replace_log.h"

#include <cstring>
#include <new>

#include "errors/errors.h"
#include "platform/clock.h"
#include "platform/heap.h"
#include "platform/process.h"
#include "table/fields.h"
#include "table/navigate.h"
#include "table/slots.h"

namespace table {

// Element 0 stays unused because areas count from 1. A null entry means no table is open there,
// which is what Select(0) looks for.
WorkArea* WorkAreas[MaxWorkAreas + 1] = {};
int CurrentArea = 1;

namespace {

constexpr size_t MaxPath = 255;

std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return s;
}

std::string NamePart(const std::string& path) {
  size_t slash = path.rfind('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  size_t dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

// Trim, capitals, one trailing blank, runs of blanks folded to one.
std::string NormaliseUseText(const std::string& text) {
  // Text of blanks alone gives an empty string, which Use takes as nothing to open. Otherwise
  // "tavo  alias  x" becomes "TAVO ALIAS X ", so each word ends in a blank and can be searched for
  // with one.
  size_t b = text.find_first_not_of(' ');
  if (b == std::string::npos) return "";
  size_t e = text.find_last_not_of(' ');
  std::string s = Upper(text.substr(b, e - b + 1)) + " ";
  std::string out;
  for (char c : s)
    if (!(c == ' ' && !out.empty() && out.back() == ' ')) out += c;
  return out;
}

void FreeTableMemory(WorkArea& wa) {
  DropHeaderMap(wa);
  DropReadAhead(wa);
  wa.ahead.shrink_to_fit();
  if (wa.fileRecord) platform::FreeMem(wa.fileRecord);
  wa.fileRecord = nullptr;
  if (wa.fields) {
    for (int i = 0; i < wa.fieldCount; ++i) wa.fields[i].~FieldDesc();
    platform::FreeMem(wa.fields);
  }
  wa.fields = nullptr;
}

// Releases everything without writing a header or an end byte; saving is the work of CloseDbf,
// which CloseWorkArea runs first. A record buffer handed in by the caller of Use is not freed,
// only one marked bufferOwned.
void DestroyArea(int n) {
  WorkArea* wa = WorkAreas[n];
  if (!wa) return;
  if (wa->bufferOwned && wa->buffer) platform::FreeMem(wa->buffer);
  FreeTableMemory(*wa);
  if (platform::FileIsOpen(wa->file)) platform::FileClose(wa->file);
  wa->~WorkArea();
  platform::FreeMem(wa);
  WorkAreas[n] = nullptr;
}

} // namespace

// A dot before the last slash belongs to a directory, so "/a.b/tavo" comes back whole while
// "/a/tavo.dbf" gives "/a/tavo".
std::string PathWithoutExtension(const std::string& path) {
  size_t slash = path.rfind('/');
  size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path;
  return path.substr(0, dot);
}

WorkArea* Current() { return WorkAreas[CurrentArea]; }

// Raises error 215 and returns null when the current area is empty, so a caller must test the
// result and leave without raising its own error.
WorkArea* Guard(const char* context) {
  WorkArea* wa = WorkAreas[CurrentArea];
  if (!wa) {
    errors::RaiseError(215, std::string("No database in use [") + context +
                                "]  WorkArea = " + std::to_string(CurrentArea));
  }
  return wa;
}

int CurrentWorkArea() { return CurrentArea; }
std::string CurrentDbfName() { return Current() ? Current()->fileName : std::string(); }
std::string CurrentAlias() { return Current() ? Current()->alias : std::string(); }

void InitTable() {
  for (int i = 1; i <= MaxWorkAreas; ++i) DestroyArea(i);
  // The exit procedure lets tables still open at program end go through CloseDbf, which brings a
  // changed header up to date.
  platform::AddExitProc([] { CloseDatabases(); });
}

void OpenDbf(WorkArea& wa) {
  wa.fileName = errors::DefaultExtension(wa.fileName, "DBF");
  const std::string& name = wa.fileName;
  uint16_t rc = 0;
  for (int attempt = 1;; ++attempt) {
    rc = platform::FileOpenRegular(name, wa.file, wa.readOnly);
    if (rc != 0) {
      errors::RaiseError(rc, "Failure to open " + name + " [OpenDbf]");
      return;
    }
    // One writer at a time: two programs writing the same table (and its
    // indexes and memos) at once would corrupt them. A reader takes a shared
    // lock: it waits for no reader, and sees no writer's half-done work.
    if (platform::FileLock(wa.file, !wa.readOnly) != 0 &&
        !(Settings.WaitForLock && Settings.WaitForLock(wa.file))) {
      platform::FileClose(wa.file);
      errors::RaiseError(5, "Failure to open " + name + " (in use by another Tavo) [OpenDbf]");
      return;
    }
    // The holder may have put a new file in the table's place meanwhile (a
    // pack): the lock taken is then the old file's, which no one else reads
    // any more, and what was written to it would be lost. Open the new one.
    if (platform::FileStillNamed(wa.file) || attempt == 100) break;
    platform::FileClose(wa.file);
  }
  // A record rewrite that a kill cut off between two pages is finished first.
  if (!wa.readOnly) {
    if (uint16_t frc = FinishReplaceLog(name, wa.file); frc != 0) {
      platform::FileClose(wa.file);
      errors::RaiseError(frc, "Failure to open " + name + " [OpenDbf]");
      return;
    }
  }
  uint8_t head[MaxHeaderRead];
  size_t got = 0;
  rc = platform::FileReadAt(wa.file, 0, head, sizeof head, &got);
  // A short read is a small file; a failed one says nothing about the file.
  if (rc != 0 && (rc != 100 || platform::LastReadFailed())) {
    platform::FileClose(wa.file);
    errors::RaiseError(rc, "Error reading " + name);
    return;
  }
  auto reject = [&] {
    platform::FileClose(wa.file);
    errors::RaiseError(210, errors::TrimRight(name) + " is not a dBASE database.");
  };
  size_t first, step;
  wa.version = got > 0 ? head[0] : 0;
  if (got >= 12 && (head[0] == 3 || head[0] == 131)) {
    wa.hasMemo = head[0] == 131;
    wa.headerLength = uint16_t(head[8] | head[9] << 8);
    wa.recordLength = uint16_t(head[10] | head[11] << 8);
    if (got < wa.headerLength || wa.headerLength < 33) return reject();
    first = 32, step = 32;
  } else if (got > 0 && head[0] == 2) {
    if (got < 521) return reject();
    wa.hasMemo = false;
    wa.headerLength = 521;
    wa.recordLength = uint16_t(head[6] | head[7] << 8);
    first = 8, step = 16;
  } else {
    return reject();
  }
  // The descriptors end at the first byte 13 at a descriptor position; it
  // must lie within the header (and so within what was read).
  size_t limit = head[0] == 2 ? 521 : wa.headerLength;
  size_t count = 0, pos = first;
  while (pos < limit && head[pos] != 13) {
    if (pos + step > limit) return reject();
    ++count, pos += step;
  }
  if (pos >= limit || count == 0 || count > 255) return reject();
  // The records start where the header says: after the terminator, past at
  // most padding of zero bytes some writers add. Anything else there would be
  // read as records (shifted ones), and a write would land on the wrong bytes.
  if (head[0] != 2)
    for (size_t i = pos + 1; i < wa.headerLength; ++i)
      if (head[i] != 0) return reject();
  // Each field must fit in the record after the deletion flag.
  uint32_t running = 1;
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* d = head + first + i * step;
    char type = char(d[11]);
    uint8_t len = head[0] == 2 ? d[12] : d[16];
    std::string fname;
    for (int k = 0; k < 10 && d[k] != 0; ++k) fname += char(d[k]);
    if (type != 'C' && type != 'D' && type != 'L' && type != 'M' && type != 'N') {
      platform::FileClose(wa.file);
      errors::RaiseError(211, "Field: " + fname + " [" + std::string(1, type) + "] in " + name +
                                  " is not a valid field type.");
      return;
    }
    running += len;
  }
  if (running > wa.recordLength) return reject();
  // A record length other than the fields' would move every record after the
  // first: refused, nothing written.
  if (head[0] != 2 && running != wa.recordLength) {
    platform::FileClose(wa.file);
    errors::RaiseError(216, "Database record length " + std::to_string(wa.recordLength) +
                                " differs from its fields' " + std::to_string(running) + ": " +
                                errors::TrimRight(name) + " [OpenDbf]");
    return;
  }

  // One byte more than a record: an append writes the end-of-file byte with it.
  if (platform::MaxAvail() <= size_t(wa.recordLength) + 1) {
    platform::FileClose(wa.file);
    errors::RaiseError(217, "Not enough memory to open " + name);
    return;
  }
  wa.fileRecord = static_cast<uint8_t*>(platform::GetMem(size_t(wa.recordLength) + 1));
  wa.state = Unchanged;
  wa.fieldCount = 0;
  std::memcpy(wa.header, head, 32);
  size_t need = count * sizeof(FieldDesc);
  if (platform::MaxAvail() <= need) {
    FreeTableMemory(wa);
    platform::FileClose(wa.file);
    wa.state = Closed;
    errors::RaiseError(217, "Not enough memory to open " + name);
    return;
  }
  wa.fields = static_cast<FieldDesc*>(platform::GetMem(need));
  uint16_t offset = 1;
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* d = head + first + i * step;
    FieldDesc* f = new (&wa.fields[i]) FieldDesc();
    for (int k = 0; k < 10 && d[k] != 0; ++k) f->name += char(d[k]);
    f->type = char(d[11]);
    f->length = head[0] == 2 ? d[12] : d[16];
    f->decimals = head[0] == 2 ? d[15] : d[17];
    f->offset = offset;
    offset = uint16_t(offset + f->length);
    ++wa.fieldCount;
  }
  uint64_t size = 0;
  platform::FileSize(wa.file, size);
  uint64_t n = size > wa.headerLength ? (size - wa.headerLength) / wa.recordLength : 0;
  wa.recordCount = n > INT32_MAX ? INT32_MAX : int32_t(n);
  if (wa.recordCount > 0) {
    wa.recNo = 1;
    wa.bof = wa.eof = false;
  } else {
    wa.recNo = 0;
    wa.bof = wa.eof = true;
  }
}

void DropHeaderMap(WorkArea& wa) {
  platform::FileUnmap(wa.headMap);
  wa.mapFd = -1;
  wa.mapTried = false;
}

uint16_t StoreHeader(WorkArea& wa) {
  platform::DosDate d = platform::GetDate();
  uint8_t* h = wa.header;
  uint32_t count = uint32_t(wa.recordCount);
  if (wa.version == 2) {
    h[1] = uint8_t(count), h[2] = uint8_t(count >> 8);
    h[3] = d.month, h[4] = d.day, h[5] = uint8_t(d.year - 1900);
  } else {
    h[1] = uint8_t(d.year - 1900), h[2] = d.month, h[3] = d.day;
    for (int i = 0; i < 4; ++i) h[4 + i] = uint8_t(count >> (8 * i));
  }
  if (!wa.mapTried) {
    wa.mapTried = true;
    if (platform::FileMapShared(wa.file, 8, true, wa.headMap) == 0) wa.mapFd = wa.file.fd;
  }
  if (wa.headMap.data && wa.mapFd == wa.file.fd) {
    std::memcpy(wa.headMap.data, h, 8);
    return 0;
  }
  return platform::FileWriteAt(wa.file, 0, h, 8);
}

uint16_t RewriteHeader(WorkArea& wa, const std::string& message) {
  uint16_t rc = StoreHeader(wa);
  if (rc != 0) errors::RaiseError(rc, message);
  return rc;
}

uint16_t SyncTable() {
  WorkArea* wa = Current();
  if (!wa || !platform::FileIsOpen(wa->file)) return 0;
  return platform::FileSyncData(wa->file);
}

// Compares the stored count and the end of the file with the record count in memory. True means
// something was rewritten; false means either that nothing needed repair or that an error was
// raised.
bool RepairHeader() {
  WorkArea* wa = Guard("RepairHeader");
  if (!wa) return false;
  errors::ErrorCode = 0;
  const std::string message = "Error repairing " + wa->fileName;
  uint64_t end = uint64_t(wa->headerLength) + uint64_t(wa->recordCount) * wa->recordLength;
  uint64_t size = 0;
  uint8_t last = 0;
  size_t got = 0;
  uint16_t rc = platform::FileSize(wa->file, size);
  // The byte after the last record is read only if the file reaches that far. Otherwise got stays
  // 0 and the end counts as wrong.
  if (rc == 0 && size > end) rc = platform::FileReadAt(wa->file, end, &last, 1, &got);
  uint32_t stored = 0;
  uint8_t head[8] = {};
  if (rc == 0) rc = platform::FileReadAt(wa->file, 0, head, sizeof head);
  if (rc != 0) {
    errors::RaiseError(rc, message);
    return false;
  }
  if (wa->version == 2)
    stored = uint32_t(head[1]) | uint32_t(head[2]) << 8;
  else
    stored = uint32_t(head[4]) | uint32_t(head[5]) << 8 | uint32_t(head[6]) << 16 |
             uint32_t(head[7]) << 24;
  uint32_t expected =
      wa->version == 2 ? uint32_t(wa->recordCount) & 0xFFFF : uint32_t(wa->recordCount);
  bool endRight = size == end + 1 && got == 1 && last == 26;
  if (stored == expected && endRight) return false;
  if (!endRight) {
    static const uint8_t eofByte = 26;
    // The cut comes before the write: truncation works at the current position, hence the seek,
    // and it removes whatever follows the last record so that the byte 26 ends the file.
    rc = platform::FileSeek(wa->file, end);
    if (rc == 0) rc = platform::FileTruncate(wa->file);
    if (rc == 0) rc = platform::FileWriteAt(wa->file, end, &eofByte, 1);
    if (rc != 0) {
      errors::RaiseError(rc, message);
      return false;
    }
  }
  if (RewriteHeader(*wa, message) != 0) return false;
  return true;
}

static uint16_t WriteEofByte(WorkArea& wa) {
  static const uint8_t eofByte = 26;
  return platform::FileWriteAt(
      wa.file, uint64_t(wa.headerLength) + uint64_t(wa.recordCount) * wa.recordLength, &eofByte, 1);
}

// An appended table needs a new header and a new end byte, a rewritten one only the header, and an
// unchanged one is just closed. On failure the state and the memory are left as they were, and
// CloseWorkArea then releases them through DestroyArea.
void CloseDbf(WorkArea& wa) {
  errors::ErrorCode = 0;
  std::string kept = wa.fileName;
  std::string message = "File:  " + wa.fileName + " [CloseDbf(" + kept + ")]";
  uint16_t rc = 0;
  if (wa.state == Rewritten || wa.state == Appended) {
    rc = RewriteHeader(wa, message);
    // RewriteHeader has already raised the error.
    if (rc != 0) return;
    if (wa.state == Appended) rc = WriteEofByte(wa);
  }
  if (rc == 0) rc = platform::FileClose(wa.file);
  if (rc != 0) {
    errors::RaiseError(rc, message);
    return;
  }
  wa.state = Closed;
  FreeTableMemory(wa);
}

void CloseWorkArea() {
  WorkArea* wa = Current();
  if (!wa) return;
  // Indexes and memo go first, because their services act on the current work area and need it to
  // be still in place.
  if (AnyIndexOpen() && Index.CloseIndexes) Index.CloseIndexes();
  if (wa->hasMemo && Memo.CloseMemoFile) Memo.CloseMemoFile();
  if (wa->state != Closed) CloseDbf(*wa);
  // The work area is emptied even when closing failed: the error has been
  // reported and the file handle is given up.
  DestroyArea(CurrentArea);
}

void CloseDatabases() {
  errors::ErrorCode = 0;
  for (int i = 1; i <= MaxWorkAreas; ++i) {
    if (!WorkAreas[i]) continue;
    // CloseWorkArea acts on the current area, so each open one is made current in turn; afterwards
    // area 1 is selected.
    CurrentArea = i;
    CloseWorkArea();
  }
  CurrentArea = 1;
}

// Area 0 asks for the lowest empty area. Choosing an empty area by number is allowed, as Use needs
// one to fill; on an error the current area stays selected.
void Select(uint8_t area) {
  if (area >= 1 && area <= MaxWorkAreas) {
    CurrentArea = area;
  } else if (area == 0) {
    for (int i = 1; i <= MaxWorkAreas; ++i)
      if (!WorkAreas[i]) {
        CurrentArea = i;
        return;
      }
    errors::RaiseError(220, "No free workarea available [Select(0)]");
  } else {
    errors::RaiseError(220, "Invalid workarea selected = [Select(" + std::to_string(area) + ")]");
  }
}

void SelectAlias(const std::string& alias) {
  // Use stores aliases in capitals and cut to 10 characters, so the argument is brought to the
  // same form before comparing.
  std::string a = Upper(errors::TrimRight(alias)).substr(0, 10);
  for (int i = 1; i <= MaxWorkAreas; ++i)
    if (WorkAreas[i] && WorkAreas[i]->alias == a) {
      CurrentArea = i;
      return;
    }
  errors::RaiseError(220, "Alias name \"" + a + "\" not found. [SelectAlias]");
}

void Use(const std::string& text, void* buffer, uint16_t size) {
  errors::ErrorCode = 0;
  CloseWorkArea();
  if (errors::ErrorCode != 0) return;
  std::string s = NormaliseUseText(text);
  if (s.empty()) return;
  // The file name keeps the letter case it was given: the platform resolves
  // it against what exists (exact first, then the one entry equal ignoring
  // case), so TAVO.DBF still opens tavo.dbf while of two sibling directories
  // Log and log the one named is the one opened. Only the words after it
  // are capitals. A name in double quotes may hold blanks (directories on
  // Linux do): it is taken as it stands, and the words are looked for after
  // it.
  std::string name, words = s;
  size_t b = text.find_first_not_of(' ');
  size_t q = text[b] == '"' ? text.find('"', b + 1) : std::string::npos;
  if (q != std::string::npos && q > b + 1) {
    name = text.substr(b + 1, q - b - 1);
    words = NormaliseUseText("\" " + text.substr(q + 1));
  } else {
    name = text.substr(b, text.find(' ', b) - b);
  }
  if (words.find("LINKED LIST") != std::string::npos ||
      words.find("VIRTUAL FILE") != std::string::npos) {
    errors::RaiseError(1101, "[USE(" + s + ",<@Buffer>,<size>)]");
    return;
  }
  if ((buffer == nullptr) != (size == 0)) {
    errors::RaiseError(220, "Buffer is NIL or size is zero, attempting to open " + s + " [USE]");
    return;
  }
  std::string alias;
  size_t ap = words.find(" ALIAS ");
  if (ap != std::string::npos) {
    alias = words.substr(ap + 7, 10);
    alias = alias.substr(0, alias.find(' '));
  }
  std::string path = platform::ExpandPath(name);
  path = errors::DefaultExtension(path, "DBF");
  if (path.size() > MaxPath) {
    // A cut path would open another file: refuse it.
    errors::RaiseError(3, "Failure to open " + path.substr(0, 200) + "... [OpenDbf]");
    return;
  }
  if (alias.empty()) alias = Upper(NamePart(path)).substr(0, 10);
  // The same file named in another letter case is the same table.
  const std::string resolved = platform::ResolvePath(path);
  for (int i = 1; i <= MaxWorkAreas; ++i)
    if (i != CurrentArea && WorkAreas[i] &&
        (WorkAreas[i]->fileName == path || WorkAreas[i]->file.path == resolved)) {
      errors::RaiseError(214, "File: " + path + " is already in use. [USE]");
      return;
    }
  WorkArea local;
  local.fileName = path;
  local.readOnly = words.find(" READONLY ") != std::string::npos;
  OpenDbf(local);
  if (errors::ErrorCode != 0) return;
  if (platform::MaxAvail() < sizeof(WorkArea)) {
    CloseDbf(local);
    errors::RaiseError(217, "[USE(" + s + ",<@Buffer>,<size>)]");
    return;
  }
  WorkArea* wa = new (platform::GetMem(sizeof(WorkArea))) WorkArea(std::move(local));
  wa->alias = alias;
  WorkAreas[CurrentArea] = wa;
  // A failed step from here on empties the work area again (keeping the
  // raised error), so no table stays open over an unusable buffer.
  auto Abandon = [] {
    uint16_t code = errors::ErrorCode;
    std::string message = errors::ErrorMessage;
    bool halt = errors::HaltOnError;
    errors::HaltOnError = false;
    CloseWorkArea();
    errors::HaltOnError = halt;
    errors::ErrorCode = code;
    errors::ErrorMessage = message;
  };
  if (!buffer) {
    uint16_t need = RecordBufferSize(*wa);
    if (need > platform::MaxAvail()) {
      errors::RaiseError(217, "[USE(" + s + ",NIL,0)]");
      return Abandon();
    }
    buffer = platform::GetMem(need);
    std::memset(buffer, 0, need);
    wa->bufferOwned = true;
    wa->buffer = buffer;
    wa->bufferSize = need;
    size = need;
  }
  uint16_t need = RecordBufferSize(*wa);
  if (need != size) {
    // Never left attached to a buffer of the wrong size: the next load would
    // write outside it.
    errors::RaiseError(216, "Database record/buffer size mismatch: " + path + " [USE]\n\r" +
                                "Record Size=" + std::to_string(need) +
                                ", Buffer Size=" + std::to_string(size));
    return Abandon();
  }
  wa->buffer = buffer;
  wa->bufferSize = size;
  for (int i = 1; i <= MaxWorkAreas; ++i)
    if (i != CurrentArea && WorkAreas[i] && WorkAreas[i]->alias == alias) {
      errors::RaiseError(220, "Alias name \"" + alias + "\" already in use. [USE]");
      return Abandon();
    }
  if (wa->recordCount > 0) {
    GoTop();
    if (errors::ErrorCode != 0) return;
  } else {
    std::memset(wa->buffer, 0, wa->bufferSize);
    BlankBuffer(*wa);
    wa->bof = wa->eof = true;
  }
  if (wa->hasMemo && Memo.OpenMemoFile) Memo.OpenMemoFile(PathWithoutExtension(path));
}

} // namespace table

// Table files in 99 numbered work areas: the header forms, the work-area
// record, opening (Use, OpenDbf), choosing (Select, SelectAlias) and closing.
//
// dBASE III header (version 3, or 131 with a memo file): date of last update
// at 1..3, record count at 4 (u32, rewritten after every append and on close,
// never trusted on open), header length at 8, record length at 10, 32-byte descriptors from 32 up
// to a terminator byte 13. dBASE II (version 2): record count at 1 (u16), date at 3..5 (month, day,
// year-1900), record length at 6, 16-byte descriptors from 8, header length always 521. Records
// follow the header back to back, then an end-of-file byte 26 (written with every appended record);
// the record count is always (file size - header length) / record length.
#pragma once
#include <cstdint>
#include <string>

#include "platform/filemap.h"
#include "platform/files.h"

namespace table {

constexpr int MaxWorkAreas = 99;
constexpr size_t MaxHeaderRead = 4129; // 32 + 128 * 32 + 1

struct FieldDesc {
  std::string name; // at most 10 characters
  char type = 'C';  // C, D, L, M or N
  uint8_t length = 0;
  uint8_t decimals = 0;
  uint16_t offset = 0; // position in the file record; the deletion flag is at 0
};

enum TableState : uint8_t { Closed = 0, Unchanged = 1, Rewritten = 2, Appended = 3 };

struct WorkArea {
  std::string fileName;    // full path with extension, as opened
  uint8_t header[32] = {}; // first 32 bytes as read; bytes 0..7 rewritten on close
  bool hasMemo = false;    // version byte 131
  uint8_t version = 0;     // 2, 3 or 131
  uint16_t headerLength = 0;
  uint16_t recordLength = 0;
  uint8_t fieldCount = 0;
  FieldDesc* fields = nullptr; // fieldCount entries, on the heap arena
  uint8_t state = Closed;
  uint8_t* fileRecord = nullptr; // recordLength bytes as in the file, and room for a byte 26
  int32_t recordCount = 0;
  int32_t recNo = 0; // 0 when empty, recordCount + 1 past the end
  bool eof = true;
  bool bof = true;
  platform::File file;
  void* buffer = nullptr; // the caller's record buffer
  uint16_t bufferSize = 0;
  bool bufferOwned = false;
  bool readOnly = false; // opened with the word READONLY: read access, a shared lock
  std::string alias;     // at most 10 characters, upper case
  // Read-ahead for walks in file order: the bytes of records aheadFirst ..
  // aheadFirst + aheadCount - 1 as they are in the file. Every write this
  // work area makes to its records goes through NoteRecordBytes, so the copy
  // never differs from the file; a cut of the file drops it.
  std::string ahead;
  int32_t aheadFirst = 0;
  int32_t aheadCount = 0;
  int32_t lastRead = 0; // the record read last, for telling a walk
  // A shared writable map of the file's first page, made by the first header
  // rewrite: the count and date are then a store into the page cache, which
  // readers see at once and which outlives the program as a write does.
  // mapFd is the descriptor it belongs to: header writes for any other file
  // (a pack's copy) go to that file.
  platform::FileMap headMap;
  int mapFd = -1;
  bool mapTried = false;
};

// Engine state.
extern WorkArea* WorkAreas[MaxWorkAreas + 1]; // index 1..99; nullptr = empty
extern int CurrentArea;                       // 1..99

// Start-up: empties every work area, selects area 1, registers the
// termination handler that closes every table.
void InitTable();

// text: the file name, then optional words (ALIAS name; READONLY: opened
// for reading only, under a reader's lock, for commands that only read). A file name whose
// path holds blanks is given in double quotes.
void Use(const std::string& text, void* buffer, uint16_t size);

// The current work area's table file on the disk (its records and header):
// 0 or the I/O result. Nothing open: 0.
uint16_t SyncTable();
void Select(uint8_t area);
void SelectAlias(const std::string& alias);
void CloseWorkArea();
void CloseDatabases();
void OpenDbf(WorkArea& wa);
void CloseDbf(WorkArea& wa);

int CurrentWorkArea();
std::string CurrentDbfName();
std::string CurrentAlias();

// The work area of the current number, or nullptr when it is empty.
WorkArea* Current();
// The guard of the record operations: raises 215 naming the context and the
// work-area number and returns nullptr when no table is in use.
WorkArea* Guard(const char* context);

// Rewrites the first 8 header bytes with today's date and the record count;
// on an I/O error raises it with `message`. Returns the I/O result.
uint16_t RewriteHeader(WorkArea& wa, const std::string& message);
// The same without raising: returns the I/O result.
uint16_t StoreHeader(WorkArea& wa);
// Gives up the map of the header page (before the work area's file changes).
void DropHeaderMap(WorkArea& wa);

// Brings the header of the current work area's table in line with its
// records: the record count (with today's date) when it differs, the
// end-of-file byte right after the last whole record, and nothing behind it
// (the remains of an append that never finished). Writes nothing to a
// table that is in order. Raises the I/O result with "Error repairing " and
// the file name; returns whether anything was rewritten.
bool RepairHeader();

// The path with the extension of its name part (not of a directory) removed.
std::string PathWithoutExtension(const std::string& path);

} // namespace table

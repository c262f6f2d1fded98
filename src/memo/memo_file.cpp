/*
 * Keeps one memo file slot per work area and handles the file as a whole: creating, opening,
 * syncing, repairing and closing it. The table engine's current work area picks the slot, so
 * callers select the area first. OpenMemoFile fills the slot only after every check and the open
 * itself have succeeded, and an area must be closed before it can be opened again. CreateMemoFile
 * and RepairMemoHeader take a path, use a handle of their own and leave the slots alone.
 */
#include "errors/errors.h"
#include "memo/format.h"
#include "memo/memo.h"
#include "platform/heap.h"
#include "table/workarea.h"

namespace memo {

MemoSlot MemoFiles[table::MaxWorkAreas + 1];

// The last dot counts only when it follows the last slash: "/data/club.dbf" gives
// "/data/club.DBT", but "/data.v1/club" has its dot at 5 and its slash at 8, so ".DBT" is
// appended.
std::string ReplaceExtension(const std::string& path, const std::string& ext) {
  size_t slash = path.rfind('/');
  size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path + ext;
  return path.substr(0, dot) + ext;
}

MemoSlot* CurrentMemo() {
  int area = table::CurrentWorkArea();
  if (area < 1 || area > table::MaxWorkAreas) return nullptr;
  MemoSlot& slot = MemoFiles[area];
  return slot.open ? &slot : nullptr;
}

std::string MemoFileName() {
  std::string dbf = table::CurrentDbfName();
  // Without this an empty table name would come back as a bare ".DBT".
  if (dbf.empty()) return dbf;
  return ReplaceExtension(dbf, ".DBT");
}

void OpenMemoFile(const std::string& base) {
  const std::string name = base + ".DBT";
  const std::string context = name + " [USE or PACK]";
  if (name.size() > 255) { // a counted string holds no longer path
    errors::RaiseError(3, context);
    return;
  }
  uint8_t attr = 0;
  if (platform::GetFileAttr(name, attr) != 0 || (attr & platform::faDirectory)) {
    errors::RaiseError(2, context);
    return;
  }
  int area = table::CurrentWorkArea();
  if (area < 1 || area > table::MaxWorkAreas) {
    errors::RaiseError(1019, context);
    return;
  }
  MemoSlot& slot = MemoFiles[area];
  if (slot.open) {
    errors::RaiseError(1007, context);
    return;
  }
  if (platform::MaxAvail() < sizeof(MemoSlot) + name.size()) {
    errors::RaiseError(217, context);
    return;
  }
  platform::File f;
  // The table's read-only flag is passed on to the open, so it must be set before this runs; with
  // no current table it counts as false.
  const table::WorkArea* wa = table::Current();
  uint16_t rc = platform::FileOpenRegular(name, f, wa && wa->readOnly);
  if (rc != 0) {
    errors::RaiseError(rc, context);
    return;
  }
  slot.file = f;
  slot.name = name;
  slot.open = true;
}

bool RepairMemoHeader(const std::string& path) {
  platform::File f;
  if (platform::FileOpenRegular(path, f) != 0) return false; // none: nothing to repair
  uint64_t size = 0;
  uint32_t next = 0;
  bool repaired = false;
  uint16_t rc = platform::FileSize(f, size);
  if (rc == 0 && size >= kBlockSize) rc = ReadHeaderWord(f, 0, next);
  // A file of 1100 bytes must say 3, since (1100 + 511) / 512 = 3; one shorter than a header block
  // is left as it is.
  if (rc == 0 && size >= kBlockSize && next != NextFreeBlock(size)) {
    // A kill between a memo's text and its header word: the text is there,
    // the header still gives its blocks as free.
    rc = WriteHeaderWord(f, 0, NextFreeBlock(size));
    repaired = rc == 0;
  }
  platform::FileClose(f);
  if (rc != 0) errors::RaiseError(rc, "Error repairing " + path);
  return repaired;
}

uint16_t CreateMemoFile(const std::string& base) {
  const std::string name = base + ".DBT";
  uint8_t attr = 0;
  // Whatever already bears the name counts, a directory too.
  if (platform::GetFileAttr(name, attr) == 0) return 80;
  platform::File f;
  uint16_t rc = platform::FileCreate(name, f);
  if (rc != 0) return rc;
  const std::string image = EmptyMemoFile();
  rc = platform::FileWrite(f, image.data(), image.size());
  uint16_t closed = platform::FileClose(f);
  // The file is closed even after a failed write, and the write's error is the one reported.
  return rc != 0 ? rc : closed;
}

uint16_t SyncMemoFile() {
  MemoSlot* slot = CurrentMemo();
  return slot ? platform::FileSyncData(slot->file) : 0;
}

void CloseMemoFile() {
  MemoSlot* slot = CurrentMemo();
  if (!slot) return;
  uint16_t rc = platform::FileClose(slot->file);
  // The descriptor is gone whatever close said: the slot is free again.
  *slot = MemoSlot{};
  if (rc != 0) errors::RaiseError(rc, "[USE, CloseDatabases]");
}

// Walks the slots directly, so the current work area does not matter; a failed close is not
// reported and does not stop the rest.
void CloseAllMemoFiles() {
  for (int area = 1; area <= table::MaxWorkAreas; ++area) {
    MemoSlot& slot = MemoFiles[area];
    if (!slot.open) continue;
    platform::FileClose(slot.file);
    slot = MemoSlot{};
  }
}

} // namespace memo

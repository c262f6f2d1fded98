#include <algorithm>
#include <cstring>
#include <vector>

#include "errors/errors.h"
#include "memo/format.h"
#include "memo/memo.h"
#include "memo/pack_copy.h"
#include "screen/strings.h"
#include "table/commit.h"
#include "table/fields.h"
#include "table/navigate.h"
#include "table/pack.h"
#include "table/record_buffer.h"
#include "table/workarea.h"

namespace memo {

namespace {

// The block number held in a memo field's raw text: leading blanks, digits,
// trailing blanks; anything else is no reference.
int32_t ParseBlock(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  int64_t v = 0;
  size_t digits = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    v = v * 10 + (text[i] - '0');
    if (v > INT32_MAX) return 0;
    ++i;
    ++digits;
  }
  while (i < text.size() && text[i] == ' ') ++i;
  if (digits == 0 || i != text.size()) return 0;
  return int32_t(v);
}

// The work files of one memo pack; whatever the pack created and did not
// commit is removed when it ends, on every path.
struct WorkFiles {
  std::string memoPath, tablePath;
  platform::File memo, table;
  bool memoCreated = false, tableCreated = false;
  ~WorkFiles() {
    if (platform::FileIsOpen(memo)) platform::FileClose(memo);
    if (platform::FileIsOpen(table)) platform::FileClose(table);
    if (memoCreated) platform::FileDelete(memoPath);
    if (tableCreated) platform::FileDelete(tablePath);
  }
};

uint16_t CreateWorkFile(const std::string& path, platform::File& f, bool& created) {
  platform::FileDelete(path); // left by a pack that was cut off
  uint16_t rc = platform::FileCreateNew(path, f);
  created = rc == 0;
  return rc;
}

// Records copied per read and write of the table copy.
constexpr int32_t kRecordsPerRun = 512;

} // namespace

// The packed memo file and a copy of the table holding its new block numbers
// are written side by side, one run of records at a time (nothing per memo is
// held in memory), then both replace the old files in one commit: a kill at
// any moment leaves every contact with its own memo.
void PackMemoFile() {
  MemoSlot* slot = CurrentMemo();
  table::WorkArea* wa = table::Current();
  if (!slot || !wa) {
    errors::RaiseError(1019, table::CurrentDbfName() + " No Memo Field [PackMemoFile]");
    return;
  }
  const std::string memoName = MemoFileName();
  const std::string where = memoName + " [PackMemoFile]";

  uint64_t memoSize = 0, tableSize = 0;
  uint16_t rc = platform::FileSize(slot->file, memoSize);
  if (rc == 0) rc = platform::FileSize(wa->file, tableSize);
  if (rc != 0) {
    errors::RaiseError(rc, where);
    return;
  }
  uint64_t avail = 0;
  rc = platform::FreeSpace(slot->file.path, avail);
  if (rc != 0) {
    errors::RaiseError(rc, where);
    return;
  }
  if (avail < memoSize + tableSize) {
    errors::RaiseError(1012, table::CurrentDbfName() + " [PackMemoFile]");
    return;
  }

  // The work files sit beside the files they replace, under their resolved
  // names, so that the renames replace those very files.
  const std::string memoPath = slot->file.path;
  const std::string dbfPath = wa->file.path;
  WorkFiles work;
  work.memoPath = ReplaceExtension(memoPath, ".$$$");
  work.tablePath = table::PackCopyPath(dbfPath);
  rc = CreateWorkFile(work.memoPath, work.memo, work.memoCreated);
  if (rc == 0) rc = CreateWorkFile(work.tablePath, work.table, work.tableCreated);
  if (rc != 0) {
    errors::RaiseError(rc, "Unable to create temporary file for PackMemoFile");
    return;
  }
  uint8_t header[kBlockSize] = {};
  rc = platform::FileWriteAt(work.memo, 0, header, kBlockSize);
  if (rc != 0) return errors::RaiseError(rc, where);

  std::vector<const table::FieldDesc*> memoFields;
  for (int n = 0; n < wa->fieldCount; ++n)
    if (wa->fields[n].type == 'M') memoFields.push_back(&wa->fields[n]);

  // The table's header as it is on the disk, then its records in runs.
  const int32_t records = wa->recordCount;
  const size_t recLen = wa->recordLength;
  std::vector<uint8_t> run(size_t(wa->headerLength));
  rc = platform::FileReadAt(wa->file, 0, run.data(), run.size());
  if (rc == 0) rc = platform::FileWriteAt(work.table, 0, run.data(), run.size());
  if (rc != 0) return errors::RaiseError(rc, where);
  uint64_t tempSize = kBlockSize;
  uint64_t at = wa->headerLength;
  run.resize(size_t(kRecordsPerRun) * recLen);
  for (int32_t first = 1; first <= records; first += kRecordsPerRun) {
    const int32_t n = std::min(kRecordsPerRun, records - first + 1);
    const size_t bytes = size_t(n) * recLen;
    rc = platform::FileReadAt(wa->file, at, run.data(), bytes);
    if (rc != 0) return errors::RaiseError(rc == 100 ? 213 : rc, where);
    for (int32_t i = 0; i < n; ++i) {
      uint8_t* rec = run.data() + size_t(i) * recLen;
      for (const table::FieldDesc* f : memoFields) {
        char* text = reinterpret_cast<char*>(rec + f->offset);
        int32_t block = ParseBlock(std::string(text, f->length));
        if (block <= 0) continue;
        int32_t newBlock = 0;
        uint16_t c = CopyMemo(slot->file, memoSize, block, work.memo, tempSize, newBlock);
        if (c != 0) return errors::RaiseError(c, c == 1003 || c == 1005 ? memoName : where);
        std::string newText = screen::RightAligned(newBlock, f->length);
        if (newText.size() > f->length) return errors::RaiseError(1005, memoName);
        std::memcpy(text, newText.data(), newText.size());
      }
    }
    rc = platform::FileWriteAt(work.table, at, run.data(), bytes);
    if (rc != 0) return errors::RaiseError(rc, where);
    at += bytes;
  }
  static const uint8_t eofByte = 26;
  rc = platform::FileWriteAt(work.table, at, &eofByte, 1);
  if (rc != 0) return errors::RaiseError(rc, where);

  // Finish the memo work file: the empty-file marker when no memo was
  // copied, then the next free block.
  if (tempSize == kBlockSize) {
    uint8_t end = kEndOfMemo;
    rc = platform::FileWriteAt(work.memo, tempSize, &end, 1);
    if (rc != 0) return errors::RaiseError(rc, memoName);
    ++tempSize;
  }
  rc = WriteHeaderWord(work.memo, 0, NextFreeBlock(tempSize));
  if (rc != 0) return errors::RaiseError(rc, memoName);
  // Each copy takes its file's mode (work files are private while written)
  // and is on the disk before the commit.
  for (auto [f, path] : {std::pair{&work.memo, memoPath}, std::pair{&work.table, dbfPath}}) {
    uint32_t mode = 0;
    rc = platform::FileGetMode(path, mode);
    if (rc == 0) rc = platform::FileSetMode(*f, mode);
    if (rc == 0) rc = platform::FileSyncData(*f);
    uint16_t closed = platform::FileClose(*f);
    if (rc == 0) rc = closed;
    if (rc != 0) return errors::RaiseError(rc, memoName);
  }

  const std::string base = slot->name.substr(0, slot->name.size() - 4);
  bool renamed = false;
  rc = table::CommitWorkFiles(dbfPath, {{work.tablePath, dbfPath}, {work.memoPath, memoPath}},
                              renamed);
  if (renamed) {
    // From the first rename on, the intent file decides: a commit cut short
    // is finished by the next open; the work files are not ours to remove.
    work.memoCreated = work.tableCreated = false;
    uint16_t taken = table::TakeNewTableFile(*wa);
    CloseMemoFile();
    OpenMemoFile(base);
    if (rc == 0) rc = taken;
  }
  if (rc != 0) return errors::RaiseError(rc, where);

  // The record buffer still holds the old numbers of the current record.
  if (wa->recNo >= 1 && wa->recNo <= wa->recordCount) {
    errors::ErrorCode = 0;
    table::GetDbfRecord(wa->recNo, *wa);
    if (errors::ErrorCode == 0) table::LoadRecord(*wa);
  }
}

} // namespace memo

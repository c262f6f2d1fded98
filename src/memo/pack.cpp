#include <cstring>
#include <memory_resource>
#include <vector>

#include "errors/errors.h"
#include "memo/format.h"
#include "memo/memo.h"
#include "memo/pack_copy.h"
#include "platform/heap.h"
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

std::string RightAligned(int32_t v, size_t width) {
  std::string s = std::to_string(v);
  if (s.size() < width) s.insert(0, width - s.size(), ' ');
  return s;
}

struct Renumbered {
  int32_t rec;
  uint8_t field;
  std::string oldText; // the field's raw text before the pack
  std::string newText;
};

// Puts the old texts back into the fields already rewritten.
void RestoreFields(const std::pmr::vector<Renumbered>& done, size_t count) {
  bool halt = errors::HaltOnError;
  errors::HaltOnError = false;
  for (size_t i = 0; i < count; ++i) table::Poke(done[i].rec, done[i].field, done[i].oldText);
  errors::HaltOnError = halt;
}

} // namespace

void PackMemoFile() {
  MemoSlot* slot = CurrentMemo();
  if (!slot) {
    errors::RaiseError(1019, table::CurrentDbfName() + " No Memo Field [PackMemoFile]");
    return;
  }
  const std::string memoName = MemoFileName();
  const std::string where = memoName + " [PackMemoFile]";

  uint64_t memoSize = 0;
  uint16_t rc = platform::FileSize(slot->file, memoSize);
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
  if (avail < memoSize) {
    errors::RaiseError(1012, table::CurrentDbfName() + " [PackMemoFile]");
    return;
  }

  // The work file sits beside the memo file under its resolved name, so the
  // rename below replaces that very file.
  const std::string memoPath = slot->file.path;
  const std::string tempPath = ReplaceExtension(memoPath, ".$$$");
  platform::File temp;
  rc = platform::FileCreatePrivate(tempPath, temp);
  if (rc != 0) {
    errors::RaiseError(rc, "Unable to create temporary file for PackMemoFile");
    return;
  }
  auto fail = [&](uint16_t code, const std::string& message) {
    platform::FileClose(temp);
    platform::FileDelete(tempPath);
    errors::RaiseError(code, message);
  };
  uint8_t header[kBlockSize] = {};
  rc = platform::FileWriteAt(temp, 0, header, kBlockSize);
  if (rc != 0) return fail(rc, where);

  // Copy every referenced memo in record order; the fields are rewritten only
  // once the whole new file is complete, so a failure leaves table and memo
  // file as they were.
  const int32_t records = table::RecCount();
  const uint8_t fields = table::FieldCount();
  std::vector<uint8_t> memoFields;
  for (uint8_t n = 1; n <= fields; ++n)
    if (table::FieldType(n) == 'M') memoFields.push_back(n);

  std::pmr::vector<Renumbered> renumbered(platform::HeapResource());
  uint64_t tempSize = kBlockSize;
  for (int32_t r = 1; r <= records; ++r) {
    for (uint8_t n : memoFields) {
      std::string text;
      errors::ErrorCode = 0;
      table::Peek(r, n, text);
      if (errors::ErrorCode != 0) return fail(errors::ErrorCode, where);
      int32_t block = ParseBlock(text);
      if (block <= 0) continue;
      int32_t newBlock = 0;
      uint16_t c = CopyMemo(slot->file, memoSize, block, temp, tempSize, newBlock);
      if (c != 0) return fail(c, c == 1003 || c == 1005 ? memoName : where);
      std::string newText = RightAligned(newBlock, table::FieldLen(n));
      if (newText.size() > table::FieldLen(n)) return fail(1005, memoName);
      if (renumbered.size() == renumbered.capacity() &&
          platform::MaxAvail() <= (renumbered.capacity() * 2 + 16) * sizeof(Renumbered))
        return fail(217, where);
      renumbered.push_back({r, n, text, newText});
    }
  }

  // Finish the work file: the empty-file marker when no memo was copied,
  // the next free block, and everything on disk before the swap.
  if (tempSize == kBlockSize) {
    uint8_t end = kEndOfMemo;
    rc = platform::FileWriteAt(temp, tempSize, &end, 1);
    if (rc != 0) return fail(rc, memoName);
    ++tempSize;
  }
  // The packed file takes the memo file's mode (the work file is private
  // while it is written).
  uint32_t mode = 0;
  rc = WriteHeaderWord(temp, 0, NextFreeBlock(tempSize));
  if (rc == 0) rc = platform::FileGetMode(memoPath, mode);
  if (rc == 0) rc = platform::FileSetMode(temp, mode);
  if (rc == 0) rc = platform::FileSync(temp);
  if (rc != 0) return fail(rc, memoName);
  rc = platform::FileClose(temp);
  if (rc != 0) {
    platform::FileDelete(tempPath);
    errors::RaiseError(rc, memoName);
    return;
  }

  for (size_t i = 0; i < renumbered.size(); ++i) {
    errors::ErrorCode = 0;
    table::Poke(renumbered[i].rec, renumbered[i].field, renumbered[i].newText);
    if (errors::ErrorCode != 0) {
      uint16_t code = errors::ErrorCode;
      RestoreFields(renumbered, i);
      platform::FileDelete(tempPath);
      errors::RaiseError(code, where);
      return;
    }
  }

  // Replace the memo file in one rename: at every moment one whole memo
  // file is in place. Should the rename fail, the old one stays, and so do
  // the old numbers in the fields.
  const std::string base = slot->name.substr(0, slot->name.size() - 4);
  CloseMemoFile();
  rc = platform::FileReplace(tempPath, memoPath);
  if (rc != 0) {
    RestoreFields(renumbered, renumbered.size());
    platform::FileDelete(tempPath);
    OpenMemoFile(base);
    errors::RaiseError(rc, where);
    return;
  }
  OpenMemoFile(base);

  // The record buffer still holds the old numbers of the current record.
  table::WorkArea* wa = table::Current();
  if (wa && wa->recNo >= 1 && wa->recNo <= wa->recordCount) {
    errors::ErrorCode = 0;
    table::GetDbfRecord(wa->recNo, *wa);
    if (errors::ErrorCode == 0) table::LoadRecord(*wa);
  }
}

} // namespace memo

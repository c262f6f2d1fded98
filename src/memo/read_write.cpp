/*
 * Moves memo text between the current work area's memo file and the editor's line list, turning
 * result codes into raised errors. A read leaves its block count in BlocksRead, and the next write
 * passes that on as the number of blocks abandoned.
 */
#include <algorithm>

#include "editor/editor.h"
#include "errors/errors.h"
#include "memo/format.h"
#include "memo/memo.h"
#include "table/workarea.h"

namespace memo {

int32_t BlocksRead = 0;
bool MemoTruncated = false;
bool WriteFailed = false;

namespace {

void RaiseNoMemo(const char* op) {
  errors::RaiseError(1019, table::CurrentDbfName() + " No Memo Field [" + op + "]");
}

} // namespace

bool ReadMemo(int32_t n, bool preview, const std::string& options) {
  editor::ClearLines();
  BlocksRead = 0;
  MemoTruncated = false;
  // Block 0 succeeds without an open memo file.
  if (n == 0) return true;
  MemoSlot* slot = CurrentMemo();
  if (!slot) {
    RaiseNoMemo("ReadMemo");
    return false;
  }
  // At least 1, because 0 rows would mean no preview limit.
  int rows = preview ? std::max(1, editor::MemoTextRows(options)) : 0;
  ReadOutcome r = ReadMemoLines(
      slot->file, n, editor::EditorCapacity, rows,
      [](int line, const std::string& text) { return editor::StoreLine(line, text); });
  MemoTruncated = r.truncated;
  if (r.code == 217) {
    errors::RaiseError(217, "Attempting to read memo " + MemoFileName());
    return false;
  }
  if (r.code != 0) {
    errors::RaiseError(r.code, MemoFileName());
    return false;
  }
  // An empty memo still gets one line, and r.lines may count lines that were dropped.
  editor::LineCount = std::max(1, std::min(r.lines, editor::EditorCapacity));
  BlocksRead = r.blocksRead;
  return true;
}

int32_t WriteMemo() {
  WriteFailed = false;
  MemoSlot* slot = CurrentMemo();
  if (!slot) {
    WriteFailed = true;
    RaiseNoMemo("WriteMemo");
    return 0;
  }
  WriteOutcome w =
      AppendMemo(slot->file, editor::EditorLines, editor::LineCount, editor::WordWrap, BlocksRead);
  if (w.empty) {
    // EditMemo reads this status after the call and sets the field's block to 0.
    editor::EditorStatus = 2; // nothing to store: the memo is empty
    return 0;
  }
  if (w.code != 0) {
    WriteFailed = true;
    errors::RaiseError(w.code, MemoFileName());
    return 0;
  }
  // Without this reset, a second store would count the same blocks again.
  BlocksRead = 0; // the copy that was read is now counted as abandoned
  return w.block;
}

} // namespace memo

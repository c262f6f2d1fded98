#include <optional>

#include "editor/editor.h"
#include "errors/errors.h"
#include "memo/memo.h"
#include "platform/display.h"
#include "platform/heap.h"
#include "table/workarea.h"

namespace memo {

namespace {

std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return s;
}

} // namespace

void EditMemo(int32_t& block, const std::string& options) {
  if (!CurrentMemo()) {
    errors::RaiseError(1019, table::CurrentDbfName() + " No Memo Field [EditMemo]");
    return;
  }
  if (!editor::PrepareLines() ||
      platform::MaxAvail() <= 10000 + size_t(editor::EditorCapacity) * 4) {
    errors::RaiseError(217, MemoFileName() + " [EditMemo]");
    return;
  }
  const bool preview = Upper(options).find("SHOW") != std::string::npos;
  if (!ReadMemo(block, preview, options)) {
    editor::ClearLines();
    return;
  }
  // A memo longer than the line list is shown but not editable: storing the
  // part that fits would lose the rest.
  const bool partial = preview || MemoTruncated;
  std::string opts = MemoTruncated && !preview ? "NOEDIT " + options : options;
  editor::MemoMode = true;
  {
    // a shown memo is part of its form; edited, it is a view of its own
    std::optional<platform::FullScreenView> view;
    if (!preview) view.emplace();
    editor::EditText(opts);
  }
  editor::MemoMode = false;

  switch (editor::EditorStatus) {
  case 0:
    if (!partial) {
      int32_t stored = WriteMemo();
      if (!WriteFailed) block = stored; // a failed store keeps the old copy
    }
    break;
  case 2:
    block = 0;
    break;
  default:
    break;
  }
  editor::ClearLines();
}

} // namespace memo

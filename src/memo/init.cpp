#include "forms/memo_slot.h"
#include "memo/memo.h"
#include "platform/process.h"
#include "table/slots.h"

namespace memo {

void InitMemo() {
  for (MemoSlot& slot : MemoFiles) slot = MemoSlot{};
  BlocksRead = 0;
  table::Memo.OpenMemoFile = [](const std::string& base) { OpenMemoFile(base); };
  table::Memo.CloseMemoFile = [] { CloseMemoFile(); };
  table::Memo.PackMemoFile = [] { PackMemoFile(); };
  forms::MemoEditor = [](int32_t& block, const std::string& options) { EditMemo(block, options); };
  // Registered after the table and index engines, so it runs before them.
  platform::AddExitProc([] { CloseAllMemoFiles(); });
}

} // namespace memo

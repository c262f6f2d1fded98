#include "table/slots.h"

namespace table {

IndexSlots Index;
MemoSlots Memo;
SettingSlots Settings;

void ClearSlots() {
  Index = IndexSlots{};
  Memo = MemoSlots{};
  Settings = SettingSlots{};
}

bool IndexesOpen() {
  return Index.present && Index.HasControllingIndex && Index.HasControllingIndex();
}

} // namespace table

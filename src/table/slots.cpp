/*
 * Holds the shared slot sets and tells whether indexes are open, testing each slot before calling
 * it.
 */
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

bool AnyIndexOpen() {
  if (!Index.present) return false;
  if (Index.HasControllingIndex && Index.HasControllingIndex()) return true;
  if (!Index.IndexFileName) return false;
  // Orders are tried from 1 to 16; the first non-empty file name settles it.
  for (uint8_t order = 1; order <= 16; ++order)
    if (!Index.IndexFileName(order).empty()) return true;
  return false;
}

} // namespace table

// Several indexes of one table built in one pass over its records, their
// keys held and sorted in memory instead of in the heap's paged sort: the
// build after a load of many records, whose keys may have been made as the
// records went in. The sorted order is the paged sort's (extended key),
// with equal extended keys (past 65,535 records) in record order, so a
// table of up to 65,535 records gets the same file either way.
#include <algorithm>
#include <memory>
#include <thread>

#include "index/index.h"
#include "index/index_build.h"

namespace ndx {

namespace {

using Chunks = std::vector<std::unique_ptr<uint8_t[]>>;

// Below this many records one thread writes every tree.
constexpr int64_t ParallelTreesFrom = 100000;

// 12 bytes: the extended key's first 8 bytes, big-endian, in two halves.
struct SortItem {
  uint32_t high, low;
  uint32_t element;
};

// Byte i of element e's extended key: its key, then the second-lowest and
// lowest byte of its record number e + 1, then zeros.
uint8_t ExtByte(const build::Build& bd, uint32_t e, const uint8_t* key, size_t i) {
  if (i < bd.keyLen) return key[i];
  if (i == bd.keyLen) return uint8_t((e + 1) >> 8);
  return i == size_t(bd.keyLen) + 1 ? uint8_t(e + 1) : 0;
}

SortItem ItemOf(const build::Build& bd, uint32_t e) {
  const uint8_t* key = build::KeyAt(bd, e);
  uint32_t v[2] = {0, 0};
  for (size_t i = 0; i < 8; ++i) v[i / 4] = v[i / 4] << 8 | ExtByte(bd, e, key, i);
  return {v[0], v[1], e};
}

uint64_t Prefix(const SortItem& it) { return uint64_t(it.high) << 32 | it.low; }

// The elements' sorted order, as element numbers; `equal` gets a bit for
// each sorted key that equals the one before it.
std::vector<uint32_t> SortedOrder(const build::Build& bd, int64_t count,
                                  std::vector<uint64_t>& equal) {
  const size_t keyLen = bd.keyLen, extLen = keyLen + 2;
  std::unique_ptr<SortItem[]> items(new SortItem[size_t(count)]);
  for (int64_t i = 0; i < count; ++i) items[size_t(i)] = ItemOf(bd, uint32_t(i));
  // By the 8-byte prefix: a stable radix sort of 16-bit digits, lowest
  // first, so equal prefixes stay in element (record) order.
  {
    std::unique_ptr<SortItem[]> other(new SortItem[size_t(count)]);
    std::vector<uint32_t> counts(size_t(1) << 16);
    SortItem *from = items.get(), *to = other.get();
    for (int pass = 0; pass < 4; ++pass) {
      auto digit = [pass](const SortItem& it) {
        uint32_t half = pass < 2 ? it.low : it.high;
        return (pass % 2 == 0 ? half : half >> 16) & 0xFFFF;
      };
      std::fill(counts.begin(), counts.end(), 0);
      for (int64_t i = 0; i < count; ++i) ++counts[digit(from[i])];
      if (counts[digit(from[0])] == uint64_t(count)) continue; // one digit throughout
      uint32_t at = 0;
      for (uint32_t& c : counts) {
        uint32_t n = c;
        c = at;
        at += n;
      }
      for (int64_t i = 0; i < count; ++i) to[counts[digit(from[i])]++] = from[i];
      std::swap(from, to);
    }
    if (from != items.get()) std::copy(from, from + count, items.get());
  }
  // Then equal prefixes by the rest of the extended key.
  if (extLen > 8) {
    auto rest = [&](const SortItem& a, const SortItem& b) {
      const uint8_t *ka = build::KeyAt(bd, a.element), *kb = build::KeyAt(bd, b.element);
      for (size_t i = 8; i < extLen; ++i) {
        uint8_t x = ExtByte(bd, a.element, ka, i), y = ExtByte(bd, b.element, kb, i);
        if (x != y) return x < y;
      }
      return a.element < b.element;
    };
    for (int64_t i = 0; i < count;) {
      int64_t j = i + 1;
      while (j < count && Prefix(items[size_t(j)]) == Prefix(items[size_t(i)])) ++j;
      if (j - i > 1) std::sort(items.get() + i, items.get() + j, rest);
      i = j;
    }
  }
  // Which sorted keys equal the one before: the prefixes tell, unless the
  // key goes on past them.
  const uint64_t keyMask = keyLen >= 8 ? ~uint64_t(0) : ~uint64_t(0) << (8 * (8 - keyLen));
  equal.assign(size_t(count + 63) / 64, 0);
  for (int64_t i = 1; i < count; ++i) {
    const SortItem &a = items[size_t(i - 1)], &b = items[size_t(i)];
    bool same = ((Prefix(a) ^ Prefix(b)) & keyMask) == 0;
    if (same && keyLen > 8)
      same = std::memcmp(build::KeyAt(bd, a.element) + 8, build::KeyAt(bd, b.element) + 8,
                         keyLen - 8) == 0;
    if (same) equal[size_t(i) / 64] |= uint64_t(1) << (i % 64);
  }
  // The order alone, a third of the items' room, which goes now.
  std::vector<uint32_t> order(static_cast<size_t>(count));
  for (int64_t i = 0; i < count; ++i) order[size_t(i)] = items[size_t(i)].element;
  return order;
}

// Room for the key of element i (keys of keyLen bytes).
uint8_t* KeyRoom(Chunks& chunks, size_t keyLen, uint32_t i) {
  if ((i >> build::ChunkShift) >= chunks.size())
    chunks.emplace_back(new uint8_t[size_t(build::ChunkElements) * keyLen]);
  return build::ChunkElement(chunks, keyLen, i);
}

void MakeIndexesIn(const std::vector<KeyMaker>& makers, const std::vector<std::string>& names,
                   HeldKeys* held) {
  using namespace build;
  const size_t n = makers.size();
  std::unique_ptr<Build[]> bds(new Build[n]);
  std::vector<std::string> shown(n);
  std::unique_ptr<bool[]> soundex(new bool[n]), descending(new bool[n]);
  for (size_t i = 0; i < n; ++i)
    StartBuild(bds[i], makers[i], names[i], shown[i], soundex[i], descending[i]);
  const int64_t count = n ? bds[0].count : 0;
  // The held keys serve as they are when they are the last records' keys,
  // as the makers make them (an index with options makes its keys anew).
  const bool tail = held && held->count > 0 && held->first >= 1 &&
                    held->first + held->count - 1 == count && held->keys.size() >= n;
  std::vector<bool> useHeld(n);
  for (size_t i = 0; i < n; ++i)
    useHeld[i] = tail && !soundex[i] && !descending[i] && !held->keys[i].wrongLength &&
                 held->keys[i].keyLen == bds[i].keyLen;

  // Element e is the key of record e + 1: the first `made` from the table,
  // the rest held.
  std::vector<Chunks> made(n);
  std::vector<int64_t> madeCount(n);
  for (size_t i = 0; i < n; ++i) madeCount[i] = useHeld[i] ? held->first - 1 : count;
  const int32_t saved = TRecNo();
  const int64_t walk = *std::max_element(madeCount.begin(), madeCount.end());
  for (int64_t r = 1; r <= walk; ++r) {
    TGotoRecord(int32_t(r));
    for (size_t i = 0; i < n; ++i) {
      if (r > madeCount[i]) continue;
      Build& bd = bds[i];
      std::string key = MadeKey(bd, makers[i], soundex[i], descending[i]);
      std::memcpy(KeyRoom(made[i], bd.keyLen, uint32_t(r - 1)), key.data(), bd.keyLen);
    }
  }
  if (count > 0) TGotoRecord(saved);

  std::vector<std::vector<uint32_t>> orders(n);
  std::vector<std::vector<uint64_t>> equal(n);
  for (size_t i = 0; i < n && count > 0; ++i) {
    Build& bd = bds[i];
    bd.chunks = &made[i];
    bd.madeCount = uint32_t(madeCount[i]);
    if (madeCount[i] < count) bd.heldChunks = &held->keys[i].chunks;
    orders[i] = SortedOrder(bd, count, equal[i]);
    bd.sorted = orders[i].data();
    bd.equalBefore = equal[i].data();
  }
  // The trees are written side by side, one thread each: they share only
  // the sorted keys, which no one changes now. A write error is kept and
  // raised once all are done.
  if (count > 0) {
    for (size_t i = 0; i < n; ++i) bds[i].deferErrors = true;
    const size_t here = count >= ParallelTreesFrom ? 1 : n; // trees on this thread
    std::vector<std::thread> writers;
    for (size_t i = here; i < n; ++i)
      writers.emplace_back([&bd = bds[i]] { BuildTree(bd, 1, bd.count); });
    for (size_t i = 0; i < here; ++i) BuildTree(bds[i], 1, count);
    for (std::thread& w : writers) w.join();
    for (size_t i = 0; i < n; ++i) {
      bds[i].deferErrors = false;
      if (bds[i].deferredRc != 0)
        Fail(bds[i].deferredRc, "Error writing index file: " + bds[i].path + ". [Index_On]");
    }
  }
  for (size_t i = 0; i < n; ++i) {
    Build& bd = bds[i];
    int32_t first = 0, last = 0;
    if (count > 0) {
      first = int32_t(bd.sorted[0] + 1);
      last = int32_t(bd.sorted[count - 1] + 1);
    }
    FinishBuild(bd, shown[i], first, last);
    bd.chunks = bd.heldChunks = nullptr;
    bd.sorted = nullptr;
    bd.equalBefore = nullptr;
    std::vector<uint32_t>().swap(orders[i]);
    Chunks().swap(made[i]);
    if (held && madeCount[i] < count) Chunks().swap(held->keys[i].chunks);
  }
  if (held) *held = HeldKeys{held->makers, {}, 0, 0};
}

} // namespace

void HoldKeys(HeldKeys& held, int32_t record) {
  if (held.keys.size() != held.makers.size()) held.keys.resize(held.makers.size());
  if (held.count == 0) held.first = record;
  if (record != held.first + held.count) return; // not the next: made from the table
  for (size_t i = 0; i < held.makers.size(); ++i) {
    HeldKeyChunks& k = held.keys[i];
    if (k.wrongLength) continue;
    std::string key = held.makers[i]();
    if (k.keyLen == 0) k.keyLen = key.size();
    if (key.size() != k.keyLen || key.size() > size_t(MaxKeyLength)) {
      k.wrongLength = true;
      continue;
    }
    std::memcpy(KeyRoom(k.chunks, k.keyLen, uint32_t(held.count)), key.data(), k.keyLen);
  }
  ++held.count;
}

size_t MemoryToBuildInMemory(const std::vector<KeyMaker>& makers, int64_t records,
                             int64_t heldRecords) {
  size_t bytes = 0;
  for (const KeyMaker& m : makers) bytes += size_t(records - heldRecords) * (m ? m().size() : 0);
  // One index's sort at a time (its items and the radix sort's second
  // array), beside the orders of the indexes sorted before it.
  return bytes + size_t(records) * (2 * sizeof(SortItem) + makers.size() * sizeof(uint32_t));
}

void MakeIndexes(const std::vector<KeyMaker>& makers, const std::vector<CountedString>& names,
                 HeldKeys* held) {
  ResumeVoid([&] { MakeIndexesIn(makers, names, held); });
}

} // namespace ndx

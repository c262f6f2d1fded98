/*
 * Drives the heap through its public calls: HeapInit sets up an arena of a given size, GetMem and
 * FreeMem take and return blocks, and MemAvail and MaxAvail report the total free space and the
 * largest free block. The heap is state shared by the whole process, so each test starts with
 * HeapInit at the size its numbers assume. Checks compare the free figures before and after, since
 * merged neighbours show up as a larger MaxAvail. Two tests bypass GetMem and touch the arena's
 * raw bytes through HeapBase.
 */
#include <cstring>
#include <gtest/gtest.h>
#include <memory_resource>
#include <random>
#include <vector>

#include "platform/heap.h"

using namespace platform;

TEST(Heap, FreedNeighboursCoalesce) {
  HeapInit(64 * 1024);
  const size_t whole = MaxAvail();
  EXPECT_EQ(MemAvail(), whole);
  EXPECT_LE(whole, HeapSize());
  EXPECT_GT(whole, 60u * 1024);

  void* a = GetMem(1000);
  void* b = GetMem(1000);
  void* c = GetMem(1000);
  void* d = GetMem(1000);
  ASSERT_TRUE(a && b && c && d);
  // Strictly less: four blocks of 1000 bytes must cost more than 4000, as each carries some
  // overhead.
  EXPECT_LT(MemAvail(), whole - 4000);
  // The free space behind d is the largest block by far, so MaxAvail stays at this value as long
  // as the holes in front of it are what gets used.
  size_t tail = MaxAvail();

  // b and c freed separately merge into one block larger than either
  FreeMem(b);
  size_t afterB = MemAvail();
  FreeMem(c);
  EXPECT_GT(MemAvail(), afterB + 1000);
  void* big = GetMem(2000); // fits only in the merged b+c hole (first fit)
  ASSERT_NE(big, nullptr);
  EXPECT_EQ(big, b);
  EXPECT_EQ(MaxAvail(), tail);
  FreeMem(big);

  // freeing a, then d, merges everything back into one block
  FreeMem(a);
  FreeMem(d);
  EXPECT_EQ(MaxAvail(), whole);
  EXPECT_EQ(MemAvail(), whole);
}

TEST(Heap, MaxAvailIsTheLargestHoleAndFitsExactly) {
  HeapInit(32 * 1024);
  std::vector<void*> blocks;
  while (void* p = GetMem(512)) blocks.push_back(p);
  // 32 KiB holds at most 64 blocks of 512 bytes before overhead; more than 40 bounds what overhead
  // may take.
  ASSERT_GT(blocks.size(), 40u);
  EXPECT_LT(MaxAvail(), 512u);
  for (size_t i = 0; i < blocks.size(); i += 2) FreeMem(blocks[i]);
  // alternate holes do not merge: the largest is one block
  EXPECT_EQ(MaxAvail(), 512u);
  EXPECT_GT(MemAvail(), 512u * (blocks.size() / 2 - 1));
  EXPECT_EQ(GetMem(513), nullptr);
  void* p = GetMem(MaxAvail());
  EXPECT_NE(p, nullptr);
  FreeMem(p);
  for (size_t i = 1; i < blocks.size(); i += 2) FreeMem(blocks[i]);
  EXPECT_EQ(MaxAvail(), MemAvail());
  // bad frees are ignored
  FreeMem(nullptr);
  // Three pointers that own nothing: null, a stack address outside the arena, and a block freed in
  // the first loop and since merged with its neighbours.
  int outside;
  FreeMem(&outside);
  FreeMem(blocks[0]); // already free
  EXPECT_EQ(MaxAvail(), MemAvail());
}

TEST(Heap, MemoryResourceUsesTheArena) {
  HeapInit(16 * 1024);
  size_t before = MemAvail();
  {
    std::pmr::vector<int> v(HeapResource());
    v.resize(1000);
    EXPECT_LT(MemAvail(), before - 4000);
    char* base = static_cast<char*>(HeapBase());
    char* data = reinterpret_cast<char*>(v.data());
    EXPECT_TRUE(data >= base && data < base + HeapSize());
    // 100000 ints need about 400000 bytes, far beyond the 16 KiB arena. The vector stays valid
    // after the throw, and the end of the scope returns its memory before MemAvail is compared.
    EXPECT_THROW(v.resize(100000), std::bad_alloc);
  }
  EXPECT_EQ(MemAvail(), before);
  HeapInit(8192 * 1024);
}

TEST(Heap, ImageSurvivesReleaseAndRestore) {
  HeapInit(64 * 1024);
  char* p = static_cast<char*>(GetMem(100));
  ASSERT_NE(p, nullptr);
  std::memcpy(p, "swapped", 8);
  std::vector<char> image(static_cast<char*>(HeapBase()),
                          static_cast<char*>(HeapBase()) + HeapSize());
  size_t free = MemAvail();
  HeapReleasePages();
  // Released pages read as zero. No heap call may come between here and the copy back, because the
  // image also restores what the heap keeps inside the arena.
  EXPECT_EQ(p[0], 0);
  std::memcpy(HeapBase(), image.data(), image.size());
  EXPECT_STREQ(p, "swapped");
  EXPECT_EQ(MemAvail(), free);
  FreeMem(p);
  EXPECT_EQ(MaxAvail(), MemAvail());
}

TEST(Heap, BlocksWithDataAreTheWrittenOnesAndAskingBringsNoPageIn) {
  HeapInit(1024 * 1024);
  constexpr size_t block = 32768;
  HeapReleasePages();
  std::vector<bool> data = HeapBlocksWithData(block);
  ASSERT_EQ(data.size(), HeapSize() / block);
  for (size_t b = 0; b < data.size(); ++b) EXPECT_FALSE(data[b]) << "block " << b;
  // A write in the middle of block 5 and one at the end of block 12.
  char* base = static_cast<char*>(HeapBase());
  base[5 * block + 100] = 'x';
  // 13 * 32768 - 1 is the last byte of block 12, so an off-by-one in the block arithmetic would
  // mark block 13 instead.
  base[13 * block - 1] = 'y';
  data = HeapBlocksWithData(block);
  EXPECT_EQ(data, HeapBlocksWithData(block)) << "asking twice changes nothing";
  for (size_t b = 0; b < data.size(); ++b) EXPECT_EQ(data[b], b == 5 || b == 12) << "block " << b;
  HeapReleasePages();
  HeapInit(8192 * 1024);
}

TEST(Heap, RandomUseKeepsBlocksApartAndComesBackWhole) {
  HeapInit(256 * 1024);
  const size_t whole = MaxAvail();
  std::mt19937 rng(12345);
  struct Block {
    unsigned char* p;
    size_t n;
    unsigned char fill;
  };
  std::vector<Block> live;
  for (int step = 0; step < 20000; ++step) {
    bool alloc = live.empty() || rng() % 100 < 55;
    if (alloc) {
      // One draw in ten may reach 20000 bytes, the rest stay within 300, so small holes and
      // refusals both occur. The fixed seed makes a failing step repeatable.
      size_t n = 1 + rng() % (rng() % 10 == 0 ? 20000 : 300);
      size_t maxBefore = MaxAvail();
      auto* p = static_cast<unsigned char*>(GetMem(n));
      // a block is refused exactly when no free block holds it
      ASSERT_EQ(p == nullptr, n > maxBefore) << "step " << step;
      if (!p) continue;
      unsigned char fill = static_cast<unsigned char>(rng());
      std::memset(p, fill, n);
      live.push_back({p, n, fill});
    } else {
      size_t i = rng() % live.size();
      Block b = live[i];
      // The fill byte was written over the full length at allocation; a mismatch means another
      // block or the heap's own data overlapped this one.
      for (size_t k = 0; k < b.n; ++k) ASSERT_EQ(b.p[k], b.fill) << "overwritten at step " << step;
      FreeMem(b.p);
      live[i] = live.back();
      live.pop_back();
    }
    ASSERT_LE(MaxAvail(), MemAvail());
  }
  for (const Block& b : live) {
    for (size_t k = 0; k < b.n; ++k) ASSERT_EQ(b.p[k], b.fill);
    FreeMem(b.p);
  }
  EXPECT_EQ(MaxAvail(), whole);
  EXPECT_EQ(MemAvail(), whole);
}

/*
 * Sums hashes of (record, key) pairs, and does so for the nodes an index file holds.
 * IndexFingerprint checks the header, walks the node area in bounded reads and hands each node's
 * record number and key to FingerprintAdd, which adds two differently seeded hashes to the running
 * lanes. When it returns false, the result may already hold part of the sum.
 */
#include "index/index_fingerprint.h"

#include <algorithm>
#include <vector>

#include "index/index_file.h"
#include "platform/files.h"

namespace ndx {

namespace {

// The finaliser of splitmix64: every input bit reaches every output bit.
uint64_t Mix(uint64_t x) {
  x ^= x >> 30;
  x *= 0xbf58476d1ce4e5b9u;
  x ^= x >> 27;
  x *= 0x94d049bb133111ebu;
  return x ^ (x >> 31);
}

uint64_t Hash(uint64_t seed, int32_t rec, const uint8_t* key, int k) {
  uint64_t h = Mix(seed ^ uint32_t(rec));
  for (int i = 0; i < k; i += 8) {
    uint64_t word = 0;
    // Packs the key low byte first, so the hash does not depend on the machine's byte order. The
    // last word is filled up with zeros: a 10-byte key gives one full word and one with 2 bytes.
    for (int j = 0; j < 8 && i + j < k; ++j) word |= uint64_t(key[i + j]) << (8 * j);
    h = Mix(h ^ word);
  }
  return h;
}

} // namespace

void FingerprintAdd(Fingerprint& f, int32_t rec, const uint8_t* key, int k) {
  ++f.pairs;
  f.a += Hash(0x243f6a8885a308d3u, rec, key, k);
  f.b += Hash(0x13198a2e03707344u, rec, key, k);
}

bool IndexFingerprint(const std::string& path, int keyLength, Fingerprint& out) {
  out = {};
  platform::File f;
  if (platform::FileOpenRegular(path, f, true) != 0) return false;
  struct Closer {
    platform::File& f;
    ~Closer() { platform::FileClose(f); }
  } closer{f};
  uint8_t h[HeaderBytes] = {};
  size_t got = 0;
  platform::FileReadAt(f, 0, h, sizeof h, &got);
  if (got < sizeof h || h[HKeyLen] != keyLength) return false;
  const int64_t count = GetLong(h + HCount);
  if (count < 0) return false;
  const size_t nodeSize = size_t(keyLength) + 21;
  // Whole nodes per read: 64 KiB or a little less.
  const size_t perRead = (64 * 1024) / nodeSize;
  std::vector<uint8_t> buf(perRead * nodeSize);
  // The header takes the place of node 0, so the pairs start at node 1.
  for (int64_t n = 1; n <= count;) {
    const size_t take = size_t(std::min<int64_t>(int64_t(perRead), count - n + 1));
    got = 0;
    uint16_t rc =
        platform::FileReadAt(f, uint64_t(n) * nodeSize, buf.data(), take * nodeSize, &got);
    if (rc != 0 || got != take * nodeSize) return false;
    for (size_t i = 0; i < take; ++i) {
      const uint8_t* p = buf.data() + i * nodeSize;
      FingerprintAdd(out, GetLong(p + NRec), p + NKey, keyLength);
    }
    n += int64_t(take);
  }
  return true;
}

} // namespace ndx

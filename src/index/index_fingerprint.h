// A fingerprint of a set of (record, key) pairs, so that the pairs of an
// index file can be compared with those of its table without holding
// either: each pair is hashed into two 64-bit lanes and the lanes are summed
// modulo 2^64, which does not depend on the order the pairs come in. Equal
// multisets give equal fingerprints; unequal ones agree only by chance, with
// odds far below those of a disk returning wrong bytes unnoticed.
#pragma once
#include <cstdint>
#include <string>

namespace ndx {

struct Fingerprint {
  int64_t pairs = 0;
  uint64_t a = 0, b = 0;
  bool operator==(const Fingerprint&) const = default;
};

// Adds the pair of record `rec` and the k bytes at `key`.
void FingerprintAdd(Fingerprint& f, int32_t rec, const uint8_t* key, int k);

// The fingerprint of the nodes 1 .. header record count of the index file
// at `path` (those of a sound tree), read in file order in pieces of bounded
// size. False when the file cannot be read there or its header does not have
// key length `keyLength`; the tree itself is not checked (CheckIndexShape).
bool IndexFingerprint(const std::string& path, int keyLength, Fingerprint& out);

} // namespace ndx

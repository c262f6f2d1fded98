// The operations of the crash test, shared by the child that runs them and
// the test that checks what a kill left: the same seed and the same log give
// the same operations on both sides.
#pragma once
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace crash {

struct Row {
  bool deleted = false;
  std::string call;   // 11 characters, as stored
  std::string number; // 6 characters
  bool operator==(const Row&) const = default;
};
using Model = std::vector<Row>; // the log's records in file order

enum Kind { Append, Replace, Delete, Pack, KindCount };
inline const char* KindName(int k) {
  static const char* names[] = {"append", "replace", "delete", "pack"};
  return k >= 0 && k < KindCount ? names[k] : "start-up";
}

struct Op {
  Kind kind = Append;
  int32_t rec = 0; // 1-based, for replace and delete
  std::string call, number;
};

inline std::string Padded(std::string s, size_t n) {
  s.resize(n, ' ');
  return s;
}

// Few distinct keys, so that equal keys are common in both indexes.
inline Op NextOp(std::mt19937& g, const Model& m) {
  Op op;
  uint32_t roll = g() % 1000;
  // A pack costs as much as hundreds of appends: packs come only once the
  // log has grown past 400 records, so that kills land in every kind.
  if (m.size() < 150)
    op.kind = roll < 850 ? Append : Replace;
  else if (m.size() > 400)
    op.kind = roll < 300 ? Delete : (roll < 996 ? Replace : Pack);
  else
    op.kind = roll < 600 ? Append : (roll < 850 ? Replace : Delete);
  if (m.empty() && op.kind != Append) op.kind = Append;
  op.rec = m.empty() ? 0 : int32_t(g() % m.size()) + 1;
  op.call = Padded("K" + std::to_string(g() % 120) + "X", 11);
  op.number = Padded(std::to_string(g() % 400), 6);
  return op;
}

inline void Apply(Model& m, const Op& op) {
  switch (op.kind) {
  case Append:
    m.push_back({false, op.call, op.number});
    break;
  case Replace:
    m[size_t(op.rec - 1)].call = op.call;
    m[size_t(op.rec - 1)].number = op.number;
    break;
  case Delete:
    m[size_t(op.rec - 1)].deleted = true;
    break;
  case Pack: {
    Model kept;
    for (const Row& r : m)
      if (!r.deleted) kept.push_back(r);
    m = kept;
    break;
  }
  default:
    break;
  }
}

} // namespace crash

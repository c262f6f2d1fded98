// The index file is read whole and walked from node 1 with an explicit stack,
// carrying the key bounds that the binary-search-tree order imposes on each
// subtree (left: smaller than the parent, right: greater or equal).
#include "index/index_check.h"

#include <optional>

#include "index/index_file.h"
#include "platform/files.h"

namespace ndx {

std::vector<std::string> CheckIndexFile(const std::string& path, int keyLength,
                                        const std::vector<std::string>& keys) {
  std::vector<std::string> out;
  auto problem = [&](const std::string& s) { out.push_back(path + ": " + s); };
  if (IndexNeedsRebuild(path))
    problem("an update was not finished (the file is marked as being changed)");
  platform::File f;
  if (uint16_t rc = platform::FileOpen(path, f, true); rc != 0) {
    problem("cannot be opened (DOS error " + std::to_string(rc) + ")");
    return out;
  }
  uint64_t size = 0;
  platform::FileSize(f, size);
  std::string data(size, '\0');
  size_t moved = 0;
  platform::FileReadAt(f, 0, data.data(), data.size(), &moved);
  platform::FileClose(f);
  data.resize(moved);
  const uint8_t* d = reinterpret_cast<const uint8_t*>(data.data());
  if (data.size() < size_t(HeaderBytes)) {
    problem("shorter than a header");
    return out;
  }
  if (GetWord(d + HVersion) != IndexVersion) {
    problem("version word " + std::to_string(GetWord(d + HVersion)) + " is not 21553");
    return out;
  }
  int k = d[HKeyLen];
  if (k != keyLength) {
    problem("key length " + std::to_string(k) + " differs from the key maker's " +
            std::to_string(keyLength));
    return out;
  }
  const int64_t recs = int64_t(keys.size());
  if (GetLong(d + HCount) != recs)
    problem("header record count " + std::to_string(GetLong(d + HCount)) +
            " differs from the table's " + std::to_string(recs));
  const size_t nodeSize = size_t(k) + 21;
  const int64_t nodes = int64_t(data.size() / nodeSize);
  if (data.size() % nodeSize != 0) problem("size is not a whole number of nodes");
  if (nodes < 2) {
    problem("holds no node 1");
    return out;
  }
  auto node = [&](int64_t n) { return d + size_t(n) * nodeSize; };
  auto keyOf = [&](int64_t n) {
    return std::string(reinterpret_cast<const char*>(node(n) + NKey), size_t(k));
  };

  if (recs == 0) {
    const uint8_t* n1 = node(1);
    if (NodeRec(n1) != 0 || NodeSelf(n1) != 1 || NodeLeft(n1) > 0 || NodeRight(n1) > 0)
      problem("empty table but node 1 is not the placeholder node");
    if (GetLong(d + HFirst) != 0 || GetLong(d + HLast) != 0)
      problem("empty table but header first/last record is not 0");
    return out;
  }

  std::vector<uint8_t> seen(size_t(nodes), 0);
  std::vector<int64_t> holder(size_t(recs) + 1, 0);
  struct Visit {
    int64_t n;
    int64_t parent;
    std::optional<std::string> low;  // keys >= low
    std::optional<std::string> high; // keys < high
    int stage;                       // 0 = enter, 1 = after left
  };
  std::vector<Visit> stack{{1, 0, std::nullopt, std::nullopt, 0}};
  int32_t firstRec = 0, lastRec = 0;
  bool haveFirst = false;
  while (!stack.empty()) {
    Visit& v = stack.back();
    const uint8_t* p = node(v.n);
    if (v.stage == 0) {
      if (seen[size_t(v.n)]) {
        problem("node " + std::to_string(v.n) + " is reachable twice");
        stack.pop_back();
        continue;
      }
      seen[size_t(v.n)] = 1;
      if (NodeSelf(p) != v.n)
        problem("node " + std::to_string(v.n) + " names itself " + std::to_string(NodeSelf(p)));
      if (NodeParent(p) != v.parent)
        problem("node " + std::to_string(v.n) + " has parent " + std::to_string(NodeParent(p)) +
                " but hangs below " + std::to_string(v.parent));
      if (p[NKeyLen] != k)
        problem("node " + std::to_string(v.n) + " has a key length byte " +
                std::to_string(p[NKeyLen]));
      std::string key = keyOf(v.n);
      if ((v.low && key < *v.low) || (v.high && key >= *v.high))
        problem("node " + std::to_string(v.n) + " is out of key order");
      int32_t r = NodeRec(p);
      if (r < 1 || r > recs) {
        problem("node " + std::to_string(v.n) + " holds record " + std::to_string(r) +
                " outside the table");
      } else {
        if (holder[size_t(r)] != 0)
          problem("record " + std::to_string(r) + " has nodes " +
                  std::to_string(holder[size_t(r)]) + " and " + std::to_string(v.n));
        else
          holder[size_t(r)] = v.n;
        if (keys[size_t(r - 1)] != key)
          problem("node " + std::to_string(v.n) + " holds a key that record " + std::to_string(r) +
                  " does not have");
      }
      v.stage = 1;
      int32_t left = NodeLeft(p);
      if (left > 0) {
        if (left >= nodes) {
          problem("node " + std::to_string(v.n) + " links outside the file");
        } else {
          Visit child{left, v.n, v.low, key, 0};
          stack.push_back(child);
          continue;
        }
      }
    }
    // In order: this node comes after its left subtree.
    Visit cur = stack.back();
    stack.pop_back();
    const uint8_t* q = node(cur.n);
    if (!haveFirst) {
      firstRec = NodeRec(q);
      haveFirst = true;
    }
    lastRec = NodeRec(q);
    int32_t right = NodeRight(q);
    if (right > 0) {
      if (right >= nodes)
        problem("node " + std::to_string(cur.n) + " links outside the file");
      else
        stack.push_back({right, cur.n, keyOf(cur.n), cur.high, 0});
    }
  }
  for (int64_t r = 1; r <= recs; ++r)
    if (holder[size_t(r)] == 0) problem("record " + std::to_string(r) + " has no node");
  for (int64_t n = 1; n < nodes; ++n)
    if (!seen[size_t(n)]) problem("node " + std::to_string(n) + " is not in the tree");
  if (GetLong(d + HFirst) != firstRec)
    problem("header first record " + std::to_string(GetLong(d + HFirst)) +
            " is not the first in key order (" + std::to_string(firstRec) + ")");
  if (GetLong(d + HLast) != lastRec)
    problem("header last record " + std::to_string(GetLong(d + HLast)) +
            " is not the last in key order (" + std::to_string(lastRec) + ")");
  return out;
}

} // namespace ndx

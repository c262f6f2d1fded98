// The index file is walked from node 1 with an explicit stack, carrying the
// key bounds that the binary-search-tree order imposes on each subtree (left:
// smaller than the parent, right: greater or equal). Nodes are read one at a
// time, never the whole file: a sound index holds one node per record (node 1
// alone when empty) besides its header, so the walk visits at most that many
// nodes, each once, whatever size the file claims to have.
#include "index/index_check.h"

#include <cstring>
#include <functional>
#include <optional>

#include "index/index_file.h"
#include "platform/files.h"

namespace ndx {

namespace {

// A walk without the table is bounded by the header's record count, which
// nothing vouches for: past this many nodes it is not attempted.
constexpr int64_t MaxWalkWithoutTable = int64_t(1) << 24;

// "record 7 has no node", or "records 7 to 9 have no node" for a run.
void ReportRuns(const std::vector<int64_t>& items, const std::string& one, const std::string& many,
                const std::string& verbOne, const std::string& verbMany,
                const std::function<void(const std::string&)>& problem) {
  for (size_t i = 0; i < items.size();) {
    size_t j = i;
    while (j + 1 < items.size() && items[j + 1] == items[j] + 1) ++j;
    if (i == j)
      problem(one + " " + std::to_string(items[i]) + " " + verbOne);
    else
      problem(many + " " + std::to_string(items[i]) + " to " + std::to_string(items[j]) + " " +
              verbMany);
    i = j + 1;
  }
}

std::vector<std::string> Check(const std::string& path, int keyLength,
                               const std::vector<std::string>* keys) {
  std::vector<std::string> out;
  std::function<void(const std::string&)> problem = [&](const std::string& s) {
    out.push_back(path + ": " + s);
  };
  if (IndexNeedsRebuild(path))
    problem("an update was not finished (the file is marked as being changed)");
  platform::File f;
  if (uint16_t rc = platform::FileOpen(path, f, true); rc != 0) {
    problem("cannot be opened (DOS error " + std::to_string(rc) + ")");
    return out;
  }
  struct Closer {
    platform::File& f;
    ~Closer() { platform::FileClose(f); }
  } closer{f};
  uint64_t size = 0;
  platform::FileSize(f, size);
  uint8_t d[HeaderBytes] = {};
  size_t moved = 0;
  platform::FileReadAt(f, 0, d, sizeof d, &moved);
  if (moved < size_t(HeaderBytes)) {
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
  const int64_t headerCount = GetLong(d + HCount);
  int64_t recs = headerCount;
  if (keys) {
    recs = int64_t(keys->size());
    if (headerCount != recs)
      problem("header record count " + std::to_string(headerCount) + " differs from the table's " +
              std::to_string(recs));
  } else if (headerCount < 0) {
    problem("header record count " + std::to_string(headerCount) + " is negative");
    return out;
  }
  const size_t nodeSize = size_t(k) + 21;
  const int64_t nodes = int64_t(size / nodeSize);
  if (size % nodeSize != 0) problem("size is not a whole number of nodes");
  if (nodes < 2) {
    problem("holds no node 1");
    return out;
  }
  const int64_t needed = (recs > 0 ? recs : 1) + 1;
  if (nodes != needed)
    problem("holds " + std::to_string(nodes - 1) + " nodes where " +
            (keys ? "the table's " : "its header's ") + std::to_string(recs) + " records need " +
            std::to_string(needed - 1));
  // Nodes 1 .. limit - 1 are those a sound tree of this size can use.
  const int64_t limit = nodes < needed ? nodes : needed;
  if (!keys && limit > MaxWalkWithoutTable) {
    problem("too large to walk without its table");
    return out;
  }

  uint8_t buf[MaxNodeSize];
  auto readNode = [&](int64_t n, uint8_t* into) {
    size_t got = 0;
    platform::FileReadAt(f, uint64_t(n) * nodeSize, into, nodeSize, &got);
    if (got < nodeSize) std::memset(into + got, 0, nodeSize - got);
  };
  auto keyOf = [&](const uint8_t* p) {
    return std::string(reinterpret_cast<const char*>(p + NKey), size_t(k));
  };

  if (recs == 0) {
    readNode(1, buf);
    if (NodeRec(buf) != 0 || NodeSelf(buf) != 1 || NodeLeft(buf) > 0 || NodeRight(buf) > 0)
      problem("empty table but node 1 is not the placeholder node");
    if (GetLong(d + HFirst) != 0 || GetLong(d + HLast) != 0)
      problem("empty table but header first/last record is not 0");
    return out;
  }

  std::vector<bool> seen(size_t(limit), false);
  // Which node holds each record: only with the table, which gives the count.
  std::vector<int32_t> holder(keys ? size_t(recs) + 1 : 0, 0);
  struct Visit {
    int64_t n;
    int64_t parent;
    std::optional<std::string> low;  // keys >= low
    std::optional<std::string> high; // keys < high
    std::string key;
    int32_t rec = 0;
    int32_t right = 0;
    int stage = 0; // 0 = enter, 1 = after left
  };
  std::vector<Visit> stack{{1, 0, std::nullopt, std::nullopt, {}, 0, 0, 0}};
  auto linkOk = [&](int64_t from, int32_t to) {
    if (to >= nodes) {
      problem("node " + std::to_string(from) + " links outside the file");
      return false;
    }
    if (to >= limit) {
      problem("node " + std::to_string(from) + " links to node " + std::to_string(to) +
              ", past the nodes its records need");
      return false;
    }
    return true;
  };
  int32_t firstRec = 0, lastRec = 0;
  bool haveFirst = false;
  while (!stack.empty()) {
    Visit& v = stack.back();
    if (v.stage == 0) {
      if (seen[size_t(v.n)]) {
        problem("node " + std::to_string(v.n) + " is reachable twice");
        stack.pop_back();
        continue;
      }
      seen[size_t(v.n)] = true;
      readNode(v.n, buf);
      const uint8_t* p = buf;
      if (NodeSelf(p) != v.n)
        problem("node " + std::to_string(v.n) + " names itself " + std::to_string(NodeSelf(p)));
      if (NodeParent(p) != v.parent)
        problem("node " + std::to_string(v.n) + " has parent " + std::to_string(NodeParent(p)) +
                " but hangs below " + std::to_string(v.parent));
      if (p[NKeyLen] != k)
        problem("node " + std::to_string(v.n) + " has a key length byte " +
                std::to_string(p[NKeyLen]));
      v.key = keyOf(p);
      v.rec = NodeRec(p);
      v.right = NodeRight(p);
      if ((v.low && v.key < *v.low) || (v.high && v.key >= *v.high))
        problem("node " + std::to_string(v.n) + " is out of key order");
      const int32_t r = v.rec;
      if (r < 1 || r > recs) {
        problem("node " + std::to_string(v.n) + " holds record " + std::to_string(r) +
                " outside the table");
      } else if (keys) {
        if (holder[size_t(r)] != 0)
          problem("record " + std::to_string(r) + " has nodes " +
                  std::to_string(holder[size_t(r)]) + " and " + std::to_string(v.n));
        else
          holder[size_t(r)] = int32_t(v.n);
        if ((*keys)[size_t(r - 1)] != v.key)
          problem("node " + std::to_string(v.n) + " holds a key that record " + std::to_string(r) +
                  " does not have");
      }
      v.stage = 1;
      int32_t left = NodeLeft(p);
      if (left > 0 && linkOk(v.n, left)) {
        Visit child{left, v.n, v.low, v.key, {}, 0, 0, 0};
        stack.push_back(std::move(child));
        continue;
      }
    }
    // In order: this node comes after its left subtree.
    Visit cur = std::move(stack.back());
    stack.pop_back();
    if (!haveFirst) {
      firstRec = cur.rec;
      haveFirst = true;
    }
    lastRec = cur.rec;
    if (cur.right > 0 && linkOk(cur.n, cur.right))
      stack.push_back({cur.right, cur.n, cur.key, cur.high, {}, 0, 0, 0});
  }
  std::vector<int64_t> runs;
  for (int64_t r = 1; keys && r <= recs; ++r)
    if (holder[size_t(r)] == 0) runs.push_back(r);
  ReportRuns(runs, "record", "records", "has no node", "have no node", problem);
  runs.clear();
  for (int64_t n = 1; n < limit; ++n)
    if (!seen[size_t(n)]) runs.push_back(n);
  ReportRuns(runs, "node", "nodes", "is not in the tree", "are not in the tree", problem);
  if (GetLong(d + HFirst) != firstRec)
    problem("header first record " + std::to_string(GetLong(d + HFirst)) +
            " is not the first in key order (" + std::to_string(firstRec) + ")");
  if (GetLong(d + HLast) != lastRec)
    problem("header last record " + std::to_string(GetLong(d + HLast)) +
            " is not the last in key order (" + std::to_string(lastRec) + ")");
  return out;
}

} // namespace

std::vector<std::string> CheckIndexFile(const std::string& path, int keyLength,
                                        const std::vector<std::string>& keys) {
  return Check(path, keyLength, &keys);
}

std::vector<std::string> CheckIndexShape(const std::string& path, int keyLength) {
  return Check(path, keyLength, nullptr);
}

} // namespace ndx

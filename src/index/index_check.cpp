// The index file is walked from node 1 with an explicit stack, carrying the
// key bounds that the binary-search-tree order imposes on each subtree (left:
// smaller than the parent, right: greater or equal). Nodes are read through a
// few cached chunks of the file, never the whole file: a sound index holds one
// node per record (node 1 alone when empty) besides its header, so the walk
// visits at most that many nodes, each once, whatever size the file claims to
// have. The build numbers nodes close to the walk's own pre-order, so the
// chunks serve nearly every read.
//
// Memory: the table's keys as one block of count x k bytes, one bit per node
// and per record, and k bytes twice per level of the stack. The node that
// first held a record is not kept: a record held twice (a damaged file) is
// named after a second walk that looks only for those records.
#include "index/index_check.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <unordered_map>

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

// Reads nodes through direct-mapped chunks of the file; bytes past the end
// of the file read as zeros.
struct NodeReader {
  static constexpr size_t ChunkBytes = 64 * 1024;
  static constexpr size_t Chunks = 8;
  platform::File& f;
  size_t nodeSize;
  std::vector<uint8_t> data = std::vector<uint8_t>(Chunks * ChunkBytes);
  int64_t chunk[Chunks];
  size_t valid[Chunks] = {};

  NodeReader(platform::File& file, size_t size) : f(file), nodeSize(size) {
    for (int64_t& c : chunk) c = -1;
  }
  void Read(int64_t n, uint8_t* into) {
    uint64_t pos = uint64_t(n) * nodeSize;
    for (size_t done = 0; done < nodeSize;) {
      const int64_t c = int64_t(pos / ChunkBytes);
      const size_t slot = size_t(c) % Chunks, off = size_t(pos % ChunkBytes);
      uint8_t* base = data.data() + slot * ChunkBytes;
      if (chunk[slot] != c) {
        size_t got = 0;
        platform::FileReadAt(f, uint64_t(c) * ChunkBytes, base, ChunkBytes, &got);
        chunk[slot] = c;
        valid[slot] = got;
      }
      size_t take = std::min(nodeSize - done, ChunkBytes - off);
      size_t have = valid[slot] > off ? std::min(take, valid[slot] - off) : 0;
      std::memcpy(into + done, base + off, have);
      std::memset(into + done + have, 0, take - have);
      done += take;
      pos += take;
    }
  }
};

// The keys the records must have: a block of count keys of k bytes, or
// (the engine's tests) one string per record.
struct Keys {
  const char* flat = nullptr;
  const std::vector<std::string>* strings = nullptr;
  int64_t count = 0;
  bool Has(int64_t r, const uint8_t* key, int k) const {
    if (flat) return std::memcmp(flat + size_t(r - 1) * size_t(k), key, size_t(k)) == 0;
    const std::string& s = (*strings)[size_t(r - 1)];
    return s.size() == size_t(k) && std::memcmp(s.data(), key, size_t(k)) == 0;
  }
};

std::vector<std::string> Check(const std::string& path, int keyLength, const Keys* keys) {
  std::vector<std::string> out;
  ProblemCounts counts;
  struct Tail {
    ProblemCounts& c;
    std::vector<std::string>& out;
    ~Tail() { AppendProblemCounts(c, out); }
  } tail{counts, out};
  std::function<void(const std::string&)> problem = [&](const std::string& s) {
    std::string line = path + ": " + s;
    if (KeepProblem(counts, line)) out.push_back(std::move(line));
  };
  if (IndexNeedsRebuild(path))
    problem("an update was not finished (the file is marked as being changed)");
  platform::File f;
  if (uint16_t rc = platform::FileOpenRegular(path, f, true); rc != 0) {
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
  const int k = d[HKeyLen];
  if (k != keyLength) {
    problem("key length " + std::to_string(k) + " differs from the key maker's " +
            std::to_string(keyLength));
    return out;
  }
  const int64_t headerCount = GetLong(d + HCount);
  int64_t recs = headerCount;
  if (keys) {
    recs = keys->count;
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

  NodeReader reader(f, nodeSize);
  uint8_t buf[MaxNodeSize];
  if (recs == 0) {
    reader.Read(1, buf);
    if (NodeRec(buf) != 0 || NodeSelf(buf) != 1 || NodeLeft(buf) > 0 || NodeRight(buf) > 0)
      problem("empty table but node 1 is not the placeholder node");
    if (GetLong(d + HFirst) != 0 || GetLong(d + HLast) != 0)
      problem("empty table but header first/last record is not 0");
    return out;
  }

  std::vector<bool> seen;
  std::vector<bool> held(keys ? size_t(recs) + 1 : 0, false); // records with a node
  // A record met again: its line, filled in once the first holder is known.
  struct Again {
    int32_t rec;
    int64_t node;
    size_t line;
  };
  std::vector<Again> again;
  std::unordered_map<int32_t, int64_t> firstHolder; // second walk: record -> node

  // A stack entry. Its node's key is keyPool[slot]; the bounds are keys of
  // other entries: `high` the key of an entry further down (the node whose
  // left subtree this is), `low` lowPool[low], copied there when an entry
  // became the right child of a node already taken off the stack.
  struct Visit {
    int64_t n;
    int64_t parent;
    int32_t low = -1, high = -1;
    int32_t rec = 0, right = 0;
    int stage = 0; // 0 = enter, 1 = after left
  };
  std::vector<Visit> stack;
  std::vector<uint8_t> keyPool, lowPool;
  auto keyAt = [&](int32_t slot) { return keyPool.data() + size_t(slot) * size_t(k); };
  auto lowAt = [&](int32_t slot) { return lowPool.data() + size_t(slot) * size_t(k); };
  auto push = [&](const Visit& v) {
    stack.push_back(v);
    if (keyPool.size() < stack.size() * size_t(k)) {
      keyPool.resize(stack.size() * size_t(k) * 2);
      lowPool.resize(keyPool.size());
    }
  };

  int32_t firstRec = 0, lastRec = 0;
  // The second walk follows the same path and only notes first holders.
  auto walk = [&](bool second) {
    auto report = [&](const std::string& s) {
      if (!second) problem(s);
    };
    auto linkOk = [&](int64_t from, int32_t to) {
      if (to >= nodes) {
        report("node " + std::to_string(from) + " links outside the file");
        return false;
      }
      if (to >= limit) {
        report("node " + std::to_string(from) + " links to node " + std::to_string(to) +
               ", past the nodes its records need");
        return false;
      }
      return true;
    };
    seen.assign(size_t(limit), false);
    stack.clear();
    push({1, 0});
    bool haveFirst = false;
    while (!stack.empty()) {
      const int32_t slot = int32_t(stack.size() - 1);
      Visit& v = stack.back();
      if (v.stage == 0) {
        if (seen[size_t(v.n)]) {
          report("node " + std::to_string(v.n) + " is reachable twice");
          stack.pop_back();
          continue;
        }
        seen[size_t(v.n)] = true;
        reader.Read(v.n, buf);
        const uint8_t* p = buf;
        const uint8_t* key = p + NKey;
        v.rec = NodeRec(p);
        v.right = NodeRight(p);
        const int32_t r = v.rec;
        if (second) {
          if (r >= 1 && r <= recs) {
            auto it = firstHolder.find(r);
            if (it != firstHolder.end() && it->second == 0) it->second = v.n;
          }
        } else {
          if (NodeSelf(p) != v.n)
            problem("node " + std::to_string(v.n) + " names itself " + std::to_string(NodeSelf(p)));
          if (NodeParent(p) != v.parent)
            problem("node " + std::to_string(v.n) + " has parent " + std::to_string(NodeParent(p)) +
                    " but hangs below " + std::to_string(v.parent));
          if (p[NKeyLen] != k)
            problem("node " + std::to_string(v.n) + " has a key length byte " +
                    std::to_string(p[NKeyLen]));
          if ((v.low >= 0 && std::memcmp(key, lowAt(v.low), size_t(k)) < 0) ||
              (v.high >= 0 && std::memcmp(key, keyAt(v.high), size_t(k)) >= 0))
            problem("node " + std::to_string(v.n) + " is out of key order");
          if (r < 1 || r > recs) {
            problem("node " + std::to_string(v.n) + " holds record " + std::to_string(r) +
                    " outside the table");
          } else if (keys) {
            if (held[size_t(r)]) {
              if (KeepProblem(counts, path + ": record 0 has nodes 0 and 0")) {
                again.push_back({r, v.n, out.size()});
                firstHolder[r] = 0;
                out.emplace_back();
              }
            } else {
              held[size_t(r)] = true;
            }
            if (!keys->Has(r, key, k))
              problem("node " + std::to_string(v.n) + " holds a key that record " +
                      std::to_string(r) + " does not have");
          }
        }
        std::memcpy(keyAt(slot), key, size_t(k));
        v.stage = 1;
        int32_t left = NodeLeft(p);
        if (left > 0 && linkOk(v.n, left)) {
          Visit child{left, v.n, v.low, slot};
          push(child);
          continue;
        }
      }
      // In order: this node comes after its left subtree. Its right child
      // takes its place on the stack, bounded below by its key.
      Visit cur = stack.back();
      stack.pop_back();
      if (!haveFirst) {
        firstRec = cur.rec;
        haveFirst = true;
      }
      lastRec = cur.rec;
      if (cur.right > 0 && linkOk(cur.n, cur.right)) {
        std::memcpy(lowAt(slot), keyAt(slot), size_t(k));
        push({cur.right, cur.n, slot, cur.high});
      }
    }
  };
  walk(false);
  if (!again.empty()) {
    walk(true);
    for (const Again& a : again)
      out[a.line] = path + ": record " + std::to_string(a.rec) + " has nodes " +
                    std::to_string(firstHolder[a.rec]) + " and " + std::to_string(a.node);
  }

  std::vector<int64_t> runs;
  for (int64_t r = 1; keys && r <= recs; ++r)
    if (!held[size_t(r)]) runs.push_back(r);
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

static std::string KindOf(const std::string& line) {
  std::string k;
  for (char c : line)
    if (c < '0' || c > '9')
      k += c;
    else if (k.empty() || k.back() != '#')
      k += '#';
  return k;
}

bool KeepProblem(ProblemCounts& c, const std::string& line) {
  auto& [n, first] = c.kinds[KindOf(line)];
  if (n == 0) first = line;
  return ++n <= ProblemsPerKind;
}

void AppendProblemCounts(const ProblemCounts& c, std::vector<std::string>& out) {
  for (const auto& [kind, entry] : c.kinds)
    if (entry.first > ProblemsPerKind)
      out.push_back(std::to_string(entry.first - ProblemsPerKind) +
                    " more problems like: " + entry.second);
}

std::vector<std::string> CheckIndexFile(const std::string& path, int keyLength,
                                        const std::vector<std::string>& keys) {
  Keys source;
  source.strings = &keys;
  source.count = int64_t(keys.size());
  return Check(path, keyLength, &source);
}

std::vector<std::string> CheckIndexKeys(const std::string& path, int keyLength, const char* keys,
                                        int64_t count) {
  Keys source;
  source.flat = keys;
  source.count = count;
  return Check(path, keyLength, &source);
}

std::vector<std::string> CheckIndexShape(const std::string& path, int keyLength) {
  return Check(path, keyLength, nullptr);
}

} // namespace ndx

// The index file is walked from node 1 with an explicit stack, carrying the
// key bounds that the binary-search-tree order imposes on each subtree (left:
// smaller than the parent, right: greater or equal). Nodes are read through a
// few cached chunks of the file, never the whole file: a sound index holds one
// node per record (node 1 alone when empty) besides its header, so the walk
// visits at most that many nodes, each once, whatever size the file claims to
// have. The build numbers nodes close to the walk's own pre-order, so the
// chunks serve nearly every read.
//
// The table's keys come a window of records at a time: the first walk does
// every check of the tree and compares the nodes of the first window's
// records with their keys; each later window that the tree holds records of
// is walked again for those alone. Memory: one bit per node, one per record
// of a window, 8 bytes per level of the stack (and 2k + 12 for each of the
// first 4,096 levels), besides the caller's window of keys. The node that first held a record is
// not kept: a record held twice (a damaged file) is named after a walk that looks only for those
// records. Problem lines are kept at most ProblemsPerKind of a kind, so output and memory stay
// bounded however damaged the file is.
#include "index/index_check.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <unordered_map>

#include "index/index_file.h"
#include "platform/files.h"

namespace ndx {

namespace {

// A walk without the table is bounded by the header's record count, which
// nothing vouches for: past this many nodes it is not attempted.
constexpr int64_t MaxWalkWithoutTable = int64_t(1) << 24;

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

// The keys of a window of records: a block of k-byte keys, or (the
// engine's tests) one string per record; neither when they could not be read.
struct Keys {
  const char* flat = nullptr;
  const std::vector<std::string>* strings = nullptr;
  int64_t first = 1; // the record of flat[0] or (*strings)[first - 1]
  bool Known() const { return flat || strings; }
  bool Has(int64_t r, const uint8_t* key, int k) const {
    if (flat) return std::memcmp(flat + size_t(r - first) * size_t(k), key, size_t(k)) == 0;
    const std::string& s = (*strings)[size_t(r - 1)];
    return s.size() == size_t(k) && std::memcmp(s.data(), key, size_t(k)) == 0;
  }
};

// Records in a row reported as one line once the row ends.
struct RunLines {
  int64_t first = 0, last = -1;
  std::string one, many, verbOne, verbMany;
  void Flush(const std::function<void(const std::string&)>& problem) {
    if (last < first) return;
    if (first == last)
      problem(one + " " + std::to_string(first) + " " + verbOne);
    else
      problem(many + " " + std::to_string(first) + " to " + std::to_string(last) + " " + verbMany);
    last = first - 1;
  }
  void Add(int64_t x, const std::function<void(const std::string&)>& problem) {
    if (last >= first && x == last + 1) {
      last = x;
      return;
    }
    Flush(problem);
    first = last = x;
  }
};

} // namespace

// The state of one index's check. Lines are kept in groups, put together
// at the end in the order the checks run on a log of one window.
struct IndexCheckState {
  std::string path;
  int k = 0;
  bool keyed = false; // checked against a table
  platform::File f;
  uint8_t d[HeaderBytes] = {};
  int64_t recs = 0, nodes = 0, limit = 0;
  bool walkable = false, walked = false;
  int64_t nextFirst = 1; // the first record of the next window
  std::unique_ptr<NodeReader> reader;
  ProblemCounts counts;
  std::vector<std::string> out, noNode, stray, tail;
  RunLines noNodeRun{0, -1, "record", "records", "has no node", "have no node"};
  std::vector<bool> seen;            // nodes met by the walk under way
  std::vector<bool> held;            // records of the window with a node
  std::vector<uint32_t> windowNodes; // nodes the tree holds per window
  int32_t firstRec = 0, lastRec = 0;

  void Problem(std::vector<std::string>& into, const std::string& s) {
    std::string line = path + ": " + s;
    if (KeepProblem(counts, line)) into.push_back(std::move(line));
  }
  ~IndexCheckState() {
    if (platform::FileIsOpen(f)) platform::FileClose(f);
  }
};

IndexCheck::IndexCheck() = default;
IndexCheck::~IndexCheck() = default;

namespace {

enum class Walk {
  First,  // every check of the tree, and the window's records
  Window, // only the window's records: their keys and their nodes
  Holders // only the first holders of the records noted in `firstHolder`
};

// One walk of the tree in order from node 1; see the top of the file.
void WalkTree(IndexCheckState& c, Walk mode, int64_t winFirst, int64_t winCount, const Keys& keys,
              std::unordered_map<int32_t, int64_t>& firstHolder) {
  const int k = c.k;
  const int64_t recs = c.recs, nodes = c.nodes, limit = c.limit;
  const bool first = mode == Walk::First;
  auto problem = [&](const std::string& s) { c.Problem(c.out, s); };
  auto report = [&](const std::string& s) {
    if (first) problem(s);
  };
  auto inWindow = [&](int64_t r) { return r >= winFirst && r < winFirst + winCount; };
  const int64_t window = IndexCheckWindow;
  // A record met again: its line, filled in once the first holder is known.
  struct Again {
    int32_t rec;
    int64_t node;
    size_t line;
  };
  std::vector<Again> again;

  // The stack holds the node being entered on top of the nodes whose left
  // subtree the walk is in; a right child takes its parent's place. An
  // entry's upper bound is the key of the entry below it; its lower bound
  // the key of the node the walk last went right from, `lowNode`. The first
  // PinnedSlots entries keep their node's key, record and right link and
  // their lower bound's key; deeper entries (a degenerate tree) keep only
  // the numbers, and the keys are read again, through a small cache.
  struct Visit {
    int32_t n;
    int32_t lowNode = 0; // the lower bound's node, 0 for none
  };
  constexpr int32_t PinnedSlots = 4096;
  constexpr size_t CachedKeys = 1024;
  std::deque<Visit> stack;
  std::vector<uint8_t> keyPool, lowPool;
  std::vector<int32_t> recPool, rightPool;
  std::vector<int32_t> lowSlotPool; // where a pinned entry's lower bound's key is, or -1
  std::vector<uint8_t> cacheKeys(CachedKeys * size_t(k));
  std::vector<int64_t> cacheNode(CachedKeys, -1);
  uint8_t scratch[MaxNodeSize];
  auto cachePut = [&](int64_t n, const uint8_t* key) {
    const size_t at = size_t(n) % CachedKeys;
    cacheNode[at] = n;
    std::memcpy(cacheKeys.data() + at * size_t(k), key, size_t(k));
  };
  auto keyOfNode = [&](int64_t n) -> const uint8_t* {
    const size_t at = size_t(n) % CachedKeys;
    if (cacheNode[at] != n) {
      c.reader->Read(n, scratch);
      cachePut(n, scratch + NKey);
    }
    return cacheKeys.data() + at * size_t(k);
  };
  auto pinned = [&](int32_t slot) { return slot < PinnedSlots; };
  auto keyAt = [&](int32_t slot) -> const uint8_t* {
    if (pinned(slot)) return keyPool.data() + size_t(slot) * size_t(k);
    return keyOfNode(stack[size_t(slot)].n);
  };
  auto lowSlotOf = [&](int32_t slot) { return pinned(slot) ? lowSlotPool[size_t(slot)] : -1; };
  auto lowKey = [&](int32_t slot, const Visit& v) -> const uint8_t* {
    if (int32_t at = lowSlotOf(slot); at >= 0) return lowPool.data() + size_t(at) * size_t(k);
    return keyOfNode(v.lowNode);
  };
  auto ensurePins = [&](int32_t slot) {
    if (!pinned(slot) || size_t(slot) < recPool.size()) return;
    const size_t want = std::min<size_t>(size_t(PinnedSlots), recPool.size() * 2 + 64);
    keyPool.resize(want * size_t(k));
    lowPool.resize(want * size_t(k));
    recPool.resize(want);
    lowSlotPool.resize(want, -1);
    rightPool.resize(want);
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

  uint8_t buf[MaxNodeSize];
  c.seen.assign(size_t(limit), false);
  ensurePins(0);
  lowSlotPool[0] = -1;
  stack.push_back({1});
  int64_t topParent = 0; // the node the top entry hangs below
  bool entering = true;
  bool haveFirst = false;
  while (!stack.empty()) {
    const int32_t slot = int32_t(stack.size() - 1);
    if (entering) {
      const Visit v = stack.back();
      if (c.seen[size_t(v.n)]) {
        report("node " + std::to_string(v.n) + " is reachable twice");
        stack.pop_back();
        entering = false;
        continue;
      }
      c.seen[size_t(v.n)] = true;
      c.reader->Read(v.n, buf);
      const uint8_t* p = buf;
      const uint8_t* key = p + NKey;
      const int32_t r = NodeRec(p);
      if (first) {
        if (NodeSelf(p) != v.n)
          problem("node " + std::to_string(v.n) + " names itself " + std::to_string(NodeSelf(p)));
        if (NodeParent(p) != topParent)
          problem("node " + std::to_string(v.n) + " has parent " + std::to_string(NodeParent(p)) +
                  " but hangs below " + std::to_string(topParent));
        if (p[NKeyLen] != k)
          problem("node " + std::to_string(v.n) + " has a key length byte " +
                  std::to_string(p[NKeyLen]));
        if ((v.lowNode > 0 && std::memcmp(key, lowKey(slot, v), size_t(k)) < 0) ||
            (slot > 0 && std::memcmp(key, keyAt(slot - 1), size_t(k)) >= 0))
          problem("node " + std::to_string(v.n) + " is out of key order");
        if (r < 1 || r > recs)
          problem("node " + std::to_string(v.n) + " holds record " + std::to_string(r) +
                  " outside the table");
        else if (c.keyed)
          ++c.windowNodes[size_t((r - 1) / window)];
      }
      if (mode == Walk::Holders) {
        if (inWindow(r)) {
          auto it = firstHolder.find(r);
          if (it != firstHolder.end() && it->second == 0) it->second = v.n;
        }
      } else if (c.keyed && r >= 1 && r <= recs && inWindow(r)) {
        const size_t h = size_t(r - winFirst);
        if (c.held[h]) {
          if (KeepProblem(c.counts, c.path + ": record 0 has nodes 0 and 0")) {
            again.push_back({r, v.n, c.out.size()});
            firstHolder[r] = 0;
            c.out.emplace_back();
          }
        } else {
          c.held[h] = true;
        }
        if (keys.Known() && !keys.Has(r, key, k))
          problem("node " + std::to_string(v.n) + " holds a key that record " + std::to_string(r) +
                  " does not have");
      }
      ensurePins(slot);
      if (pinned(slot)) {
        std::memcpy(keyPool.data() + size_t(slot) * size_t(k), key, size_t(k));
        recPool[size_t(slot)] = r;
        rightPool[size_t(slot)] = NodeRight(p);
      } else {
        cachePut(v.n, key);
      }
      entering = false;
      int32_t left = NodeLeft(p);
      if (left > 0 && linkOk(v.n, left)) {
        // The child is bounded above by this node, below as this node is.
        topParent = v.n;
        ensurePins(slot + 1);
        if (pinned(slot + 1)) lowSlotPool[size_t(slot + 1)] = lowSlotOf(slot);
        stack.push_back({left, v.lowNode});
        entering = true;
        continue;
      }
    }
    // In order: this node comes after its left subtree. Its right child
    // takes its place on the stack, bounded below by its key.
    const Visit cur = stack.back();
    int32_t rec = 0, right = 0;
    const uint8_t* curKey = nullptr;
    if (pinned(slot)) {
      rec = recPool[size_t(slot)];
      right = rightPool[size_t(slot)];
      curKey = keyPool.data() + size_t(slot) * size_t(k);
    } else {
      c.reader->Read(cur.n, buf);
      rec = NodeRec(buf);
      right = NodeRight(buf);
      curKey = buf + NKey;
    }
    if (first) {
      if (!haveFirst) {
        c.firstRec = rec;
        haveFirst = true;
      }
      c.lastRec = rec;
    }
    if (right > 0 && linkOk(cur.n, right)) {
      Visit child{right, cur.n};
      if (pinned(slot)) {
        std::memcpy(lowPool.data() + size_t(slot) * size_t(k), curKey, size_t(k));
        lowSlotPool[size_t(slot)] = slot;
      } else {
        cachePut(cur.n, curKey);
      }
      topParent = cur.n;
      stack.back() = child;
      entering = true;
    } else {
      stack.pop_back();
    }
  }
  if (first) {
    RunLines strayRun{0, -1, "node", "nodes", "is not in the tree", "are not in the tree"};
    auto strayLine = [&](const std::string& s) { c.Problem(c.stray, s); };
    for (int64_t n = 1; n < limit; ++n)
      if (!c.seen[size_t(n)]) strayRun.Add(n, strayLine);
    strayRun.Flush(strayLine);
  }
  if (!again.empty()) {
    WalkTree(c, Walk::Holders, winFirst, winCount, keys, firstHolder);
    for (const Again& a : again)
      c.out[a.line] = c.path + ": record " + std::to_string(a.rec) + " has nodes " +
                      std::to_string(firstHolder[a.rec]) + " and " + std::to_string(a.node);
  }
}

// The records of one window: walked, or known to have no node when the
// tree holds none of them.
void CheckWindow(IndexCheckState& c, int64_t winFirst, int64_t winCount, const Keys& keys) {
  std::unordered_map<int32_t, int64_t> firstHolder; // record -> node
  const size_t w = size_t((winFirst - 1) / IndexCheckWindow);
  c.held.assign(size_t(winCount), false);
  if (!c.walked) {
    c.walked = true;
    WalkTree(c, Walk::First, winFirst, winCount, keys, firstHolder);
  } else if (c.windowNodes[w] > 0) {
    WalkTree(c, Walk::Window, winFirst, winCount, keys, firstHolder);
  }
  auto line = [&](const std::string& s) { c.Problem(c.noNode, s); };
  for (int64_t i = 0; i < winCount; ++i)
    if (!c.held[size_t(i)]) c.noNodeRun.Add(winFirst + i, line);
}

} // namespace

void IndexCheckBegin(IndexCheck& ic, const std::string& path, int keyLength, int64_t records) {
  ic.s = std::make_unique<IndexCheckState>();
  IndexCheckState& c = *ic.s;
  c.path = path;
  c.k = keyLength;
  c.keyed = records >= 0;
  auto problem = [&](const std::string& s) { c.Problem(c.out, s); };
  if (IndexNeedsRebuild(path))
    problem("an update was not finished (the file is marked as being changed)");
  if (uint16_t rc = platform::FileOpenRegular(path, c.f, true); rc != 0) {
    problem("cannot be opened (DOS error " + std::to_string(rc) + ")");
    return;
  }
  uint64_t size = 0;
  platform::FileSize(c.f, size);
  uint8_t* d = c.d;
  size_t moved = 0;
  platform::FileReadAt(c.f, 0, d, HeaderBytes, &moved);
  if (moved < size_t(HeaderBytes)) {
    problem("shorter than a header");
    return;
  }
  if (GetWord(d + HVersion) != IndexVersion) {
    problem("version word " + std::to_string(GetWord(d + HVersion)) + " is not 21553");
    return;
  }
  const int k = d[HKeyLen];
  if (k != keyLength) {
    problem("key length " + std::to_string(k) + " differs from the key maker's " +
            std::to_string(keyLength));
    return;
  }
  const int64_t headerCount = GetLong(d + HCount);
  int64_t recs = headerCount;
  if (c.keyed) {
    recs = records;
    if (headerCount != recs)
      problem("header record count " + std::to_string(headerCount) + " differs from the table's " +
              std::to_string(recs));
  } else if (headerCount < 0) {
    problem("header record count " + std::to_string(headerCount) + " is negative");
    return;
  }
  const size_t nodeSize = size_t(k) + 21;
  const int64_t nodes = int64_t(size / nodeSize);
  if (size % nodeSize != 0) problem("size is not a whole number of nodes");
  if (nodes < 2) {
    problem("holds no node 1");
    return;
  }
  const int64_t needed = (recs > 0 ? recs : 1) + 1;
  if (nodes != needed)
    problem("holds " + std::to_string(nodes - 1) + " nodes where " +
            (c.keyed ? "the table's " : "its header's ") + std::to_string(recs) + " records need " +
            std::to_string(needed - 1));
  // Nodes 1 .. limit - 1 are those a sound tree of this size can use.
  const int64_t limit = nodes < needed ? nodes : needed;
  if (!c.keyed && limit > MaxWalkWithoutTable) {
    problem("too large to walk without its table");
    return;
  }
  c.recs = recs;
  c.nodes = nodes;
  c.limit = limit;
  c.reader = std::make_unique<NodeReader>(c.f, nodeSize);
  if (recs == 0) {
    uint8_t buf[MaxNodeSize];
    c.reader->Read(1, buf);
    if (NodeRec(buf) != 0 || NodeSelf(buf) != 1 || NodeLeft(buf) > 0 || NodeRight(buf) > 0)
      problem("empty table but node 1 is not the placeholder node");
    if (GetLong(d + HFirst) != 0 || GetLong(d + HLast) != 0)
      problem("empty table but header first/last record is not 0");
    return;
  }
  c.walkable = true;
  if (c.keyed) c.windowNodes.assign(size_t((recs - 1) / IndexCheckWindow + 1), 0);
}

namespace {

void Records(IndexCheckState& c, int64_t first, int64_t count, const Keys& keys) {
  if (!c.walkable || !c.keyed || first != c.nextFirst || count <= 0) return;
  count = std::min(count, c.recs - first + 1);
  for (int64_t done = 0; done < count;) {
    const int64_t at = first + done, n = std::min(count - done, IndexCheckWindow);
    Keys window = keys;
    if (window.flat) window.flat += size_t(done) * size_t(c.k);
    window.first = at;
    CheckWindow(c, at, n, window);
    done += n;
  }
  c.nextFirst = first + count;
}

} // namespace

void IndexCheckRecords(IndexCheck& ic, int64_t first, int64_t count, const char* keys) {
  Keys source;
  source.flat = keys;
  source.first = first;
  Records(*ic.s, first, count, source);
}

std::vector<std::string> IndexCheckEnd(IndexCheck& ic) {
  IndexCheckState& c = *ic.s;
  if (c.walkable) {
    // Records the caller never gave are checked without their keys.
    if (c.keyed && c.nextFirst <= c.recs) Records(c, c.nextFirst, c.recs - c.nextFirst + 1, {});
    if (!c.walked) {
      std::unordered_map<int32_t, int64_t> none;
      c.walked = true;
      WalkTree(c, Walk::First, 0, 0, {}, none);
    }
    auto line = [&](const std::string& s) { c.Problem(c.noNode, s); };
    c.noNodeRun.Flush(line);
    if (GetLong(c.d + HFirst) != c.firstRec)
      c.Problem(c.tail, "header first record " + std::to_string(GetLong(c.d + HFirst)) +
                            " is not the first in key order (" + std::to_string(c.firstRec) + ")");
    if (GetLong(c.d + HLast) != c.lastRec)
      c.Problem(c.tail, "header last record " + std::to_string(GetLong(c.d + HLast)) +
                            " is not the last in key order (" + std::to_string(c.lastRec) + ")");
  }
  std::vector<std::string> out = std::move(c.out);
  for (auto* group : {&c.noNode, &c.stray, &c.tail})
    for (std::string& l : *group) out.push_back(std::move(l));
  AppendProblemCounts(c.counts, out);
  ic.s.reset();
  return out;
}

namespace {

// Every record's key at once.
std::vector<std::string> CheckAll(const std::string& path, int keyLength, int64_t count,
                                  const Keys& keys) {
  IndexCheck ic;
  IndexCheckBegin(ic, path, keyLength, count);
  if (count > 0) Records(*ic.s, 1, count, keys);
  return IndexCheckEnd(ic);
}

} // namespace

// A line's kind: its numbers, and any text it quotes from a file, left out.
static void KindOf(const std::string& line, std::string& k) {
  k.clear();
  const char* p = line.data();
  const char* end = p + line.size();
  while (p < end) {
    const char* run = p;
    while (p < end && *p != '"' && (*p < '0' || *p > '9')) ++p;
    k.append(run, size_t(p - run));
    if (p == end) break;
    if (*p == '"') {
      k += "\"\"";
      const void* close = std::memchr(p + 1, '"', size_t(end - p - 1));
      p = close ? static_cast<const char*>(close) + 1 : end;
    } else {
      k += '#';
      while (p < end && *p >= '0' && *p <= '9') ++p;
    }
  }
}

bool KeepProblem(ProblemCounts& c, const std::string& line) {
  // Damage can give millions of lines of a kind: the kind is made in a
  // buffer that is kept, and stored only the first time.
  KindOf(line, c.scratch);
  auto it = c.kinds.find(c.scratch);
  if (it == c.kinds.end()) it = c.kinds.emplace(c.scratch, std::pair{size_t(0), line}).first;
  return ++it->second.first <= ProblemsPerKind;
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
  return CheckAll(path, keyLength, int64_t(keys.size()), source);
}

std::vector<std::string> CheckIndexKeys(const std::string& path, int keyLength, const char* keys,
                                        int64_t count) {
  Keys source;
  source.flat = keys;
  return CheckAll(path, keyLength, count, source);
}

std::vector<std::string> CheckIndexShape(const std::string& path, int keyLength) {
  IndexCheck ic;
  IndexCheckBegin(ic, path, keyLength, -1);
  return IndexCheckEnd(ic);
}

} // namespace ndx

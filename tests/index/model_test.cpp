// Long random sequences of table operations on indexed tables, each step
// compared with a model (a multimap per index: equal keys keep their
// insertion order, a rebuild orders them by record number) and followed by
// the full structural check of every index file.
#include <map>

#include "index_fixture.h"

namespace indextest {
namespace {

// The options text goes unchanged to Build and Open, and Transform searches the same text, so the
// file and the model derive their keys from one setting.
struct IndexSpec {
  std::string file;
  bool byTag; // key maker TagKey, else NameKey
  std::string options;
};

struct Config {
  std::string label;
  // GoogleTest finds this friend by argument-dependent lookup and prints the label for a failing
  // parameter instead of a dump of its bytes.
  friend void PrintTo(const Config& c, std::ostream* os) { *os << c.label; }
  // The element at i is opened as order i + 1, so the sequence here fixes the order numbers.
  std::vector<IndexSpec> indexes;
  std::vector<std::string> names; // alphabet of names
  int initial;                    // records before the indexes are built
  int maxRecords;
  int steps;
  unsigned seed;
};

// Turns a raw key into the form stored in the index. SOUNDEX is tested first and wins if both
// words are present. The conversions are the engine's own functions, so the model judges the order
// and lookup of keys, not the conversions.
std::string Transform(const IndexSpec& s, const std::string& raw) {
  if (s.options.find("SOUNDEX") != std::string::npos) return ndx::SoundexCode(raw);
  if (s.options.find("DESCENDING") != std::string::npos) return ndx::Complement(raw);
  return raw;
}

// Each step applies one operation to both the table and the model, then CheckState compares
// position, flags and index files. Record r lives at element r - 1 of names and tags, and the two
// vectors must grow together because Count() reads only names.
class ModelTest : public IndexTest, public ::testing::WithParamInterface<Config> {
protected:
  std::vector<std::string> names, tags;
  std::vector<std::multimap<std::string, int32_t>> orders; // by order number - 1
  int controlling = 0;
  // Meaningful only while eof is false: a step that runs past the end leaves the earlier number
  // here, so readers test eof first.
  int32_t pos = 0; // record, or 0 past the end
  bool eof = true, bof = true;
  // The random choices of a run come from this one generator, seeded from the Config, so a failing
  // step number can be reached again with the same seed.
  std::mt19937 rng;

  const Config& C() const { return GetParam(); }
  int32_t Count() const { return int32_t(names.size()); }

  std::string RawKey(const IndexSpec& s, int32_t r) const {
    return s.byTag ? Upper(Pad(tags[size_t(r - 1)], 3)) : Upper(Pad(names[size_t(r - 1)], 8));
  }
  std::string KeyOf(size_t i, int32_t r) const {
    return Transform(C().indexes[i], RawKey(C().indexes[i], r));
  }
  ndx::KeyMaker Maker(const IndexSpec& s) const {
    return s.byTag ? ndx::KeyMaker(TagKey) : ndx::KeyMaker(NameKey);
  }

  // Inserting records in ascending order sorts equal keys by record number, because multimap puts
  // an equal key after those present. If record 2 was changed to the key of record 5, it stood
  // after 5; after a rebuild it stands before it.
  void Rebuild() {
    orders.assign(C().indexes.size(), {});
    for (size_t i = 0; i < C().indexes.size(); ++i)
      for (int32_t r = 1; r <= Count(); ++r) orders[i].insert({KeyOf(i, r), r});
  }
  std::multimap<std::string, int32_t>& Ctl() { return orders[size_t(controlling)]; }
  // Looks among the equal keys for the one entry of record r. The key is computed from names and
  // tags as they are now, so they must still hold the values the entry was inserted with.
  std::multimap<std::string, int32_t>::iterator Find(size_t i, int32_t r) {
    auto range = orders[i].equal_range(KeyOf(i, r));
    for (auto it = range.first; it != range.second; ++it)
      if (it->second == r) return it;
    ADD_FAILURE() << "model lost record " << r;
    return orders[i].end();
  }
  std::string RandomName() { return C().names[rng() % C().names.size()]; }

  std::vector<std::string> history;
  void CheckState(const std::string& whatIn) {
    history.push_back(whatIn);
    std::string what;
    // The message lists the last six steps. The test on the size keeps the unsigned subtraction
    // from wrapping while the history is shorter than that.
    for (size_t i = history.size() > 6 ? history.size() - 6 : 0; i < history.size(); ++i)
      what += history[i] + (i + 1 < history.size() ? " / " : "");
    ASSERT_EQ(errors::ErrorCode, 0) << what << ": " << errors::ErrorMessage;
    ASSERT_EQ(table::RecCount(), Count()) << what;
    if (Count() > 0) {
      // Past the end the record number is one more than the count: with 20 records it must be 21.
      ASSERT_EQ(table::RecNo(), eof ? Count() + 1 : pos) << what;
      ASSERT_EQ(table::dEOF(), eof) << what;
      ASSERT_EQ(table::dBOF(), bof) << what;
    }
    // Headers on disk are only rewritten on close: write them for the check.
    for (int s = 1; s <= ndx::MaxOrders; ++s)
      if (ndx::SlotIndex(s)) ndx::WriteHeader(s);
    for (size_t i = 0; i < C().indexes.size(); ++i) {
      std::vector<std::string> keys;
      for (int32_t r = 1; r <= Count(); ++r) keys.push_back(KeyOf(i, r));
      // Without records there is no key to measure, so a blank field of the right width is
      // transformed to learn the key length.
      int k = int(keys.empty()
                      ? Transform(C().indexes[i], C().indexes[i].byTag ? "   " : "        ").size()
                      : keys[0].size());
      auto problems = ndx::CheckIndexFile(Path(C().indexes[i].file), k, keys);
      ASSERT_TRUE(problems.empty()) << what << ": " << problems.front();
    }
  }

  // Walks the whole controlling order and compares it with the model.
  void CheckWalk(const std::string& what) {
    if (Count() == 0) return;
    table::GoTop();
    std::vector<int32_t> seen;
    // The bound stops a walk that runs in a circle. With 3 records it ends after 4 entries, and
    // the comparison below then fails instead of the test hanging.
    while (!table::dEOF() && seen.size() <= size_t(Count())) {
      seen.push_back(table::RecNo());
      table::Skip(1);
    }
    std::vector<int32_t> want;
    for (auto& [k, r] : Ctl()) want.push_back(r);
    ASSERT_EQ(seen, want) << what;
    // And backwards from the end.
    table::GoBottom();
    std::vector<int32_t> back;
    while (!table::dBOF() && back.size() <= size_t(Count())) {
      back.push_back(table::RecNo());
      table::Skip(-1);
    }
    std::reverse(back.begin(), back.end());
    ASSERT_EQ(back, want) << what;
    // The walk moved the table, so both sides are put on the first key; the next step would
    // otherwise start from different positions.
    table::GoTop();
    pos = Ctl().begin()->second;
    eof = bof = false;
  }

  // One draw from 0 to 99 picks the operation, so the width of each range is its share in percent:
  // 14 for appends, 5 for rebuilds. A branch that cannot apply returns before touching the table
  // or the model.
  void Step(int step) {
    int op = int(rng() % 100);
    std::string what = "step " + std::to_string(step) + " op " + std::to_string(op);
    if (op < 14) { // Append
      if (Count() >= C().maxRecords) return;
      std::string n = RandomName(), t = C().names[rng() % C().names.size()].substr(0, 3);
      Add(n, t);
      names.push_back(n);
      tags.push_back(t);
      // Count() already includes the new record here, because names grew first, so it is the
      // number of the record just added.
      for (size_t i = 0; i < orders.size(); ++i) orders[i].insert({KeyOf(i, Count()), Count()});
      pos = Count();
      eof = bof = false;
      what += " append " + n;
    } else if (op < 28) { // Replace, with or without key change
      if (Count() == 0 || eof) return;
      int32_t r = pos;
      std::string n = (rng() % 3 == 0) ? names[size_t(r - 1)] : RandomName();
      std::string t =
          (rng() % 2 == 0) ? tags[size_t(r - 1)] : C().names[rng() % C().names.size()].substr(0, 3);
      std::vector<bool> changed;
      for (size_t i = 0; i < orders.size(); ++i) {
        std::string before = KeyOf(i, r);
        // The new values are swapped in only to compute the new key, then swapped back, because
        // Find needs the old key to locate the entry it erases. An index whose key stays the same
        // keeps its entry, and so its place among equal keys.
        names[size_t(r - 1)].swap(n);
        tags[size_t(r - 1)].swap(t);
        bool diff = KeyOf(i, r) != before;
        names[size_t(r - 1)].swap(n);
        tags[size_t(r - 1)].swap(t);
        if (diff) orders[i].erase(Find(i, r));
        changed.push_back(diff);
      }
      names[size_t(r - 1)] = n;
      tags[size_t(r - 1)] = t;
      for (size_t i = 0; i < orders.size(); ++i)
        if (changed[i]) orders[i].insert({KeyOf(i, r), r});
      Buf.name.set(Pad(n, 8));
      Buf.tag.set(Pad(t, 3));
      table::Replace();
      what += " replace " + std::to_string(r) + " " + n;
    } else if (op < 33) { // DeleteRec / RecallRec
      // The model does not change: marking or unmarking a record must move neither the position
      // nor any key.
      if (op % 2)
        table::DeleteRec();
      else
        table::RecallRec();
    } else if (op < 40) {
      if (Count() == 0) return;
      table::GoTop();
      pos = Ctl().begin()->second;
      eof = bof = false;
    } else if (op < 46) {
      if (Count() == 0) return;
      table::GoBottom();
      pos = std::prev(Ctl().end())->second;
      eof = bof = false;
    } else if (op < 66) { // Skip both ways
      if (Count() == 0) return;
      int n = int(rng() % 7) - 3;
      // The draw gives -3 to 3, and 0 becomes 1. At the end of the table the next line turns a
      // forward skip backward.
      if (n == 0) n = 1;
      if (n > 0 && eof) n = -n;
      what += " skip " + std::to_string(n);
      if (n < 0 && bof) {
        table::Skip(n);
        return CheckState(what);
      }
      bool wasEof = eof;
      eof = bof = false;
      // From past the end the iterator starts at end(), so a skip of -1 lands on the last key.
      auto it = wasEof ? Ctl().end() : Find(size_t(controlling), pos);
      if (n > 0) {
        for (int i = 0; i < n; ++i) {
          if (std::next(it) == Ctl().end()) {
            eof = true;
            break;
          }
          ++it;
        }
        if (!eof) pos = it->second;
      } else {
        for (int i = 0; i < -n; ++i) {
          // Moving before the first key sets bof but leaves the table on that key's record. From
          // the second key, a skip of -3 takes one step and then stops here.
          if (it == Ctl().begin()) {
            bof = true;
            break;
          }
          --it;
        }
        pos = bof ? Ctl().begin()->second : it->second;
      }
      table::Skip(n);
    } else if (op < 74) { // Go
      if (Count() == 0) return;
      pos = int32_t(rng() % uint32_t(Count())) + 1;
      eof = bof = false;
      table::Go(pos);
      what += " go " + std::to_string(pos);
    } else if (op < 90) { // FIND of whole keys, prefixes and misses
      const IndexSpec& s = C().indexes[size_t(controlling)];
      std::string key;
      if (Count() > 0 && rng() % 4 != 0) {
        key = RawKey(s, int32_t(rng() % uint32_t(Count())) + 1);
        if (rng() % 2) key = key.substr(0, 1 + rng() % key.size());
      } else {
        // This is not a sure miss: on the tag index K1ABCQ is cut to K1A, which can be a real tag.
        // The model therefore decides below whether it is a hit.
        key = Upper(RandomName()) + "Q";
      }
      std::string sk = Transform(s, key);
      size_t k = Transform(s, s.byTag ? "   " : "        ").size();
      if (sk.size() > k) sk.resize(k); // only the first k characters count
      ndx::FIND(key);
      what += " find '" + key + "'";
      if (Count() == 0) {
        ASSERT_FALSE(ndx::Found) << what;
        return CheckState(what);
      }
      // The keys that start with sk stand together, and lower_bound gives the first of them.
      // Searching K1AB finds the padded K1AB before K1ABC, since a blank sorts before C.
      auto it = Ctl().lower_bound(sk);
      bool hit = it != Ctl().end() && it->first.compare(0, sk.size(), sk) == 0;
      ASSERT_EQ(ndx::Found, hit) << what;
      bof = false;
      if (hit) {
        pos = it->second;
        eof = false;
      } else {
        eof = true;
      }
    } else if (op < 95) { // SET_ORDER_TO
      // Changing the order keeps the record and both flags, so only the controlling order changes
      // in the model.
      int n = 1 + int(rng() % orders.size());
      ndx::SET_ORDER_TO(n);
      controlling = n - 1;
      ASSERT_EQ(ndx::CurrentOrder(), n);
      what += " order " + std::to_string(n);
    } else { // REINDEX
      ndx::REINDEX();
      Rebuild();
      if (Count() > 0) {
        // The table is expected on the first key of order 1, even when another order controls.
        pos = orders[0].begin()->second;
        eof = bof = false;
      }
      what += " reindex";
    }
    CheckState(what);
  }
};

TEST_P(ModelTest, RandomOperationsMatchTheModel) {
  rng.seed(C().seed);
  OpenTable();
  for (int i = 0; i < C().initial; ++i) {
    std::string n = RandomName(), t = C().names[rng() % C().names.size()].substr(0, 3);
    Add(n, t);
    names.push_back(n);
    tags.push_back(t);
  }
  for (size_t i = 0; i < C().indexes.size(); ++i)
    Build(C().indexes[i].file, Maker(C().indexes[i]), C().indexes[i].options);
  for (size_t i = 0; i < C().indexes.size(); ++i)
    Open(C().indexes[i].file, int(i) + 1, Maker(C().indexes[i]), C().indexes[i].options);
  Rebuild();
  if (Count() > 0) {
    pos = orders[0].begin()->second;
    eof = bof = false;
  }
  // An ASSERT in a helper returns only from that helper. This wrapper ends the test at the first
  // difference, before later steps pile up errors.
  ASSERT_NO_FATAL_FAILURE(CheckState("open"));
  for (int s = 0; s < C().steps; ++s) {
    ASSERT_NO_FATAL_FAILURE(Step(s));
    if (s % 50 == 49) {
      ASSERT_NO_FATAL_FAILURE(CheckWalk("walk after step " + std::to_string(s)));
    }
  }
  ASSERT_NO_FATAL_FAILURE(CheckWalk("final walk"));
  // Closing writes the headers; the files stay sound when reopened.
  ndx::CloseIndexes(1);
  for (size_t i = 0; i < C().indexes.size(); ++i)
    Open(C().indexes[i].file, int(i) + 1, Maker(C().indexes[i]), C().indexes[i].options);
  // Reopening makes order 1 control again. The model is not rebuilt, so the files must have kept
  // the insertion order of equal keys.
  controlling = 0;
  ASSERT_NO_FATAL_FAILURE(CheckWalk("after reopening"));
}

// Some names are the beginning of others, such as K1AB and K1ABC, or share their first three
// letters, such as DL1AA and DL1AB, which gives prefix searches and equal tags.
const std::vector<std::string> Calls = {"K1ABC", "W2XYZ",  "DL1AA",  "DL1AB", "G3ZZZ", "K1AB",
                                        "ON4UN", "VE3AAA", "JA1XYZ", "W2X",   "DL2QQ", "KA9Q"};
// With 40 starting records over three names, at least 14 share one key.
const std::vector<std::string> FewNames = {"SMITH", "SMYTH", "JONES"};

// The label becomes part of the test name, so it must be unique and made of letters, digits or
// underscores. PastTheCache starts with 300 records, more than the 256 nodes the cache serves.
INSTANTIATE_TEST_SUITE_P(
    Tables, ModelTest,
    ::testing::Values(
        Config{"OneIndex", {{"N.IND", false, ""}}, Calls, 20, 400, 600, 1},
        Config{"TwoIndexes",
               {{"N.IND", false, " NOCACHE"}, {"T.IND", true, " NOCACHE"}},
               Calls,
               30,
               400,
               700,
               2},
        Config{"SoundexAndDescending",
               {{"S.IND", false, " SOUNDEX"}, {"D.IND", false, " DESCENDING NOCACHE"}},
               Calls,
               25,
               400,
               600,
               3},
        Config{"ManyEqualKeys",
               {{"N.IND", false, ""}, {"T.IND", true, ""}},
               FewNames,
               40,
               400,
               700,
               4},
        Config{"FromEmpty",
               {{"N.IND", false, ""}, {"T.IND", true, " NOCACHE"}},
               Calls,
               0,
               400,
               500,
               5},
        Config{"OneRecord", {{"N.IND", false, ""}, {"T.IND", true, ""}}, Calls, 1, 1, 300, 6},
        Config{
            "PastTheCache", {{"N.IND", false, ""}, {"T.IND", true, ""}}, Calls, 300, 700, 800, 7}),
    [](const ::testing::TestParamInfo<Config>& p) { return p.param.label; });

} // namespace
} // namespace indextest

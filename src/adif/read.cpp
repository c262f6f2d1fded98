// The ADI reader: bytes in, records and problems out; nothing else is touched.
#include <algorithm>
#include <cstring>
#include <memory>

#include "adif/adif.h"
#include "platform/keyboard.h"

namespace adif {

namespace {

bool IsNameChar(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

bool IsBlank(unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string Upper(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return out;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = char(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = char(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

// Length of the UTF-8 sequence led by c (1 for ASCII and for stray bytes).
size_t SequenceLength(unsigned char c) {
  if (c < 0xC0) return 1;
  if (c < 0xE0) return 2;
  if (c < 0xF0) return 3;
  return 4;
}

// Names, lengths and type indicators longer than this are no tag: it keeps
// every look at a possible tag short, whatever the input.
constexpr size_t MaxTagPart = 1024;
// A length is confirmed by a tag after at most this many blanks.
constexpr size_t MaxBlankRun = 65536;
constexpr size_t npos = std::string_view::npos;

// The bytes of the input at absolute positions: the whole input in memory,
// or a window over a source that is read in chunks and dropped behind.
struct Window {
  const ByteSource* source = nullptr; // nullptr: data holds everything
  size_t size = 0;                    // of the whole input
  const char* data = nullptr;         // bytes from base on
  size_t base = 0, length = 0;
  // The bytes read: length of them at store, room for capacity; never
  // cleared before a read fills them.
  std::unique_ptr<char[]> store;
  size_t capacity = 0;
  size_t chunk = size_t(1) << 20;
  bool failed = false; // the source could not be read

  size_t keep = 0; // nothing at or after keep is dropped

  // Makes [from, to) available (to capped at the end), dropping what lies
  // before both from and keep once that is most of the buffer.
  void Ensure(size_t from, size_t to) {
    if (!source || failed) return;
    size_t drop = std::min(from, keep);
    if (drop > base && drop - base >= chunk && drop - base >= length / 2) {
      if (drop > base + length) drop = base + length;
      std::memmove(store.get(), store.get() + (drop - base), length - (drop - base));
      length -= drop - base;
      base = drop;
    }
    if (to > size) to = size;
    if (to <= base + length) return;
    size_t want = std::max(to - (base + length), chunk);
    if (base + length + want > size) want = size - (base + length);
    if (length + want > capacity) {
      size_t room = std::max(length + want, capacity * 2);
      std::unique_ptr<char[]> bigger(new char[room]);
      if (length) std::memcpy(bigger.get(), store.get(), length);
      store = std::move(bigger);
      capacity = room;
    }
    if (!source->read(uint64_t(base + length), store.get() + length, want))
      failed = true;
    else
      length += want;
    data = store.get();
  }
  // The byte at i (i < size), read in when needed.
  char At(size_t i) {
    if (i >= base + length) Ensure(i, i + 1);
    return i >= base && i < base + length ? data[i - base] : '\0';
  }
  // The first c at or after from and before to, or npos.
  size_t Find(char c, size_t from, size_t to) {
    if (to > size) to = size;
    if (from < base) from = base; // dropped: never asked for
    while (from < to) {
      if (from >= base + length) Ensure(from, from + chunk);
      size_t stop = std::min(to, base + length);
      if (from >= stop) return npos;
      const void* hit = std::memchr(data + (from - base), c, stop - from);
      if (hit) return base + size_t(static_cast<const char*>(hit) - data);
      from = stop;
    }
    return npos;
  }
  std::string_view View(size_t from, size_t to) {
    Ensure(from, to);
    if (from < base) from = base; // dropped: never asked for
    if (to > base + length) to = base + length;
    return from < to ? std::string_view(data + (from - base), to - from) : std::string_view();
  }
};

struct Reader {
  Window in;
  bool utf8 = true;
  // Line counting, forward only: LineAt(pos) counts the line feeds before pos.
  size_t linePos = 0;
  uint32_t line = 1;
  // The first tag at or after nextTagFrom is at nextTag: looks for tags
  // move forward, so each stretch is searched once.
  size_t nextTagFrom = npos, nextTag = npos;

  uint32_t LineAt(size_t pos) {
    if (pos < linePos) { // never needed going back, but stay correct
      linePos = 0;
      line = 1;
    }
    while (linePos < pos && linePos < in.size) {
      size_t lf = in.Find('\n', linePos, pos);
      if (lf == npos) {
        linePos = pos;
        break;
      }
      ++line;
      linePos = lf + 1;
    }
    return line;
  }

  // The field tag LooksLikeTag found last: its name ends at known.nameEnd,
  // its value starts at known.value. The reader takes it from here when it
  // comes to that tag, instead of reading it a second time.
  struct KnownTag {
    size_t at = npos, nameEnd = 0, value = 0;
    uint64_t length = 0;
    bool huge = false;
  } known;

  // Whether a tag starts at q: "<NAME:digits[:type]>" or "<EOR>" / "<EOH>".
  // When all a tag can span is in memory, its bytes are read directly.
  bool LooksLikeTag(size_t q) {
    if (q >= in.size) return false;
    const size_t span = std::min(3 * MaxTagPart + 4, in.size - q);
    if (q >= in.base && q + span <= in.base + in.length) {
      const char* d = in.data + (q - in.base);
      // Positions past q + span are never reached: the scans stop first.
      return TagAt(q, q + span, [d, q](size_t i) { return d[i - q]; });
    }
    return TagAt(q, in.size, [this](size_t i) { return in.At(i); });
  }
  template <class At> bool TagAt(size_t q, size_t end, At at) {
    if (at(q) != '<') return false;
    size_t i = q + 1, stop = q + 1 + MaxTagPart;
    while (i < end && i < stop && IsNameChar(static_cast<unsigned char>(at(i)))) ++i;
    if (i == q + 1 || i >= end || i >= stop) return false;
    if (at(i) == '>') {
      if (i - q - 1 != 3) return false;
      char name[3] = {at(q + 1), at(q + 2), at(q + 3)};
      std::string_view n(name, 3);
      return EqualsNoCase(n, "EOR") || EqualsNoCase(n, "EOH");
    }
    if (at(i) != ':') return false;
    const size_t nameEnd = i;
    size_t d = ++i;
    stop = d + MaxTagPart;
    uint64_t length = 0;
    bool huge = false;
    // The length as the reader takes it (digits past 2^40 make it huge).
    for (char c; i < end && i < stop && (c = at(i)) >= '0' && c <= '9'; ++i) {
      if (length > (uint64_t(1) << 40))
        huge = true;
      else
        length = length * 10 + uint64_t(c - '0');
    }
    if (i == d || i >= end || i >= stop) return false;
    if (at(i) == ':') {
      stop = ++i + MaxTagPart;
      while (i < end && i < stop && IsNameChar(static_cast<unsigned char>(at(i)))) ++i;
    }
    if (i >= end || at(i) != '>') return false;
    known = KnownTag{q, nameEnd, i + 1, length, huge};
    return true;
  }

  // The first tag at or after p, or the end of the input.
  size_t NextTag(size_t p) {
    if (nextTagFrom != npos && p >= nextTagFrom && p <= nextTag) return nextTag;
    size_t q = p;
    while ((q = in.Find('<', q, in.size)) != npos && !LooksLikeTag(q)) ++q;
    nextTagFrom = p;
    nextTag = q == npos ? in.size : q;
    return nextTag;
  }

  // end is inside the input and not inside a UTF-8 character.
  bool Fits(size_t end) {
    if (end == npos || end > in.size) return false;
    return !utf8 || end == in.size || (static_cast<unsigned char>(in.At(end)) & 0xC0) != 0x80;
  }

  // Only blanks between end and the next tag or the end of the input: the
  // length agrees with what follows.
  bool TagFollows(size_t end) {
    size_t i = end, stop = end + MaxBlankRun;
    while (i < in.size && i < stop && IsBlank(static_cast<unsigned char>(in.At(i)))) ++i;
    return i == in.size || LooksLikeTag(i);
  }

  // End of n characters from p, or npos when the input or limit comes first.
  size_t CharsEnd(size_t p, uint64_t n, size_t limit) {
    size_t i = p;
    for (uint64_t k = 0; k < n; ++k) {
      if (i >= in.size || i > limit) return npos;
      i += SequenceLength(static_cast<unsigned char>(in.At(i)));
    }
    return i <= in.size && i <= limit ? i : npos;
  }

  // Where a value of length n at p ends, or npos when no reading fits: the
  // byte count where a tag follows it, else the character count where a tag
  // follows that and no tag lies inside; else whichever fits without
  // swallowing a tag (text after a value is ignored). Work is bounded by the
  // distance to the next tag, which the reader then passes.
  size_t ValueEnd(size_t p, uint64_t n) {
    size_t byEnd = n <= in.size - p ? p + size_t(n) : npos;
    if (byEnd == npos) return npos; // n characters are never fewer bytes than n
    bool byFits = Fits(byEnd);
    if (byFits && TagFollows(byEnd)) return byEnd;
    size_t next = NextTag(p);
    size_t chEnd = utf8 ? CharsEnd(p, n, next) : npos;
    bool chFits = chEnd != npos && chEnd != byEnd && Fits(chEnd);
    if (chFits && TagFollows(chEnd)) return chEnd;
    if (byFits && byEnd <= next) return byEnd;
    if (chFits) return chEnd;
    return npos;
  }

  // The first "<" + what (any case) at or after from, or npos.
  size_t FindNoCase(std::string_view what, size_t from) {
    while (from < in.size) {
      size_t q = in.Find('<', from, in.size);
      if (q == npos) return npos;
      if (EqualsNoCase(in.View(q, q + what.size()), what)) return q;
      from = q + 1;
    }
    return npos;
  }
};

} // namespace

const std::string* Record::Find(std::string_view name) const {
  for (size_t i = fields.size(); i-- > 0;)
    if (fields[i].name == name) return &fields[i].value;
  return nullptr;
}

bool IsUtf8(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    // ASCII eight bytes at a time: the usual file is nothing else.
    while (s.size() - i >= 8) {
      uint64_t w;
      std::memcpy(&w, s.data() + i, 8);
      if (w & 0x8080808080808080ULL) break;
      i += 8;
    }
    if (i >= s.size()) break;
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    size_t n;
    char32_t min, u;
    if (c >= 0xC2 && c <= 0xDF) {
      n = 2, min = 0x80, u = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      n = 3, min = 0x800, u = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      n = 4, min = 0x10000, u = c & 0x07;
    } else {
      return false;
    }
    if (s.size() - i < n) return false;
    for (size_t k = 1; k < n; ++k) {
      unsigned char d = static_cast<unsigned char>(s[i + k]);
      if ((d & 0xC0) != 0x80) return false;
      u = (u << 6) | (d & 0x3F);
    }
    if (u < min || u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF)) return false;
    i += n;
  }
  return true;
}

std::string Latin1ToUtf8(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (unsigned char c : s) platform::AppendUtf8(out, c);
  return out;
}

namespace {

// Adds the field of that name whose value is [p, end); returns end.
size_t AddField(Reader& r, Record& rec, std::string& name, size_t p, size_t end) {
  std::string_view value = r.in.View(p, end);
  for (char& c : name)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  Field& f = rec.fields.emplace_back();
  f.name = std::move(name);
  if (r.utf8)
    f.value.assign(value.data(), value.size());
  else
    f.value = Latin1ToUtf8(value);
  return end;
}

// The reader proper: records and problems go to the handlers in file order.
void Parse(Reader& r, const ReadHandlers& h, ReadOutcome& out) {
  Window& in = r.in;
  size_t pos = 0;
  if (r.utf8 && in.View(0, 3) == "\xEF\xBB\xBF") pos = 3;
  // Fields before an <EOH> that comes ahead of every <EOR> are the header;
  // free text before the first tag is skipped like any text between fields.
  bool recordSeen = false; // an <EOR> or a failed record came before
  Record rec;
  bool started = false; // rec has its first tag
  bool go = true;       // the record handler wants more
  auto fail = [&](size_t at, const std::string& message) {
    Problem p;
    p.offset = started ? rec.offset : at;
    p.line = started ? rec.line : r.LineAt(at);
    p.message = message;
    if (h.problem) h.problem(p);
    rec = Record{};
    started = false;
    // Go on after the next <EOR>, or after the <EOH> of a header that failed.
    size_t next = r.FindNoCase("<EOR>", at + 1);
    if (!recordSeen && !out.hasHeader) {
      size_t eoh = r.FindNoCase("<EOH>", at + 1);
      if (eoh < next) {
        out.hasHeader = true;
        return eoh + 5;
      }
    }
    recordSeen = true;
    return next == npos ? in.size : next + 5;
  };
  auto shown = [](std::string_view name) {
    return Upper(name.substr(0, 64)) + (name.size() > 64 ? "..." : "");
  };

  while (go && pos < in.size && !in.failed) {
    size_t lt = in.Find('<', pos, in.size);
    if (lt == npos) break;
    // The record's first line is counted from its start: keep it till then.
    in.keep = std::min(lt, r.linePos);
    if (!started) {
      rec.offset = lt;
      rec.line = r.LineAt(lt);
      started = true;
    }
    size_t i = lt + 1;
    if (r.known.at == lt) {
      // A field tag seen whole while the value before it was measured.
      const Reader::KnownTag k = r.known;
      std::string name(in.View(lt + 1, k.nameEnd));
      size_t end = k.huge ? npos : r.ValueEnd(k.value, k.length);
      if (end != npos) {
        pos = AddField(r, rec, name, k.value, end);
        continue;
      }
      // Not a value that reads: the long way below tells why.
    }
    while (i < in.size && i - lt <= MaxTagPart && IsNameChar(static_cast<unsigned char>(in.At(i))))
      ++i;
    std::string name(in.View(lt + 1, i));
    if (i >= in.size) {
      pos = fail(lt, "tag without '>' at the end of the file");
      continue;
    }
    if (i - lt > MaxTagPart) {
      pos = fail(lt, "tag name " + shown(name) + " too long at byte " + std::to_string(lt));
      continue;
    }
    if (in.At(i) == '>') {
      pos = i + 1;
      if (EqualsNoCase(name, "EOR")) {
        if (!rec.fields.empty() && h.record) go = h.record(rec);
        rec.fields.clear(); // keeps its room for the next record
        started = false;
        recordSeen = true;
      } else if (EqualsNoCase(name, "EOH") && !recordSeen && !out.hasHeader) {
        if (h.header) h.header(rec.fields);
        out.hasHeader = true;
        rec = Record{};
        started = false;
      } else if (rec.fields.empty()) {
        started = false; // a stray tag starts no record
      }
      continue; // other tags without a length carry nothing
    }
    if (name.empty() || in.At(i) != ':') {
      pos = fail(lt, "tag without '>' at byte " + std::to_string(lt));
      continue;
    }
    size_t d = ++i;
    uint64_t length = 0;
    bool huge = false;
    while (i < in.size && i - d <= MaxTagPart && in.At(i) >= '0' && in.At(i) <= '9') {
      if (length > (uint64_t(1) << 40))
        huge = true;
      else
        length = length * 10 + uint64_t(in.At(i) - '0');
      ++i;
    }
    if (i == d) {
      pos =
          fail(lt, "tag <" + shown(name) + ":...> without a length at byte " + std::to_string(lt));
      continue;
    }
    if (i < in.size && in.At(i) == ':') {
      size_t t = ++i;
      while (i < in.size && i - t <= MaxTagPart && IsNameChar(static_cast<unsigned char>(in.At(i))))
        ++i;
    }
    if (i >= in.size || in.At(i) != '>') {
      pos = fail(lt, "tag <" + shown(name) + ":...> without '>' at byte " + std::to_string(lt));
      continue;
    }
    size_t p = i + 1;
    size_t end = huge ? npos : r.ValueEnd(p, length);
    if (end == npos) {
      bool past = huge || length > in.size - p;
      pos = fail(lt, "field " + shown(name) + " of length " +
                         (huge ? std::string("beyond any file") : std::to_string(length)) +
                         (past ? " runs past the end of the file" : " runs into the next tag"));
      continue;
    }
    pos = AddField(r, rec, name, p, end);
  }
  if (in.failed) {
    out.readFailed = true;
    return;
  }
  if (go && started && !rec.fields.empty()) {
    Problem p{rec.offset, rec.line, "record without <EOR> (the file ends early)"};
    if (h.problem) h.problem(p);
  }
}

} // namespace

ReadOutcome ReadAdiFrom(const ByteSource& source, const ReadHandlers& handlers, size_t chunk) {
  ReadOutcome out;
  // Validity as UTF-8 decides how every record is read: one pass first.
  {
    Reader check;
    check.in.source = &source;
    check.in.size = size_t(source.size);
    check.in.chunk = chunk;
    bool valid = true;
    for (size_t at = 0; at < check.in.size && valid && !check.in.failed;) {
      // Four bytes or more, so a piece always holds a whole character.
      std::string_view piece = check.in.View(at, at + std::max(chunk, size_t(4)));
      if (piece.empty()) break;
      // A character cut by the chunk's end waits for the next piece.
      size_t cut = piece.size(), back = 0;
      while (back < 3 && back < cut &&
             (static_cast<unsigned char>(piece[cut - 1 - back]) & 0xC0) == 0x80)
        ++back;
      if (back < cut && static_cast<unsigned char>(piece[cut - 1 - back]) >= 0xC0 &&
          SequenceLength(static_cast<unsigned char>(piece[cut - 1 - back])) > back + 1 &&
          at + piece.size() < check.in.size)
        cut -= back + 1;
      valid = IsUtf8(piece.substr(0, cut));
      at += cut;
      check.in.keep = at;
    }
    if (check.in.failed) {
      out.readFailed = true;
      return out;
    }
    out.latin1 = !valid;
  }
  Reader r;
  r.in.source = &source;
  r.in.size = size_t(source.size);
  r.in.chunk = chunk;
  r.utf8 = !out.latin1;
  Parse(r, handlers, out);
  return out;
}

Document ReadAdi(std::string_view bytes) {
  Document doc;
  Reader r;
  r.in.data = bytes.data();
  r.in.size = r.in.length = bytes.size();
  r.utf8 = IsUtf8(bytes);
  ReadHandlers h;
  h.header = [&](std::vector<Field>& f) { doc.header = std::move(f); };
  h.record = [&](Record& rec) {
    doc.records.push_back(std::move(rec));
    return true;
  };
  h.problem = [&](Problem& p) { doc.problems.push_back(std::move(p)); };
  ReadOutcome out;
  Parse(r, h, out);
  doc.latin1 = !r.utf8;
  doc.hasHeader = out.hasHeader;
  return doc;
}

} // namespace adif

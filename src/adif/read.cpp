// The ADI reader: bytes in, records and problems out; nothing else is touched.
#include <cstring>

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

struct Reader {
  std::string_view in;
  bool utf8 = true;
  // Line counting, forward only: lineAt(pos) counts the line feeds before pos.
  size_t linePos = 0;
  uint32_t line = 1;

  uint32_t LineAt(size_t pos) {
    if (pos < linePos) { // never needed going back, but stay correct
      linePos = 0;
      line = 1;
    }
    for (; linePos < pos && linePos < in.size(); ++linePos)
      if (in[linePos] == '\n') ++line;
    return line;
  }

  // Whether a tag starts at q: "<NAME:digits[:type]>" or "<EOR>" / "<EOH>".
  bool LooksLikeTag(size_t q) const {
    if (q >= in.size() || in[q] != '<') return false;
    size_t i = q + 1;
    while (i < in.size() && IsNameChar(in[i])) ++i;
    if (i == q + 1 || i >= in.size()) return false;
    if (in[i] == '>') {
      std::string_view name = in.substr(q + 1, i - q - 1);
      return EqualsNoCase(name, "EOR") || EqualsNoCase(name, "EOH");
    }
    if (in[i] != ':') return false;
    size_t d = ++i;
    while (i < in.size() && in[i] >= '0' && in[i] <= '9') ++i;
    if (i == d || i >= in.size()) return false;
    if (in[i] == ':') {
      ++i;
      while (i < in.size() && IsNameChar(in[i])) ++i;
    }
    return i < in.size() && in[i] == '>';
  }

  // A tag inside [p, end).
  bool HoldsTag(size_t p, size_t end) const {
    for (size_t q = p; q < end; ++q) {
      const void* hit = std::memchr(in.data() + q, '<', end - q);
      if (!hit) break;
      q = size_t(static_cast<const char*>(hit) - in.data());
      if (LooksLikeTag(q)) return true;
    }
    return false;
  }

  // end is inside the file and not inside a UTF-8 character.
  bool Fits(size_t end) const {
    if (end == std::string_view::npos || end > in.size()) return false;
    return !utf8 || end == in.size() || (static_cast<unsigned char>(in[end]) & 0xC0) != 0x80;
  }

  // Only blanks between end and the next tag or the end of the file: the
  // length agrees with what follows.
  bool TagFollows(size_t end) const {
    size_t i = end;
    while (i < in.size() && IsBlank(static_cast<unsigned char>(in[i]))) ++i;
    return i == in.size() || LooksLikeTag(i);
  }

  // End of n characters from p, or npos when the file ends first.
  size_t CharsEnd(size_t p, uint64_t n) const {
    size_t i = p;
    for (uint64_t k = 0; k < n; ++k) {
      if (i >= in.size()) return std::string_view::npos;
      i += SequenceLength(static_cast<unsigned char>(in[i]));
    }
    return i <= in.size() ? i : std::string_view::npos;
  }

  // Where a value of length n at p ends, or npos when no reading fits: the
  // byte count where a tag follows it, else the character count where a tag
  // follows that; else whichever fits without swallowing a tag (text after
  // a value is ignored).
  size_t ValueEnd(size_t p, uint64_t n) const {
    size_t npos = std::string_view::npos;
    size_t byEnd = n <= in.size() - p ? p + size_t(n) : npos;
    if (byEnd == npos) return npos; // n characters are never fewer bytes than n
    bool byFits = Fits(byEnd);
    if (byFits && TagFollows(byEnd)) return byEnd;
    size_t chEnd = utf8 ? CharsEnd(p, n) : npos;
    bool chFits = chEnd != npos && chEnd != byEnd && Fits(chEnd);
    if (chFits && TagFollows(chEnd)) return chEnd;
    if (byFits && !HoldsTag(p, byEnd)) return byEnd;
    if (chFits && !HoldsTag(p, chEnd)) return chEnd;
    return npos;
  }
};

size_t FindNoCase(std::string_view in, std::string_view what, size_t from) {
  while (from < in.size()) {
    const void* hit = std::memchr(in.data() + from, '<', in.size() - from);
    if (!hit) return std::string_view::npos;
    size_t q = size_t(static_cast<const char*>(hit) - in.data());
    if (EqualsNoCase(in.substr(q, what.size()), what)) return q;
    from = q + 1;
  }
  return std::string_view::npos;
}

} // namespace

const std::string* Record::Find(std::string_view name) const {
  for (size_t i = fields.size(); i-- > 0;)
    if (fields[i].name == name) return &fields[i].value;
  return nullptr;
}

bool IsUtf8(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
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

Document ReadAdi(std::string_view bytes) {
  Document doc;
  Reader r;
  r.in = bytes;
  r.utf8 = IsUtf8(bytes);
  doc.latin1 = !r.utf8;
  std::string_view in = bytes;
  const size_t npos = std::string_view::npos;

  size_t pos = 0;
  if (r.utf8 && in.substr(0, 3) == "\xEF\xBB\xBF") pos = 3;
  // Fields before an <EOH> that comes ahead of every <EOR> are the header;
  // free text before the first tag is skipped like any text between fields.
  bool recordSeen = false; // an <EOR> or a failed record came before
  Record rec;
  bool started = false; // rec has its first tag
  auto fail = [&](size_t at, const std::string& message) {
    Problem p;
    p.offset = started ? rec.offset : at;
    p.line = started ? rec.line : r.LineAt(at);
    p.message = message;
    doc.problems.push_back(std::move(p));
    rec = Record{};
    started = false;
    // Go on after the next <EOR>, or after the <EOH> of a header that failed.
    size_t next = FindNoCase(in, "<EOR>", at + 1);
    if (!recordSeen && !doc.hasHeader) {
      size_t eoh = FindNoCase(in, "<EOH>", at + 1);
      if (eoh < next) {
        doc.hasHeader = true;
        return eoh + 5;
      }
    }
    recordSeen = true;
    return next == npos ? in.size() : next + 5;
  };

  while (pos < in.size()) {
    const void* hit = std::memchr(in.data() + pos, '<', in.size() - pos);
    if (!hit) break;
    size_t lt = size_t(static_cast<const char*>(hit) - in.data());
    if (!started) {
      rec.offset = lt;
      rec.line = r.LineAt(lt);
      started = true;
    }
    size_t i = lt + 1;
    while (i < in.size() && IsNameChar(static_cast<unsigned char>(in[i]))) ++i;
    std::string_view name = in.substr(lt + 1, i - lt - 1);
    if (i >= in.size()) {
      pos = fail(lt, "tag without '>' at the end of the file");
      continue;
    }
    if (in[i] == '>') {
      pos = i + 1;
      if (EqualsNoCase(name, "EOR")) {
        if (!rec.fields.empty()) doc.records.push_back(std::move(rec));
        rec = Record{};
        started = false;
        recordSeen = true;
      } else if (EqualsNoCase(name, "EOH") && !recordSeen && !doc.hasHeader) {
        doc.header = std::move(rec.fields);
        doc.hasHeader = true;
        rec = Record{};
        started = false;
      } else if (rec.fields.empty()) {
        started = false; // a stray tag starts no record
      }
      continue; // other tags without a length carry nothing
    }
    if (name.empty() || in[i] != ':') {
      pos = fail(lt, "tag without '>' at byte " + std::to_string(lt));
      continue;
    }
    size_t d = ++i;
    uint64_t length = 0;
    bool huge = false;
    while (i < in.size() && in[i] >= '0' && in[i] <= '9') {
      if (length > (uint64_t(1) << 40))
        huge = true;
      else
        length = length * 10 + uint64_t(in[i] - '0');
      ++i;
    }
    if (i == d) {
      pos = fail(lt, "tag <" + std::string(name) + ":...> without a length at byte " +
                         std::to_string(lt));
      continue;
    }
    if (i < in.size() && in[i] == ':') {
      ++i;
      while (i < in.size() && IsNameChar(static_cast<unsigned char>(in[i]))) ++i;
    }
    if (i >= in.size() || in[i] != '>') {
      pos =
          fail(lt, "tag <" + std::string(name) + ":...> without '>' at byte " + std::to_string(lt));
      continue;
    }
    size_t p = i + 1;
    size_t end = huge ? npos : r.ValueEnd(p, length);
    if (end == npos) {
      bool past = huge || length > in.size() - p;
      pos = fail(lt, "field " + Upper(name) + " of length " +
                         (huge ? std::string("beyond any file") : std::to_string(length)) +
                         (past ? " runs past the end of the file" : " runs into the next tag"));
      continue;
    }
    std::string_view value = in.substr(p, end - p);
    Field f{Upper(name), r.utf8 ? std::string(value) : Latin1ToUtf8(value)};
    rec.fields.push_back(std::move(f));
    pos = end;
  }
  if (started && !rec.fields.empty()) {
    doc.problems.push_back({rec.offset, rec.line, "record without <EOR> (the file ends early)"});
  }
  return doc;
}

} // namespace adif

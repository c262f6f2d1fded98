// Writing contacts as ADIF: the header and one line per contact.
#include <cstdlib>

#include "adif/adif.h"
#include "adif/modes.h"

namespace adif {

namespace {

// Strips spaces only; tabs stay. A value of nothing but spaces comes back empty.
std::string Trim(std::string_view s) {
  size_t a = 0, b = s.size();
  while (a < b && s[a] == ' ') ++a;
  while (b > a && s[b - 1] == ' ') --b;
  return std::string(s.substr(a, b - a));
}

// An ADIF String: printable ASCII only.
bool IsAsciiText(std::string_view s) {
  for (unsigned char c : s)
    if (c < 0x20 || c > 0x7E) return false;
  return true;
}

std::string AsciiUpper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return s;
}

// Digits only, with at least one that is not 0: "007" passes and is written as it stands, while
// "", "000" and "12a" fail.
bool IsPositiveWhole(std::string_view s) {
  bool nonZero = false;
  if (s.empty()) return false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    if (c != '0') nonZero = true;
  }
  return nonZero;
}

// Memo lines joined with CR LF. A soft line end (141 10) or a bare line feed
// left inside a line breaks it as well.
std::string NotesText(const std::vector<std::string>& lines) {
  std::string out;
  bool any = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) out += "\r\n";
    const std::string& line = lines[i];
    size_t start = 0;
    // An empty piece counts too, so start may equal the size: "ab\n" gives "ab", CR LF and an
    // empty piece. The way out is the break, once no line feed is left.
    while (start <= line.size()) {
      size_t lf = line.find('\n', start);
      size_t stop = lf == std::string::npos ? line.size() : lf;
      size_t textEnd = stop;
      // Byte 141 goes only when it stands right before the line feed: in "ab", 141, 10, "cd" lf is
      // 3 and textEnd becomes 2. The test against start keeps the look back inside this piece.
      if (lf != std::string::npos && textEnd > start && uint8_t(line[textEnd - 1]) == 141)
        --textEnd;
      std::string_view piece(line.data() + start, textEnd - start);
      for (char c : piece)
        if (c != ' ' && c != '\t') any = true;
      out += Cp437ToUtf8(piece, true);
      if (lf == std::string::npos) break;
      out += "\r\n";
      start = lf + 1;
    }
  }
  // Without this a memo of blank lines would give a NOTES field holding only blanks and line ends.
  return any ? out : "";
}

} // namespace

std::string WriteHeader(std::string_view text, std::string_view timestamp) {
  std::string out(text);
  out += "\n";
  PutField(out, "ADIF_VER", AdifVersion);
  out += "\n";
  PutField(out, "PROGRAMID", ProgramId);
  out += "\n";
  PutField(out, "PROGRAMVERSION", ProgramVersion);
  out += "\n";
  PutField(out, "CREATED_TIMESTAMP", timestamp);
  out += "\n<EOH>\n";
  return out;
}

// unmappedMode is only ever set to true here, so the caller must clear it beforehand and can share
// one flag among many contacts.
std::string WriteContact(const Contact& c, bool* unmappedMode) {
  std::string out;
  std::string call = AsciiUpper(Trim(c.call));
  if (!call.empty() && IsAsciiText(call)) PutField(out, "CALL", call);
  std::string date = ValidDate(c.date);
  if (!date.empty()) PutField(out, "QSO_DATE", date);
  std::string time = TimeToAdif(c.time);
  if (!time.empty()) PutField(out, "TIME_ON", time);
  std::string band = BandName(c.freq);
  // A freq that names a band gives BAND alone. Otherwise it is tried as a frequency, and BAND is
  // derived from the very text written as FREQ.
  if (band.empty()) {
    std::string freq = FreqToAdif(c.freq);
    if (!freq.empty()) {
      PutField(out, "FREQ", freq);
      band = BandOf(std::strtod(freq.c_str(), nullptr));
    }
  }
  if (!band.empty()) PutField(out, "BAND", band);
  std::string mode = Trim(c.mode);
  std::string_view adifMode, adifSub;
  if (AdifModeFor(mode, adifMode, adifSub)) {
    PutField(out, "MODE", adifMode);
    if (!adifSub.empty()) PutField(out, "SUBMODE", adifSub);
  } else if (!mode.empty()) {
    PutField(out, "APP_TAVO_MODE", Cp437ToUtf8(mode, false));
    if (unmappedMode) *unmappedMode = true;
  }
  std::string number = Trim(c.number);
  if (IsPositiveWhole(number)) {
    PutField(out, "TEN_TEN", number);
  } else if (!number.empty()) {
    PutField(out, "APP_TAVO_NUMBER", Cp437ToUtf8(number, false));
  }
  // The trimmed copy only tells whether there is a name; the conversion gets c.name itself, with
  // its outer spaces.
  std::string name = Trim(c.name).empty() ? "" : Cp437ToUtf8(c.name, false);
  if (!name.empty()) PutField(out, "NAME", name);
  std::string qth = Trim(c.qth).empty() ? "" : Cp437ToUtf8(c.qth, false);
  if (!qth.empty()) PutField(out, "QTH", qth);
  std::string notes = NotesText(c.info);
  if (!notes.empty()) PutField(out, "NOTES", notes);
  PutField(out, "APP_TAVO_SUBMITTED", c.submitted ? "Y" : "N");
  out += "<EOR>\n";
  return out;
}

} // namespace adif

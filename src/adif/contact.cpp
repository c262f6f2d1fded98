// One ADIF record mapped onto the log's fields, cut to their widths.
#include "adif/adif.h"
#include "adif/modes.h"
#include "log/layout.h"

namespace adif {

namespace {

std::string_view TrimView(std::string_view s) {
  size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t' || s[a] == '\r' || s[a] == '\n')) ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\r' || s[b - 1] == '\n'))
    --b;
  return s.substr(a, b - a);
}

std::string Trim(std::string_view s) { return std::string(TrimView(s)); }

std::string TrimRight(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Upper case, and "?" for anything beyond ASCII: callsigns and modes are
// ADIF Strings.
std::string AsciiUpper(std::string s) {
  for (char& c : s) {
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    if (static_cast<unsigned char>(c) >= 0x7F || static_cast<unsigned char>(c) < 0x20) c = '?';
  }
  return s;
}

// Width of the log field at position n (0-based, as in LogFields).
size_t Width(int n) { return logbook::LogFields()[size_t(n)].length; }

enum Column { kDate, kTime, kCall, kFreq, kMode, kNumber, kInfo, kSubd, kName, kQth };

// Cuts text to the field's width, counting a cut that loses anything but
// blanks.
std::string Fit(std::string text, Column col, int& shortened) {
  size_t w = Width(col);
  if (text.size() > w) {
    if (TrimRight(text).size() > w) ++shortened;
    text.resize(w);
  }
  return TrimRight(text);
}

// Memo lines from multi-line text: CR LF, a bare CR or a bare LF ends a line.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines(1);
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      lines.emplace_back();
    } else {
      lines.back() += c;
    }
  }
  return lines;
}

// The fields read, found in one pass over the record: the last of each
// name counts.
constexpr std::string_view kNames[] = {"CALL",
                                       "QSO_DATE",
                                       "TIME_ON",
                                       "FREQ",
                                       "BAND",
                                       "MODE",
                                       "SUBMODE",
                                       "APP_TAVO_MODE",
                                       "TEN_TEN",
                                       "APP_TAVO_NUMBER",
                                       "NAME",
                                       "QTH",
                                       "APP_TAVO_SUBMITTED",
                                       "NOTES",
                                       "COMMENT"};
constexpr size_t kCount = sizeof kNames / sizeof kNames[0];

// The position of a name in kNames, at compile time.
consteval size_t Slot(std::string_view name) {
  size_t k = 0;
  while (kNames[k] != name) ++k;
  return k;
}

} // namespace

Imported ReadContact(const Record& r) {
  Imported out;
  Contact& c = out.contact;
  static const std::string none;
  const std::string* found[kCount] = {};
  for (const Field& f : r.fields)
    for (size_t k = 0; k < kCount; ++k)
      if (f.name.size() == kNames[k].size() && f.name[0] == kNames[k][0] && f.name == kNames[k]) {
        found[k] = &f.value;
        break;
      }
  auto get = [&](size_t k) -> const std::string& { return found[k] ? *found[k] : none; };
  auto ascii = [&](size_t k) { return Trim(AsciiUpper(Utf8ToCp437(get(k), false))); };
  c.call = Fit(ascii(Slot("CALL")), kCall, out.shortened);
  c.date = ValidDate(get(Slot("QSO_DATE")));
  if (c.date.empty() && !TrimView(get(Slot("QSO_DATE"))).empty()) ++out.shortened;
  c.time = TimeFromAdif(get(Slot("TIME_ON")));
  if (c.time.empty() && !TrimView(get(Slot("TIME_ON"))).empty()) ++out.shortened;

  // FREQ where it can be stored, else the band's name (from BAND, else of
  // the frequency): "20m" fits the field.
  std::string_view freq = TrimView(get(Slot("FREQ"))), bandText = TrimView(get(Slot("BAND")));
  std::string band = BandName(bandText);
  if (!freq.empty()) {
    bool lossy = false;
    c.freq = FreqFromAdif(freq, lossy);
    if (c.freq.empty()) {
      c.freq = band.empty() ? BandOf(MhzOf(freq)) : band;
      ++out.shortened;
    } else if (lossy) {
      ++out.shortened;
    }
  } else if (!bandText.empty()) {
    c.freq = band;
    if (band.empty()) ++out.shortened;
  }

  // The most specific name given (SUBMODE, else MODE) is kept when the
  // stored value writes back as it.
  std::string mode = ascii(Slot("MODE")), sub = ascii(Slot("SUBMODE"));
  std::string_view stored = StoredModeFor(mode, sub);
  if (!stored.empty()) {
    c.mode = std::string(stored);
    std::string_view m, s;
    AdifModeFor(stored, m, s);
    const std::string& given = sub.empty() ? mode : sub;
    if (given != s && !(s.empty() && given == m)) ++out.shortened;
  } else if (!mode.empty() || !sub.empty()) {
    c.mode = Fit(mode.empty() ? sub : mode, kMode, out.shortened);
    if (!mode.empty() && !sub.empty()) ++out.shortened;
  } else {
    c.mode = Fit(ascii(Slot("APP_TAVO_MODE")), kMode, out.shortened);
  }

  // A number is never cut: one too long for the field is handed back whole.
  const char* numberField = "TEN_TEN";
  std::string number = Trim(Utf8ToCp437(get(Slot("TEN_TEN")), false));
  if (number.empty()) {
    numberField = "APP_TAVO_NUMBER";
    number = Trim(Utf8ToCp437(get(Slot("APP_TAVO_NUMBER")), false));
  }
  if (number.size() > Width(kNumber)) {
    out.longNumber = std::string(numberField) + " " + number;
    number.clear();
  }
  out.hasNumber = !number.empty();
  c.number = number;
  c.name = Fit(Utf8ToCp437(get(Slot("NAME")), false), kName, out.shortened);
  c.qth = Fit(Utf8ToCp437(get(Slot("QTH")), false), kQth, out.shortened);
  std::string sub_d = AsciiUpper(Trim(get(Slot("APP_TAVO_SUBMITTED"))));
  c.submitted = sub_d == "Y";
  // NOTES, else COMMENT; both when both are there.
  const std::string &notes = get(Slot("NOTES")), &comment = get(Slot("COMMENT"));
  std::string memo = TrimView(notes).empty() ? "" : notes;
  if (!TrimView(comment).empty()) {
    // The comment starts a line of its own after the notes.
    while (!memo.empty() && (memo.back() == '\r' || memo.back() == '\n')) memo.pop_back();
    memo += (memo.empty() ? "" : "\r\n") + comment;
  }
  if (!memo.empty()) {
    for (std::string& line : Lines(memo)) {
      std::string text = Utf8ToCp437(line, true);
      // The editor holds lines of at most 254 characters; longer ones go on
      // in the next line, as the memo reader splits them anyway.
      do {
        c.info.push_back(text.substr(0, 254));
        text.erase(0, 254);
      } while (!text.empty());
    }
  }
  return out;
}

} // namespace adif

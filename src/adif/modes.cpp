// The ADIF 3.1 mode and submode enumeration, and the log's 3-character
// stored value of each name that has one.
#include "adif/modes.h"

#include <string>
#include <unordered_map>

namespace adif {

namespace {

// Every mode row comes before its submode rows. A name of at most three
// characters is its own stored value; a longer mode (and a few widely used
// longer submodes) gets a value of its own, the first three letters where
// that is unique (JT65 keeps JT6 as the far more common of JT65 and JT6M),
// so values cut from older imports (MFS, DIG, RTT) keep their meaning.
// Stored values are unique.
constexpr ModeRow kModes[] = {
    {"AM", "AM", ""},
    {"ARD", "ARDOP", ""},
    {"ATV", "ATV", ""},
    {"CHI", "CHIP", ""},
    {"", "CHIP", "CHIP64"},
    {"", "CHIP", "CHIP128"},
    {"CLO", "CLO", ""},
    {"CON", "CONTESTI", ""},
    {"CW", "CW", ""},
    {"PCW", "CW", "PCW"},
    {"DIG", "DIGITALVOICE", ""},
    {"C4F", "DIGITALVOICE", "C4FM"},
    {"DMR", "DIGITALVOICE", "DMR"},
    {"DST", "DIGITALVOICE", "DSTAR"},
    {"FDV", "DIGITALVOICE", "FREEDV"},
    {"DOM", "DOMINO", ""},
    {"", "DOMINO", "DOM-M"},
    {"", "DOMINO", "DOM4"},
    {"", "DOMINO", "DOM5"},
    {"", "DOMINO", "DOM8"},
    {"", "DOMINO", "DOM11"},
    {"", "DOMINO", "DOM16"},
    {"", "DOMINO", "DOM22"},
    {"", "DOMINO", "DOM44"},
    {"", "DOMINO", "DOM88"},
    {"", "DOMINO", "DOMINOEX"},
    {"", "DOMINO", "DOMINOF"},
    {"DYN", "DYNAMIC", ""},
    {"", "DYNAMIC", "VARA HF"},
    {"", "DYNAMIC", "VARA SATELLITE"},
    {"", "DYNAMIC", "VARA FM 1200"},
    {"", "DYNAMIC", "VARA FM 9600"},
    {"FAX", "FAX", ""},
    {"FM", "FM", ""},
    {"FSK", "FSK441", ""},
    {"FT8", "FT8", ""},
    {"HEL", "HELL", ""},
    {"", "HELL", "FMHELL"},
    {"", "HELL", "FSKHELL"},
    {"", "HELL", "HELL80"},
    {"", "HELL", "HELLX5"},
    {"", "HELL", "HELLX9"},
    {"", "HELL", "HFSK"},
    {"", "HELL", "PSKHELL"},
    {"", "HELL", "SLOWHELL"},
    {"ISC", "ISCAT", ""},
    {"", "ISCAT", "ISCAT-A"},
    {"", "ISCAT", "ISCAT-B"},
    {"JT4", "JT4", ""},
    {"", "JT4", "JT4A"},
    {"", "JT4", "JT4B"},
    {"", "JT4", "JT4C"},
    {"", "JT4", "JT4D"},
    {"", "JT4", "JT4E"},
    {"", "JT4", "JT4F"},
    {"", "JT4", "JT4G"},
    {"J6M", "JT6M", ""},
    {"JT9", "JT9", ""},
    {"", "JT9", "JT9-1"},
    {"", "JT9", "JT9-2"},
    {"", "JT9", "JT9-5"},
    {"", "JT9", "JT9-10"},
    {"", "JT9", "JT9-30"},
    {"", "JT9", "JT9A"},
    {"", "JT9", "JT9B"},
    {"", "JT9", "JT9C"},
    {"", "JT9", "JT9D"},
    {"", "JT9", "JT9E"},
    {"", "JT9", "JT9E FAST"},
    {"", "JT9", "JT9F"},
    {"", "JT9", "JT9F FAST"},
    {"", "JT9", "JT9G"},
    {"", "JT9", "JT9G FAST"},
    {"", "JT9", "JT9H"},
    {"", "JT9", "JT9H FAST"},
    {"J44", "JT44", ""},
    {"JT6", "JT65", ""},
    {"", "JT65", "JT65A"},
    {"", "JT65", "JT65B"},
    {"", "JT65", "JT65B2"},
    {"", "JT65", "JT65C"},
    {"", "JT65", "JT65C2"},
    {"MFS", "MFSK", ""},
    {"", "MFSK", "FSQCALL"},
    {"FST", "MFSK", "FST4"},
    {"", "MFSK", "FST4W"},
    {"FT4", "MFSK", "FT4"},
    {"JS8", "MFSK", "JS8"},
    {"", "MFSK", "JTMS"},
    {"", "MFSK", "MFSK4"},
    {"", "MFSK", "MFSK8"},
    {"", "MFSK", "MFSK11"},
    {"", "MFSK", "MFSK16"},
    {"", "MFSK", "MFSK22"},
    {"", "MFSK", "MFSK31"},
    {"", "MFSK", "MFSK32"},
    {"", "MFSK", "MFSK64"},
    {"", "MFSK", "MFSK64L"},
    {"", "MFSK", "MFSK128"},
    {"", "MFSK", "MFSK128L"},
    {"Q65", "MFSK", "Q65"},
    {"MSK", "MSK144", ""},
    {"MT6", "MT63", ""},
    {"OLI", "OLIVIA", ""},
    {"", "OLIVIA", "OLIVIA 4/125"},
    {"", "OLIVIA", "OLIVIA 4/250"},
    {"", "OLIVIA", "OLIVIA 8/250"},
    {"", "OLIVIA", "OLIVIA 8/500"},
    {"", "OLIVIA", "OLIVIA 16/500"},
    {"", "OLIVIA", "OLIVIA 16/1000"},
    {"", "OLIVIA", "OLIVIA 32/1000"},
    {"OPE", "OPERA", ""},
    {"", "OPERA", "OPERA-BEACON"},
    {"", "OPERA", "OPERA-QSO"},
    {"PAC", "PAC", ""},
    {"", "PAC", "PAC2"},
    {"", "PAC", "PAC3"},
    {"", "PAC", "PAC4"},
    {"PAX", "PAX", ""},
    {"", "PAX", "PAX2"},
    {"PKT", "PKT", ""},
    {"PSK", "PSK", ""},
    {"", "PSK", "8PSK125"},
    {"", "PSK", "8PSK125F"},
    {"", "PSK", "8PSK125FL"},
    {"", "PSK", "8PSK250"},
    {"", "PSK", "8PSK250F"},
    {"", "PSK", "8PSK250FL"},
    {"", "PSK", "8PSK500"},
    {"", "PSK", "8PSK500F"},
    {"", "PSK", "8PSK1000"},
    {"", "PSK", "8PSK1000F"},
    {"", "PSK", "8PSK1200F"},
    {"", "PSK", "FSK31"},
    {"", "PSK", "PSK10"},
    {"", "PSK", "PSK31"},
    {"", "PSK", "PSK63"},
    {"", "PSK", "PSK63F"},
    {"", "PSK", "PSK63RC4"},
    {"", "PSK", "PSK63RC5"},
    {"", "PSK", "PSK63RC10"},
    {"", "PSK", "PSK63RC20"},
    {"", "PSK", "PSK63RC32"},
    {"", "PSK", "PSK125"},
    {"", "PSK", "PSK125RC4"},
    {"", "PSK", "PSK125RC5"},
    {"", "PSK", "PSK125RC10"},
    {"", "PSK", "PSK125RC12"},
    {"", "PSK", "PSK125RC16"},
    {"", "PSK", "PSK250"},
    {"", "PSK", "PSK250RC2"},
    {"", "PSK", "PSK250RC3"},
    {"", "PSK", "PSK250RC5"},
    {"", "PSK", "PSK250RC6"},
    {"", "PSK", "PSK250RC7"},
    {"", "PSK", "PSK500"},
    {"", "PSK", "PSK500RC2"},
    {"", "PSK", "PSK500RC3"},
    {"", "PSK", "PSK500RC4"},
    {"", "PSK", "PSK800RC2"},
    {"", "PSK", "PSK1000"},
    {"", "PSK", "PSK1000RC2"},
    {"", "PSK", "PSKAM10"},
    {"", "PSK", "PSKAM31"},
    {"", "PSK", "PSKAM50"},
    {"", "PSK", "PSKFEC31"},
    {"", "PSK", "QPSK31"},
    {"", "PSK", "QPSK63"},
    {"", "PSK", "QPSK125"},
    {"", "PSK", "QPSK250"},
    {"", "PSK", "QPSK500"},
    {"", "PSK", "SIM31"},
    {"P2K", "PSK2K", ""},
    {"Q15", "Q15", ""},
    {"QRA", "QRA64", ""},
    {"", "QRA64", "QRA64A"},
    {"", "QRA64", "QRA64B"},
    {"", "QRA64", "QRA64C"},
    {"", "QRA64", "QRA64D"},
    {"", "QRA64", "QRA64E"},
    {"ROS", "ROS", ""},
    {"", "ROS", "ROS-EME"},
    {"", "ROS", "ROS-HF"},
    {"", "ROS", "ROS-MF"},
    {"RTT", "RTTY", ""},
    {"", "RTTY", "ASCI"},
    {"RTM", "RTTYM", ""},
    {"SSB", "SSB", ""},
    {"LSB", "SSB", "LSB"},
    {"USB", "SSB", "USB"},
    {"SST", "SSTV", ""},
    {"T10", "T10", ""},
    {"THO", "THOR", ""},
    {"", "THOR", "THOR-M"},
    {"", "THOR", "THOR4"},
    {"", "THOR", "THOR5"},
    {"", "THOR", "THOR8"},
    {"", "THOR", "THOR11"},
    {"", "THOR", "THOR16"},
    {"", "THOR", "THOR22"},
    {"", "THOR", "THOR25X4"},
    {"", "THOR", "THOR50X1"},
    {"", "THOR", "THOR50X2"},
    {"", "THOR", "THOR100"},
    {"THR", "THRB", ""},
    {"", "THRB", "THRBX"},
    {"", "THRB", "THRBX1"},
    {"", "THRB", "THRBX2"},
    {"", "THRB", "THRBX4"},
    {"", "THRB", "THROB1"},
    {"", "THRB", "THROB2"},
    {"", "THRB", "THROB4"},
    {"TOR", "TOR", ""},
    {"", "TOR", "AMTORFEC"},
    {"", "TOR", "GTOR"},
    {"", "TOR", "NAVTEX"},
    {"", "TOR", "SITORB"},
    {"V4", "V4", ""},
    {"VOI", "VOI", ""},
    {"WIN", "WINMOR", ""},
    {"WSP", "WSPR", ""},
};

// Folds a name to the form the table spells it in: outer blanks and tabs go, inner blanks stay (as
// in "VARA HF"), and a-z become A-Z, so " usb " gives "USB". Only ASCII letters change, whatever
// the locale. Blank text gives "", which is a key in none of the three maps.
std::string Key(std::string_view s) {
  size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t')) ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t')) --b;
  std::string k(s.substr(a, b - a));
  for (char& c : k)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return k;
}

// Three indexes over the one mode table, by stored value, by mode and by submode. Keys are views
// of the table's string literals and values point at its rows, so nothing is copied and both stay
// good for the whole run. A map filled from temporary strings would be left with dangling keys.
struct Lookup {
  std::unordered_map<std::string_view, const ModeRow*> byStored, byMode, bySubmode;
  Lookup() {
    // emplace keeps the first row for a key and silently ignores later ones, so a submode name
    // listed under two modes would be found only under the earlier one.
    for (const ModeRow& r : kModes) {
      // Rows without a stored value are left out, or they would all compete for the key "" and a
      // blank mode field would match the first of them, CHIP64.
      if (!r.stored.empty()) byStored.emplace(r.stored, &r);
      // A row with a blank submode stands for the mode itself; keeping the two kinds in separate
      // maps lets a caller tell whether a name is a mode or a submode.
      if (r.submode.empty())
        byMode.emplace(r.mode, &r);
      else
        bySubmode.emplace(r.submode, &r);
    }
  }
};

// Built on the first call and only read afterwards; C++ makes the initialization of a local static
// safe when threads race to it. The table is constexpr, so it is ready even if that first call
// comes during static initialization.
const Lookup& Tables() {
  static const Lookup lookup;
  return lookup;
}

// Returns nullptr for an unknown key. The comparison is exact, so a caller with text from outside
// runs it through Key first.
const ModeRow* Find(const std::unordered_map<std::string_view, const ModeRow*>& map,
                    std::string_view key) {
  auto it = map.find(key);
  return it == map.end() ? nullptr : it->second;
}

// The row's own stored value, else its mode's.
std::string_view StoredOf(const ModeRow* r) {
  if (!r->stored.empty()) return r->stored;
  // Dereferenced without a check: this relies on every mode in the table having a row of its own
  // with a blank submode and a stored value. A submode added without such a row would crash here.
  // "OLIVIA 8/250" has no value of its own and gets "OLI" from the OLIVIA row.
  return Find(Tables().byMode, r->mode)->stored;
}

} // namespace

// The result views a literal of the table, not the local keys, so it outlives the call. It is ""
// when neither name leads to a row, and ReadContact then falls back to the text as given.
std::string_view StoredModeFor(std::string_view mode, std::string_view submode) {
  const Lookup& t = Tables();
  std::string m = Key(mode), s = Key(submode);
  if (const ModeRow* row = Find(t.byMode, m)) {
    const ModeRow* sub = Find(t.bySubmode, s);
    // A submode counts only under its own mode: MFSK with FT4 gives "FT4", while SSB with PSK31
    // ignores the submode and gives "SSB".
    return StoredOf(sub && sub->mode == row->mode ? sub : row);
  }
  // Accepts a submode name written in the mode's place: "FT4" gives "FT4" and "PSK31" gives "PSK".
  // The submode argument plays no part then.
  if (const ModeRow* sub = Find(t.bySubmode, m)) return StoredOf(sub);
  // The submode decides alone only when the mode is blank. An unknown mode beside a known submode
  // still gives "", so the unknown name isn't silently replaced.
  if (m.empty())
    if (const ModeRow* sub = Find(t.bySubmode, s)) return StoredOf(sub);
  return "";
}

// The way back from a stored value: "USB" gives SSB and USB, "JT6" gives JT65 and a blank submode.
// It can't restore a submode that shares its mode's value: PSK31 is stored as "PSK" and comes back
// as plain PSK, which ReadContact counts as shortened.
bool AdifModeFor(std::string_view stored, std::string_view& mode, std::string_view& submode) {
  const ModeRow* row = Find(Tables().byStored, Key(stored));
  // On failure both outputs keep what the caller had in them.
  if (!row) return false;
  mode = row->mode;
  submode = row->submode;
  return true;
}

// The rows in table order, including those with a blank stored value; the span views static data
// and stays valid.
std::span<const ModeRow> ModeTable() { return kModes; }

// Takes the name exactly as the table spells it, without Key: "ssb" is false, and so is "USB",
// which is a submode.
bool IsAdifMode(std::string_view mode) { return Find(Tables().byMode, mode) != nullptr; }

// True only for a submode under its own mode, again in exact spelling: SSB with USB holds, PSK
// with USB does not, and a blank submode is false for every mode.
bool IsAdifSubmode(std::string_view mode, std::string_view submode) {
  const ModeRow* sub = Find(Tables().bySubmode, submode);
  return sub && sub->mode == mode;
}

} // namespace adif

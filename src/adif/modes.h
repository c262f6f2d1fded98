// The log's 3-character MODE field and the ADIF MODE / SUBMODE pair: one
// table (modes.cpp) holds the ADIF mode and submode enumeration and the
// stored value of each name that has one.
#pragma once
#include <span>
#include <string_view>

namespace adif {

struct ModeRow {
  std::string_view stored;  // "" for a submode stored as its mode
  std::string_view mode;    // an ADIF MODE
  std::string_view submode; // one of its SUBMODEs, "" in the mode's own row
};

// The whole table, each mode's row before its submodes' rows.
std::span<const ModeRow> ModeTable();

// The stored value for an ADIF MODE and SUBMODE (any letter case, blanks
// around ignored): the most specific name that has a stored value, so a
// submode's own value (FT4, USB, C4F) wins over its mode's (MFS, SSB, DIG);
// a submode without one (PSK31) is stored as its mode (PSK). A MODE that is
// really a submode name (old files write MODE USB or MODE FT4) counts as
// that submode; a SUBMODE that belongs to another mode than a valid MODE is
// ignored. Returns "" when the pair names no ADIF mode (an empty MODE with
// an unknown or empty SUBMODE, a MODE outside the enumeration such as
// "DATA"): the caller decides what to store then.
std::string_view StoredModeFor(std::string_view mode, std::string_view submode);

// The pair a stored value (any letter case, blanks around ignored) is
// written as: true with mode set and submode set or "" (no SUBMODE to
// write); false when the value maps to no ADIF mode.
bool AdifModeFor(std::string_view stored, std::string_view& mode, std::string_view& submode);

// Whether a name is in the ADIF mode enumeration, and whether submode is one
// of mode's submodes (exact upper-case names).
bool IsAdifMode(std::string_view mode);
bool IsAdifSubmode(std::string_view mode, std::string_view submode);

} // namespace adif

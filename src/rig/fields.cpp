#include "adif/adif.h"
#include "adif/modes.h"
#include "rig/rig.h"

namespace rig {

std::string FreqField(int64_t hz) {
  if (hz <= 0) return "";
  const int64_t mhz = hz / 1'000'000;
  const std::string whole = std::to_string(mhz);
  if (whole.size() > 6) return "";
  if (whole.size() == 6) return whole; // no room for the point: whole MHz
  const int decimals = 5 - int(whole.size());
  if (decimals == 0) return whole + ".";
  int64_t scale = 1;
  for (int i = decimals; i < 6; ++i) scale *= 10;
  std::string frac = std::to_string((hz % 1'000'000) / scale);
  frac.insert(0, size_t(decimals) - frac.size(), '0');
  return whole + "." + frac;
}

bool InAmateurBand(int64_t hz) { return hz > 0 && !adif::BandOf(double(hz) / 1e6).empty(); }

namespace {

// The daemon's mode names and the ADIF mode each is logged as (the ADIF
// mode table gives its stored value); names not listed (packet, data, fax,
// ...) are left to the program that runs them.
struct ModeName {
  const char* rig;
  const char* adif;
};
constexpr ModeName kModes[] = {
    {"USB", "SSB"}, {"LSB", "SSB"}, {"CW", "CW"},     {"CWR", "CW"},
    {"AM", "AM"},   {"AMS", "AM"},  {"SAM", "AM"},    {"FM", "FM"},
    {"WFM", "FM"},  {"FMN", "FM"},  {"RTTY", "RTTY"}, {"RTTYR", "RTTY"},
};

} // namespace

std::string ModeField(const std::string& rigMode) {
  for (const ModeName& m : kModes)
    if (rigMode == m.rig) return std::string(adif::StoredModeFor(m.adif, ""));
  return "";
}

} // namespace rig

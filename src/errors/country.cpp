// The country step of start-up: the DOS country code, taken from the locale,
// and the COUNTRY override give the setting kept in Country and DateFormat.
#include "errors/errors.h"

#include "platform/process.h"

namespace errors {

namespace {

// The territory of a locale name such as "de_DE.UTF-8@euro" ("" for "C").
std::string Territory(const std::string& locale) {
  size_t us = locale.find('_');
  if (us == std::string::npos) return "";
  size_t end = locale.find_first_of(".@", us + 1);
  std::string t =
      locale.substr(us + 1, end == std::string::npos ? std::string::npos : end - us - 1);
  for (char& c : t)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return t;
}

} // namespace

int DosCountryFromLocale() {
  // The first of these that is set and not empty decides, as for LC_TIME.
  std::string locale;
  for (const char* name : {"LC_ALL", "LC_TIME", "LANG"}) {
    locale = platform::GetEnv(name);
    if (!locale.empty()) break;
  }
  const std::string t = Territory(locale);
  if (t == "FR") return 33;
  if (t == "ES") return 34;
  if (t == "IT") return 39;
  if (t == "GB") return 44;
  if (t == "DE") return 49;
  return 1;
}

uint8_t CountrySetting(int dosCountry, const std::string& countryEnv, bool envPresent) {
  int code = dosCountry;
  if (envPresent && !countryEnv.empty()) {
    std::string s;
    for (char c : "COUNTRY=" + countryEnv)
      if (c != ' ') s += c;
    const size_t at = s.find("COUNTRY=");
    std::string digits = s.substr(at + 8, 3);
    size_t first = digits.find_first_not_of(" 0");
    digits = first == std::string::npos ? "" : digits.substr(first);
    while (!digits.empty() && digits.back() == ' ') digits.pop_back();
    code = 0;
    if (!digits.empty() && digits.find_first_not_of("0123456789") == std::string::npos)
      code = std::stoi(digits);
  }
  switch (code) {
  case 33:
    return 4;
  case 34:
    return 6;
  case 39:
    return 3;
  case 44:
    return 2;
  case 49:
    return 5;
  default:
    return 0;
  }
}

void InitErrorsAndCountry() {
  // The procedure slots between subsystems start empty (static
  // initialisation) and are filled by each subsystem's own start-up.
  Country = CountrySetting(DosCountryFromLocale(), platform::GetEnv("COUNTRY"),
                           platform::HasEnv("COUNTRY"));
  DateFormat = Country;
}

} // namespace errors

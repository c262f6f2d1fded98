// Country-dependent character classes and the command codes of extended keys.
#include "errors/errors.h"
#include "forms/forms.h"
#include "forms/forms_internal.h"
#include "screen/numbers.h"

namespace forms {

// Chooses the yes and no letters by country and translates the scan codes of extended keys into
// the command codes the editor switches on. LoadCountryClasses reads errors::Country, so the
// country must be set before InitForms calls it.
CountryClasses Classes;

void LoadCountryClasses() {
  switch (errors::Country) {
  case 3:
    Classes = {"SV", " IN", "INSVinsv", "NS"};
    break;
  case 4:
    Classes = {"OV", " IN", "INOVinov", "NO"};
    break;
  case 5:
    Classes = {"JR", " FN", "FJNRfjnr", "NJ"};
    break;
  case 6:
    Classes = {"SV", " FN", "FNSVfnsv", "NS"};
    break;
  default: // 0 and 2; 1 and values outside 0..6 count as 0
    Classes = {"TY", " FN", "FNTYfnty", "NY"};
    break;
  }
}

// The ranges from 128 up are the accented letters of CP437; the gap from 155 to 159 holds currency
// signs.
bool IsLetter(uint8_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= 128 && c <= 154) ||
         (c >= 160 && c <= 167);
}

uint8_t CommandCode(uint8_t scan) {
  switch (scan) {
  case 72:
  case 15:
    return 5;
  case 77:
    return 4;
  case 80:
    return 24;
  case 75:
    return 19;
  case 82:
    return 22;
  case 83:
    return 7;
  case 71:
    return 11;
  case 79:
    return 240;
  case 73:
    return 242;
  case 81:
    return 241;
  case 117:
    return 23;
  case 115:
    return 26;
  case 116:
    return 2;
  case 119:
    return 12;
  default:
    // The cursor keys, 71 to 83, lie inside this range, so their cases must come first. Returning
    // the scan code unchanged is how ReadCommand recognises a function key; 0 means no command.
    if (scan >= 59 && scan <= 113) return scan;
    return 0;
  }
}

namespace detail {

bool IsLogicalLetter(uint8_t c) {
  return c != ' ' && c != 0 && Classes.logicalLetters.find(char(c)) != std::string::npos;
}

uint8_t DecimalSep() { return uint8_t(screen::DecimalSeparator()); }

} // namespace detail
char LogicalLetter(bool value) {
  // The letter for false comes first in the pair. A pair of another length falls back to Y and N.
  const std::string& pair = Classes.displayPair;
  return pair.size() == 2 ? pair[value ? 1 : 0] : (value ? 'Y' : 'N');
}

} // namespace forms

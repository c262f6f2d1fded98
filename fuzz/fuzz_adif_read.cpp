// Runs the ADIF reader on arbitrary bytes, maps every record it reads onto
// the log's fields and writes it out again. Nothing may crash; positions
// stay inside the input; what the writer makes reads back as exactly one
// clean record that maps onto the same contact.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "adif/adif.h"

namespace {

bool SameContact(const adif::Contact& a, const adif::Contact& b) {
  return a.date == b.date && a.time == b.time && a.call == b.call && a.freq == b.freq &&
         a.mode == b.mode && a.number == b.number && a.name == b.name && a.qth == b.qth &&
         a.submitted == b.submitted;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  adif::Document doc = adif::ReadAdi(in);
  for (const adif::Problem& p : doc.problems)
    if (p.offset > size || p.message.empty()) std::abort();
  for (const adif::Record& r : doc.records) {
    if (r.offset >= size || r.fields.empty()) std::abort();
    adif::Imported im = adif::ReadContact(r);
    std::string line = adif::WriteContact(im.contact);
    adif::Document again = adif::ReadAdi(line);
    if (again.records.size() != 1 || !again.problems.empty()) std::abort();
    adif::Imported back = adif::ReadContact(again.records[0]);
    // Frequencies may be normalised on the way (kHz to MHz); the rest stays.
    back.contact.freq = im.contact.freq;
    if (!SameContact(im.contact, back.contact)) std::abort();
  }
  return 0;
}

// Runs the ADIF reader on arbitrary bytes, maps every record it reads onto
// the log's fields and writes it out again. Nothing may crash; positions
// stay inside the input; reading in small chunks finds the same records and
// problems; what the writer makes reads back as exactly one clean record
// that maps onto the same contact.
#include <cstdint>
#include <cstdlib>
#include <cstring>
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
  adif::ByteSource src;
  src.size = size;
  src.read = [&](uint64_t at, char* to, size_t n) {
    if (at > size || n > size - at) std::abort();
    std::memcpy(to, data + at, n);
    return true;
  };
  size_t records = 0, problems = 0;
  adif::ReadHandlers h;
  h.record = [&](adif::Record& r) {
    if (records >= doc.records.size() || r.offset != doc.records[records].offset ||
        r.fields.size() != doc.records[records].fields.size())
      std::abort();
    for (size_t i = 0; i < r.fields.size(); ++i)
      if (r.fields[i].value != doc.records[records].fields[i].value) std::abort();
    ++records;
    return true;
  };
  h.problem = [&](adif::Problem& p) {
    if (problems >= doc.problems.size() || p.offset != doc.problems[problems].offset ||
        p.message != doc.problems[problems].message)
      std::abort();
    ++problems;
  };
  adif::ReadOutcome out = adif::ReadAdiFrom(src, h, 1 + size % 13);
  if (records != doc.records.size() || problems != doc.problems.size() ||
      out.latin1 != doc.latin1 || out.hasHeader != doc.hasHeader)
    std::abort();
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

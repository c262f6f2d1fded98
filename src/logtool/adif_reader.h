// The ADIF reader and the mapping to contacts on a thread of their own, the
// contacts handed to the caller's thread in file order: on two cores an
// import takes about the longer of reading and storing, not their sum.
#pragma once
#include <cstdint>
#include <functional>

#include "adif/adif.h"

namespace logtool {

struct ContactHandlers {
  // A contact and the line and byte its record starts at; false stops.
  std::function<bool(adif::Imported& contact, uint32_t line, uint64_t offset)> contact;
  std::function<void(adif::Problem& problem)> problem;
};

// Runs adif::ReadAdiFrom and adif::ReadContact beside the caller, who gets
// every contact and problem in the order ReadAdiFrom gives them. The
// source's read is called on the reader's thread. Memory: a few batches of
// contacts beyond what the reader holds.
adif::ReadOutcome ReadContactsBeside(const adif::ByteSource& source,
                                     const ContactHandlers& handlers);

} // namespace logtool

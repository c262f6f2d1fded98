// Comparing large texts in tests: a failure names the lengths and the first
// difference with a little context, never the whole texts (a diff of two
// large strings can take more memory than the machine has).
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace testsupport {

inline std::string Around(const std::string& s, size_t at) {
  size_t from = at > 40 ? at - 40 : 0;
  return "\"" + s.substr(from, 80) + "\"";
}

inline ::testing::AssertionResult SameText(const std::string& got, const std::string& want) {
  if (got == want) return ::testing::AssertionSuccess();
  size_t at = 0;
  const size_t n = std::min(got.size(), want.size());
  while (at < n && got[at] == want[at]) ++at;
  return ::testing::AssertionFailure()
         << "texts differ: " << got.size() << " bytes against " << want.size()
         << " expected; first difference at byte " << at << ": got " << Around(got, at)
         << ", expected " << Around(want, at);
}

} // namespace testsupport

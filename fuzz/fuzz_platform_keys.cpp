// The key decoder on arbitrary bytes: it never keeps more than one sequence
// pending, ends with nothing pending after the Esc delay, and decodes the
// same events however the bytes are split into reads.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/keyboard.h"

using namespace platform;

namespace {
void Collect(const KeyEvent& ev, void* ctx) {
  static_cast<std::vector<uint16_t>*>(ctx)->push_back(ev.Pair());
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // first byte: chunk size for the split run
  size_t chunk = data[0] % 7 + 1;
  const char* bytes = reinterpret_cast<const char*>(data + 1);
  size_t n = size - 1;

  std::vector<uint16_t> whole, split;
  KeyDecoder a, b;
  DecodeFeed(a, bytes, n, 0, Collect, &whole);
  if (a.pending.size() > 64) std::abort();
  DecodeTimeout(a, kEscDelayMs, Collect, &whole);
  if (!a.pending.empty()) std::abort();

  for (size_t i = 0; i < n; i += chunk) {
    DecodeFeed(b, bytes + i, i + chunk <= n ? chunk : n - i, 0, Collect, &split);
    if (b.pending.size() > 64) std::abort();
  }
  DecodeTimeout(b, kEscDelayMs, Collect, &split);
  if (whole != split) std::abort();
  for (uint16_t pair : whole)
    if (pair == 0) std::abort(); // no event without a character or a scan code
  return 0;
}

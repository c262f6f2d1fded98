// Arbitrary bytes as number texts, reals and prompt messages: nothing may
// crash, parsed reals must survive a format/parse round trip, and every
// prompt must leave both stacks as it found them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "errors/errors.h"
#include "platform/backend.h"
#include "platform/console.h"
#include "platform/heap.h"
#include "screen/colors.h"
#include "screen/numbers.h"
#include "screen/prompt.h"
#include "screen/real48.h"
#include "screen/windows.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool started = false;
  if (!started) {
    platform::StartHeadless();
    platform::HeapInit(1 << 20);
    platform::ConsoleInit();
    // Each immediate time-out polls once; that idle time adds up over a run.
    platform::SetIdleLimitMs(UINT64_MAX);
    errors::HaltOnError = false;
    screen::InitScreen();
    screen::InitPrompt();
    started = true;
  }
  if (size < 2) return 0;
  errors::Country = data[0] % 8;
  std::string text(reinterpret_cast<const char*>(data + 2), size - 2);
  if (text.size() > 255) text.resize(255);

  (void)screen::StrToInt(text);
  (void)screen::StrToLong(text);
  screen::Real48 r = screen::StrToReal(text);
  std::string shown = screen::FormatReal(r, 0, 38);
  screen::Real48 back;
  if (!screen::ParseReal(shown, back) || std::memcmp(&back, &r, 6) != 0) {
    // 38 decimals carry the 17 digits a round trip needs for every real
    // above 1e-20; smaller ones lose digits.
    if (screen::RealToDouble(r) > 1e-20 || screen::RealToDouble(r) < -1e-20) std::abort();
  }

  if (size >= 6) {
    screen::Real48 raw;
    std::memcpy(raw.b, data, 6);
    (void)screen::RealToText(raw, data[1] % 40, data[0] % 12);
  }

  // A prompt that times out at once (or stays open) never waits on keys.
  screen::PromptRow = data[1];
  std::string keys = (data[1] & 1) ? screen::kLeaveOpen : "";
  // Time-outs come only from here, so the run never sits out a long one.
  std::string msg;
  for (char c : text) msg += (c == '=') ? '_' : c;
  if (keys.empty()) msg += " TIMEOUT=0";
  (void)screen::AskKey(msg, keys);
  screen::ClosePrompt();
  if (screen::WindowStackDepth() != 0 || screen::ColorStackDepth() != 0) std::abort();
  return 0;
}

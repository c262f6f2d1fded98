/*
 * Splits terminal input into keys and decides for each whether its raw bytes go to the shell.
 * OnKey swallows a hot key, adds later keys to held while the request waits, and passes the others
 * on in the order they came; both routing functions collect that output in a Sink.
 */
#include "resident/route.h"

#include "resident/kernel.h"

namespace resident {

namespace {

struct Sink {
  KeyRoute* route;
  std::string out;
};

void OnKey(const platform::KeyEvent& ev, void* ctx) {
  Sink& s = *static_cast<Sink*>(ctx);
  platform::KeyDecoder& d = s.route->decoder;
  // bytes the decoder did not understand came before this key
  s.out += d.droppedBytes;
  d.droppedBytes.clear();
  if (KernelKey(ev.hw, ev.shift)) return;
  if (Kernel.pending != 0)
    s.route->held += d.lastBytes;
  else
    s.out += d.lastBytes;
}

std::string Finish(Sink& s) {
  s.out += s.route->decoder.droppedBytes;
  s.route->decoder.droppedBytes.clear();
  return std::move(s.out);
}

} // namespace

std::string RouteKeys(KeyRoute& r, const std::string& bytes, uint64_t nowMs) {
  Sink s{&r, {}};
  platform::DecodeFeed(r.decoder, bytes.data(), bytes.size(), nowMs, OnKey, &s);
  // With a request waiting, the ESC stays in the decoder, so it cannot reach the shell ahead of
  // keys already held.
  if (r.decoder.pending == "\x1b" && Kernel.pending == 0) {
    s.out += r.decoder.pending;
    r.decoder.pending.clear();
  }
  return Finish(s);
}

std::string RouteTimeout(KeyRoute& r, uint64_t nowMs) {
  Sink s{&r, {}};
  platform::DecodeTimeout(r.decoder, nowMs, OnKey, &s);
  return Finish(s);
}

std::string TakeHeldKeys(KeyRoute& r) {
  std::string h;
  h.swap(r.held);
  return h;
}

} // namespace resident

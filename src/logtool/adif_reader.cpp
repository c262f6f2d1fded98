/*
 * A second thread parses the source into contacts and problems and queues them in batches, while
 * the calling thread takes the batches and runs the handlers. One mutex and one condition variable
 * serve both directions: the reader waits while the queue is full, the caller while it is empty.
 * The caller joins the reader before returning, because the pipe lives on its stack.
 */
#include "logtool/adif_reader.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace logtool {

namespace {

struct Item {
  bool isProblem = false;
  adif::Imported contact;
  adif::Problem problem;
  uint32_t line = 0;
  uint64_t offset = 0;
};

// Batches keep the hand-over cheap; a few in flight bound the memory.
constexpr size_t BatchItems = 512;
constexpr size_t BatchesInFlight = 4;

struct Pipe {
  std::mutex m;
  std::condition_variable changed;
  std::deque<std::vector<Item>> ready;
  bool done = false;
  // Atomic because the record handler tests it without the mutex.
  std::atomic<bool> stop{false};
  // This and failure are written without the lock; the caller reads them only after the join.
  adif::ReadOutcome outcome;
  std::exception_ptr failure;
};

void Hand(Pipe& pipe, std::vector<Item>& batch) {
  std::unique_lock<std::mutex> lock(pipe.m);
  // Without stop in the condition, a reader facing a full queue would never wake and the join
  // would hang.
  pipe.changed.wait(lock, [&] { return pipe.ready.size() < BatchesInFlight || pipe.stop; });
  if (!pipe.stop) pipe.ready.push_back(std::move(batch));
  batch.clear();
  batch.reserve(BatchItems);
  pipe.changed.notify_all();
}

void Produce(Pipe& pipe, const adif::ByteSource& source) {
  std::vector<Item> batch;
  batch.reserve(BatchItems);
  try {
    adif::ReadHandlers h;
    h.record = [&](adif::Record& r) {
      Item& item = batch.emplace_back();
      item.contact = adif::ReadContact(r);
      item.line = r.line;
      item.offset = r.offset;
      if (batch.size() == BatchItems) Hand(pipe, batch);
      return !pipe.stop;
    };
    h.problem = [&](adif::Problem& p) {
      Item& item = batch.emplace_back();
      item.isProblem = true;
      item.problem = std::move(p);
      if (batch.size() == BatchItems) Hand(pipe, batch);
    };
    pipe.outcome = adif::ReadAdiFrom(source, h);
    // The remainder: 1,300 items go out as 512, 512 and 276.
    if (!batch.empty()) Hand(pipe, batch);
  } catch (...) {
    // An exception leaving the thread's function would terminate the program.
    pipe.failure = std::current_exception();
  }
  std::lock_guard<std::mutex> lock(pipe.m);
  pipe.done = true;
  pipe.changed.notify_all();
}

} // namespace

adif::ReadOutcome ReadContactsBeside(const adif::ByteSource& source,
                                     const ContactHandlers& handlers) {
  Pipe pipe;
  std::thread reader(Produce, std::ref(pipe), std::cref(source));
  bool going = true;
  while (going) {
    std::vector<Item> batch;
    {
      std::unique_lock<std::mutex> lock(pipe.m);
      pipe.changed.wait(lock, [&] { return !pipe.ready.empty() || pipe.done; });
      // Empty after the wait means done; batches queued before done are still delivered.
      if (pipe.ready.empty()) break;
      batch = std::move(pipe.ready.front());
      pipe.ready.pop_front();
      pipe.changed.notify_all();
    }
    // The lock is released here, so the reader can queue more while the handlers run.
    for (Item& item : batch) {
      if (item.isProblem) {
        handlers.problem(item.problem);
      } else if (!handlers.contact(item.contact, item.line, item.offset)) {
        going = false;
        break;
      }
    }
  }
  if (!going) {
    std::lock_guard<std::mutex> lock(pipe.m);
    pipe.stop = true;
    pipe.changed.notify_all();
  }
  reader.join();
  if (pipe.failure) std::rethrow_exception(pipe.failure);
  return pipe.outcome;
}

} // namespace logtool

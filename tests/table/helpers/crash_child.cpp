// The child of the crash test: opens the log in DIR as the program does
// (rebuilding an index that is missing or must be rebuilt), then runs the
// operations of the seed until it is killed. It prints "ready US" once the
// log is open and "N KIND US" once operation N has returned (US: how long
// it took, in microseconds).
//   crash_child DIR SEED KILL_OP KILL_US KILL_CALL
// With KILL_CALL 0, a thread of its own sends it SIGKILL KILL_US
// microseconds after operation KILL_OP began (0: after the program began),
// wherever it then is: the same kill -9 as from outside, at a moment the
// test can aim into one operation. With KILL_CALL N, the SIGKILL comes just
// before the Nth call of operation KILL_OP that changes a file (write,
// pwrite, ftruncate, rename, unlink; wrapped at link time), or once the
// operation has returned if it made fewer: files change only at those calls,
// so these are all the states a kill can leave. "N KIND US CALLS" reports
// how many such calls each operation made.
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/types.h>
#include <thread>

#include "crash_ops.h"
#include "errors/errors.h"
#include "index/index.h"
#include "log/layout.h"
#include "memo/memo.h"
#include "table/table.h"

namespace {

logbook::LogBuffer rec;

std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return s;
}
std::string NumberKey() { return Upper(rec.number.str()); }
std::string CallKey() { return Upper(rec.call.str()); }

using Clock = std::chrono::steady_clock;

std::atomic<bool> armed{false};
std::atomic<int64_t> fromNs{0}; // when the aimed-at operation began
long killUs = 0;

int64_t Ns(Clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
}

// Sleeps until armed (200 operations before the aimed-at one), then spins:
// operations take microseconds, more than a sleep's wake-up may miss by.
void Killer() {
  while (!armed.load()) std::this_thread::sleep_for(std::chrono::microseconds(200));
  while (fromNs.load() == 0) {
  }
  const int64_t at = fromNs.load() + int64_t(killUs) * 1000;
  while (Ns(Clock::now()) < at) {
  }
  std::raise(SIGKILL);
}

void Aim(Clock::time_point from) {
  fromNs = Ns(from);
  armed = true;
}

long killCall = 0;              // 0: the timer kills
std::atomic<long> callsLeft{0}; // counts down in the aimed-at operation
long opCalls = 0;               // calls that changed a file in this operation

void BeforeChange() {
  ++opCalls;
  if (callsLeft.load() > 0 && --callsLeft == 0) std::raise(SIGKILL);
}

long UsSince(Clock::time_point t) {
  return long(std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - t).count());
}

[[noreturn]] void Quit(const char* what) {
  std::printf("error %u in %s: %s\n", unsigned(errors::ErrorCode), what,
              errors::ErrorMessage.c_str());
  std::fflush(stdout);
  std::exit(3);
}

} // namespace

extern "C" {
ssize_t __real_write(int, const void*, size_t);
ssize_t __real_pwrite(int, const void*, size_t, off_t);
int __real_ftruncate(int, off_t);
int __real_rename(const char*, const char*);
int __real_renameat2(int, const char*, int, const char*, unsigned);
int __real_unlink(const char*);
ssize_t __wrap_write(int fd, const void* b, size_t n) {
  if (fd > 2) BeforeChange();
  return __real_write(fd, b, n);
}
ssize_t __wrap_pwrite(int fd, const void* b, size_t n, off_t at) {
  BeforeChange();
  return __real_pwrite(fd, b, n, at);
}
int __wrap_ftruncate(int fd, off_t n) {
  BeforeChange();
  return __real_ftruncate(fd, n);
}
int __wrap_rename(const char* a, const char* b) {
  BeforeChange();
  return __real_rename(a, b);
}
int __wrap_renameat2(int fa, const char* a, int fb, const char* b, unsigned flags) {
  BeforeChange();
  return __real_renameat2(fa, a, fb, b, flags);
}
int __wrap_unlink(const char* a) {
  BeforeChange();
  return __real_unlink(a);
}
}

int main(int argc, char** argv) {
  const Clock::time_point began = Clock::now();
  if (argc != 6) return 2;
  std::string dir = argv[1];
  uint32_t seed = uint32_t(std::strtoul(argv[2], nullptr, 10));
  const long killOp = std::atol(argv[3]);
  killUs = std::atol(argv[4]);
  killCall = std::atol(argv[5]);
  if (killCall == 0) std::thread(Killer).detach();
  if (killOp == 0 && killCall == 0) Aim(began);
  errors::HaltOnError = false;
  table::InitTable();
  ndx::InitIndex();
  memo::InitMemo();
  std::string dbf = dir + "/TAVO.DBF";
  if (!std::filesystem::exists(dbf)) {
    // The memo file first: a table with memo fields never exists without it.
    if (memo::CreateMemoFile(dir + "/TAVO") != 0) Quit("CreateMemoFile");
    if (table::CreateDbf(dbf, logbook::LogFields(), true) != 0) Quit("CreateDbf");
  }
  table::Use(dbf, &rec, sizeof rec);
  if (errors::ErrorCode != 0) Quit("Use");
  struct {
    const char* file;
    std::string (*key)();
  } orders[] = {{"/tavo.ind", NumberKey}, {"/tavc.ind", CallKey}};
  for (int o = 0; o < 2; ++o) {
    std::string path = dir + orders[o].file;
    if (!std::filesystem::exists(path) || ndx::IndexNeedsRebuild(path, table::RecCount())) {
      ndx::Index_On(orders[o].key, path);
      if (errors::ErrorCode != 0) Quit("Index_On");
    }
    ndx::Set_Index_To(path + " NOCACHE", o + 1, orders[o].key);
    if (errors::ErrorCode != 0) Quit("Set_Index_To");
  }
  crash::Model model;
  for (int32_t r = 1; r <= table::RecCount(); ++r) {
    table::GotoRecord(r);
    model.push_back({rec.deleted.get(), rec.call.str(), rec.number.str()});
  }
  std::printf("ready %ld\n", UsSince(began));
  std::fflush(stdout);
  std::mt19937 g(seed);
  for (long i = 1;; ++i) {
    crash::Op op = crash::NextOp(g, model);
    errors::ErrorCode = 0;
    if (killCall == 0 && i + 200 >= killOp) armed = true;
    opCalls = 0;
    const Clock::time_point opBegan = Clock::now();
    if (i == killOp) {
      if (killCall > 0)
        callsLeft = killCall;
      else
        Aim(opBegan);
    }
    switch (op.kind) {
    case crash::Append:
      table::ClearRecord();
      rec.date.set("07/05/91");
      rec.call.set(op.call);
      rec.number.set(op.number);
      table::Append();
      break;
    case crash::Replace:
    case crash::Delete:
      table::Go(op.rec);
      if (errors::ErrorCode != 0) Quit("Go");
      if (op.kind == crash::Delete) {
        table::DeleteRec();
      } else {
        rec.call.set(op.call);
        rec.number.set(op.number);
        table::Replace();
      }
      break;
    default:
      table::Pack();
      break;
    }
    if (errors::ErrorCode != 0) Quit(crash::KindName(op.kind));
    if (i == killOp && killCall > 0) std::raise(SIGKILL); // returned, not yet reported
    crash::Apply(model, op);
    const long us = UsSince(opBegan), calls = opCalls;
    std::printf("%ld %d %ld %ld\n", i, int(op.kind), us, calls);
    std::fflush(stdout);
  }
}

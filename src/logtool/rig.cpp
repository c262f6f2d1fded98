// tavo-log rig: what the rig at TAVO_RIG says, as Enter # would store it,
// then where it asked and what the daemon said.
#include <chrono>
#include <cstdio>
#include <string>

#include "logtool/common.h"
#include "rig/rig.h"

namespace logtool {

namespace {

// More patient than Enter #, so that a slow rig is seen as slow, not absent.
constexpr int kToolBudgetMs = 2000;

} // namespace

int RunRig(const Args& args) {
  if (!args.rest.empty()) {
    Complain("rig takes no arguments (the rig is named by TAVO_RIG)");
    return 2;
  }
  const auto start = std::chrono::steady_clock::now();
  rig::Reading r;
  std::string reason;
  const rig::AskResult result = rig::AskRig(r, reason, kToolBudgetMs);
  const long ms = long(std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::steady_clock::now() - start)
                           .count());
  rig::CloseRig();
  if (result == rig::AskResult::NoRig) {
    Complain(std::string(rig::kSetting) +
             " is not set: it names the rigctld to ask, as localhost:4532");
    return 1;
  }
  if (result == rig::AskResult::Failed) {
    Complain(reason);
    return 1;
  }
  std::string stored = r.freq;
  if (!r.mode.empty()) stored += " " + r.mode;
  std::printf("%s\n", stored.c_str());
  std::string how =
      "rigctld at " + r.where + ": " + std::to_string(r.hz) + " Hz, mode " + r.rigMode;
  if (r.mode.empty()) how += " (not logged: the program that runs it logs the mode)";
  how += ", answered in " + std::to_string(ms) + " ms";
  if (ms > rig::FormBudgetMs())
    how += " (Enter # waits " + std::to_string(rig::FormBudgetMs()) + " ms at most; see " +
           rig::kWaitSetting + ")";
  std::printf("%s\n", how.c_str());
  return 0;
}

} // namespace logtool

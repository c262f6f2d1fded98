// The radio's frequency and mode from a rigctld daemon (TAVO_RIG, HOST:PORT),
// in the form the log stores them. One connection is kept open between
// questions and reopened when it breaks; every question has a time budget.
#pragma once
#include <cstdint>
#include <string>

namespace rig {

constexpr const char* kSetting = "TAVO_RIG";
constexpr const char* kDefaultPort = "4532";
// What Enter # waits for the rig at most, connection included.
constexpr int kFormBudgetMs = 60; // the rest of 100 ms: drawing, a busy machine
// TAVO_RIG_WAIT: milliseconds Enter # waits instead (1 to 5000), for a rig
// slower than that; the form then appears later.
constexpr const char* kWaitSetting = "TAVO_RIG_WAIT";
int FormBudgetMs();

// "HOST:PORT", "HOST" (the default port), "[IPV6]:PORT", "[IPV6]".
struct Address {
  std::string host, port;
};
bool ParseAddress(const std::string& setting, Address& out);
// As the operator would type it: "localhost:4532", "[::1]:4532".
std::string ShowAddress(const Address& a);

// The frequency field (six characters): MHz with as many decimals as fit
// ("28.400", "7.0740", "144.30", "1296.2", "10368."), cut, never rounded up
// across a band edge; "" when it does not fit or is 0.
std::string FreqField(int64_t hz);
// In one of the amateur bands of the ADIF band list.
bool InAmateurBand(int64_t hz);
// The log's mode for the daemon's mode name (USB, CW, PKTUSB, ...); "" for
// modes the log leaves to the program that runs them (packet, data).
std::string ModeField(const std::string& rigMode);

// One answer of the rig, as it said it and as the log stores it.
struct Reading {
  int64_t hz = 0;
  std::string rigMode;
  std::string freq, mode;
  std::string where; // ShowAddress of the daemon
};

enum class AskResult { NoRig, Ok, Failed };

// Asks the rig of TAVO_RIG. NoRig: the setting is unset or empty. Failed:
// reason says why, as "Rig: connection refused at localhost:4532".
AskResult AskRig(Reading& out, std::string& reason, int budgetMs);
// Closes the kept connection (the end of a pop-up or of the menu).
void CloseRig();
bool RigConnected();
// Closes the connection and forgets that a reason was shown (tests).
void ResetRig();

// The reason of the first failure of the run once, then "" (failures are
// shown once per run, not on every contact).
std::string ReasonToShow(const std::string& reason);

} // namespace rig

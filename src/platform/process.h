// Process services: arguments, environment, termination handlers, exit.
#pragma once
#include <functional>
#include <string>
#include <vector>

namespace platform {

void SetArgs(int argc, char** argv);
int ParamCount();
std::string ParamStr(int i); // 0 = program path

std::string GetEnv(const std::string& name); // "" when unset
bool HasEnv(const std::string& name);
std::string ProgramDir(); // directory of the running executable
bool StderrIsTerminal();  // for progress lines that only a person reads
// The path of a data file of the programs (the editor's help text): beside
// the executable, else in ../share/tavo from it; "" when in neither.
std::string ProgramDataFile(const std::string& name);

// Termination handlers: the last registered runs first. They run on Halt, at
// normal exit through Halt, and on every signal whose default action ends a
// process (SIGHUP, SIGTERM, SIGINT, SIGQUIT, SIGUSR1, SIGALRM, SIGXCPU, ...),
// which then ends the program with that signal. SIGPIPE is ignored: a write
// to a closed pipe fails instead.
void AddExitProc(std::function<void()> proc);
void ResetExitProcs(); // drops every handler (tests)
// Ends the program: runs the handlers once, restores the terminal (printing
// the rows kept with KeepRowsAfterExit), exits with code & 0xFF.
// Headless: throws HaltException instead of exiting, after the handlers ran.
[[noreturn]] void Halt(int code);

struct HaltException {
  int code;
};
// On: Halt throws HaltException after the handlers ran instead of ending the
// program (the resident run catches it around a pop-up, so that a fatal
// error does not take the user's shell down).
void SetHaltThrows(bool on);
// True while the handlers run for a Halt that will throw (not for a signal).
bool HaltCaught();
// Runs the handlers, last first, and keeps them: the files of an abandoned
// pop-up are closed and the program goes on. CleaningUp is true meanwhile.
void RunExitProcsKept();
bool CleaningUp();

} // namespace platform

// The program's start-up and main body.
#pragma once

namespace app {

// Runs each subsystem's initialisation once, in the order the subsystems
// depend on each other.
void Startup();

// The main body: NOTSR (any case) as the first argument runs the main menu
// once in the foreground and ends with exit status 1; otherwise the program
// goes resident. Returns when going resident was refused (exit status 0).
void MainBody();

// The foreground run's banner, written through the console at the cursor.
void WriteForegroundBanner();

extern const char* const kResidentRefused; // "  Unable to go resident with Tavo Manager "

} // namespace app

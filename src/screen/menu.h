// Light-bar menus over text already on the screen.
#pragma once
#include <cstdint>
#include <string>

namespace screen {

// Results.
extern uint16_t MenuChoice;  // ordinal of the chosen item from 1; 0 after Esc
extern uint8_t MenuHotChar;  // hot character of the choice; blank after Esc
extern std::string MenuText; // first word of the choice, upper-cased
extern uint8_t MenuLastKey;  // 13 Enter, 27 Esc, the letter, or an exit code

// Settings.
extern int16_t MenuStart;        // item the bar starts on; set to each choice [1]
extern uint8_t MenuEscAllowed;   // 0: Esc and the time-out are ignored [1]
extern uint8_t MenuSideExit;     // vertical: Left 19, Right 4 end the menu [1]
extern uint8_t MenuPageExit;     // horizontal: Up 5, Down 24, PgUp 18, PgDn 3, Home 1, End 26 [1]
extern uint8_t MenuTimeout;      // seconds without a key that count as Esc; 0 none [0]
extern uint8_t MenuBarAttr;      // set by MenuChoose; 0 means inverse of the item [0x70]
extern uint8_t MenuForceInverse; // when set the bar is always the inverse [0]

// Vertical menu over rows top..bottom (one item a row), horizontal when top
// equals bottom (one item a word). No items: error box 254, MenuChoice 0.
void MenuChoose(int left, int top, int right, int bottom, uint8_t barFg, uint8_t barBg);
void InitMenus(); // settings to their initial values

} // namespace screen

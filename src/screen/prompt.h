// The prompt box and the one-line error box.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

namespace screen {

// Settings.
extern uint8_t PromptRow;                  // top row of the box; 255 centres [12]
extern uint8_t PromptStyle;                // DrawBox style byte [1]
extern std::string PromptTitle;            // at most 80 [empty]
extern uint8_t PromptBoxFg, PromptBoxBg;   // frame, title, interior [7, 0]
extern uint8_t PromptTextFg, PromptTextBg; // message lines [7, 0]

// Results and state.
extern uint8_t PromptLeft;         // column of the last box's left frame [40]
extern uint8_t PromptTop;          // row of the last box's top frame
extern bool PromptOpen;            // a box is left open on the window stack
extern bool PromptCursorShown;     // the open box restored the cursor
extern uint16_t PromptCursorShape; // remembered cursor shape

// Lines separated by ';', options CENTERTEXT and TIMEOUT=n anywhere (any
// case). Keys: accepted characters (any case), empty = any key; the list
// kLeaveOpen (the single character code 0) or kLeaveOpenHidden (code 1)
// leaves the box open with the cursor shown or hidden; the digits "0" and
// "1" are ordinary lists. Returns the upper-cased key, or 0 (left open,
// timed out, or nothing to show).
inline const std::string kLeaveOpen{'\0'};
inline const std::string kLeaveOpenHidden{'\1'};
uint8_t AskKey(const std::string& message, const std::string& keys);
// When set: a box waiting for its key follows a resize of the screen; the
// box is taken away, this lays out the picture below it at the new size, and
// the box is drawn again. Unset: the box stays as drawn.
extern std::function<void()> PromptRelayout;
void ClosePrompt();
void SetPromptBox(uint8_t row, uint8_t style, const std::string& title);
void SetPromptColors(uint8_t boxFg, uint8_t boxBg, uint8_t textFg, uint8_t textBg);
// Row 1: bell, "Error # " code(3) " " text " Press any key...", waits a key.
void ErrorBox(uint16_t code, const std::string& text);
void InitPrompt();

} // namespace screen

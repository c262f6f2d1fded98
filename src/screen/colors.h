// Colours: the standard and enhanced attributes, the field-colour override,
// the colour stack and the display-adapter test.
#pragma once
#include <cstdint>

namespace screen {

// Attribute byte: foreground bits 0-3, background bits 4-6, blink bit 7.
extern uint8_t StdAttr;    // ordinary text, frames and titles; initial 0x07
extern uint8_t EnhAttr;    // active input field and highlights; initial 0x70
extern uint8_t FieldColor; // when not 0 the form engine draws fields in it; initial 0

// Display flags set at start-up by InitScreen.
extern bool SnowAvoid;    // colour adapter without EGA/VGA (never on Linux)
extern bool ShadowBuffer; // a multitasker shadow buffer is in use (never on Linux)
extern bool EnhancedKbd;  // the keyboard is an enhanced one

// Adapter codes returned by AdapterType.
constexpr uint16_t kAdapterMDA = 0x0010;
constexpr uint16_t kAdapterHercules = 0x0020;
constexpr uint16_t kAdapterHerculesPlus = 0x2110;
constexpr uint16_t kAdapterCGA = 0x0300;
constexpr uint16_t kAdapterEGAColor = 0x0400;
constexpr uint16_t kAdapterEGAMono = 0x0401;
constexpr uint16_t kAdapterVGAColor = 0x0500;
constexpr uint16_t kAdapterVGAMono = 0x0501;
constexpr uint16_t kAdapterMCGAColor = 0x0600;
constexpr uint16_t kAdapterMCGAMono = 0x0601;

// fg 16 or more gives (fg and 15) with the blink bit; bg uses its low 3 bits.
uint8_t MakeAttr(uint8_t fg, uint8_t bg);

// Standard = fg on bg, enhanced = enhFg on enhBg; the console's text
// attribute ends as the standard attribute.
void SetColors(uint8_t fg, uint8_t bg, uint8_t enhFg, uint8_t enhBg);
// The four numbers back: standard fg (low nibble), standard bg (high nibble),
// enhanced fg, enhanced bg.
void GetColors(uint8_t& fg, uint8_t& bg, uint8_t& enhFg, uint8_t& enhBg);
void SetFieldColor(uint8_t fg, uint8_t bg); // FieldColor = fg + bg * 16

// Save/restore StdAttr, EnhAttr, FieldColor and the console attribute on a
// heap stack. PushColors raises 217 "[PushColors]" when the heap is full;
// PopColors on an empty stack raises 217 "Empty Colors Stack [PopColors]".
void PushColors();
void PopColors();
int ColorStackDepth();

uint16_t AdapterType(); // VGA colour on a colour terminal, MDA otherwise
bool IsColorDisplay();  // video mode not 7 and a colour adapter

// Start-up of the screen layer: attributes 0x07/0x70, override 0, box
// settings, display flags and cursor shapes from the platform.
void InitScreen();

} // namespace screen

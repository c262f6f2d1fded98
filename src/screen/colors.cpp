#include "screen/colors.h"

#include <new>

#include "errors/errors.h"
#include "platform/console.h"
#include "platform/display.h"
#include "platform/heap.h"
#include "platform/keyboard.h"
#include "screen/cursor.h"
#include "screen/draw.h"
#include "screen/internal.h"
#include "screen/windows.h"

namespace screen {

uint8_t StdAttr = 0x07;
uint8_t EnhAttr = 0x70;
uint8_t FieldColor = 0;
bool SnowAvoid = false;
bool ShadowBuffer = false;
bool EnhancedKbd = false;

namespace {

// One saved colour state; the four bytes in the order of the colour state.
struct ColorNode {
  uint8_t std, enh, field, text;
  ColorNode* below;
};
ColorNode* colorTop = nullptr;

} // namespace

uint8_t MakeAttr(uint8_t fg, uint8_t bg) {
  uint8_t a = uint8_t((bg & 0x07) << 4);
  if (fg >= 16)
    a |= uint8_t((fg & 0x0F) | 0x80);
  else
    a |= fg;
  return a;
}

void SetColors(uint8_t fg, uint8_t bg, uint8_t enhFg, uint8_t enhBg) {
  StdAttr = MakeAttr(fg, bg);
  EnhAttr = MakeAttr(enhFg, enhBg);
  platform::TextAttr = StdAttr;
}

void GetColors(uint8_t& fg, uint8_t& bg, uint8_t& enhFg, uint8_t& enhBg) {
  fg = StdAttr & 0x0F;
  bg = StdAttr >> 4;
  enhFg = EnhAttr & 0x0F;
  enhBg = EnhAttr >> 4;
}

void SetFieldColor(uint8_t fg, uint8_t bg) { FieldColor = uint8_t(fg + bg * 16); }

void PushColors() {
  if (platform::MaxAvail() <= sizeof(ColorNode)) {
    errors::RaiseError(217, "[PushColors]");
    return;
  }
  void* mem = platform::GetMem(sizeof(ColorNode));
  if (!mem) {
    errors::RaiseError(217, "[PushColors]");
    return;
  }
  colorTop = new (mem) ColorNode{StdAttr, EnhAttr, FieldColor, platform::TextAttr, colorTop};
}

void PopColors() {
  if (!colorTop) {
    errors::RaiseError(217, "Empty Colors Stack [PopColors]");
    return;
  }
  ColorNode* n = colorTop;
  StdAttr = n->std;
  EnhAttr = n->enh;
  FieldColor = n->field;
  platform::TextAttr = n->text;
  colorTop = n->below;
  platform::FreeMem(n);
}

int ColorStackDepth() {
  int d = 0;
  for (ColorNode* n = colorTop; n; n = n->below) ++d;
  return d;
}

// Linux has no adapter to probe: the platform's video mode stands for it
// (mode 7 when the terminal lacks colour or NO_COLOR is set).
uint16_t AdapterType() { return platform::VideoMode() == 7 ? kAdapterMDA : kAdapterVGAColor; }

bool IsColorDisplay() {
  if (platform::VideoMode() == 7) return false;
  switch (AdapterType()) {
  case kAdapterCGA:
  case kAdapterEGAColor:
  case kAdapterVGAColor:
  case kAdapterMCGAColor:
    return true;
  default:
    return false;
  }
}

void InitScreen() {
  StdAttr = 0x07;
  EnhAttr = 0x70;
  FieldColor = 0;
  ClearBoxInterior = 1;
  ExplodeMode = 2;
  ExplodeDelay = 20;
  RowColMode = 0;
  // No multitasker shadow buffer and no CGA snow on a terminal.
  SnowAvoid = false;
  ShadowBuffer = false;
  EnhancedKbd = platform::EnhancedKeyboard();
  // The stacks start empty; their nodes lived in a heap that start-up resets.
  colorTop = nullptr;
  detail::ResetWindowStack();
  detail::ResetCursorShapes();
}

} // namespace screen

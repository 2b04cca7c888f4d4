// The mouse interface: the pointer as the driver's event handler reports it, and the
// program's own 16 x 16 arrow cursor drawn on the visible page.
#pragma once

#include <cstdint>

namespace mouse {

// Back to the state at program start (and the steps added to the core's mode set and page
// flip installed).
void ResetMouse();

int16_t MouseX();
int16_t MouseY();
int16_t MouseButtons();
void MouseSetPosition(int16_t x, int16_t y);
void MouseShow();
void MouseHide();
void MouseUpdate();
void MouseSetKeyColor(int32_t colour);
// The caller's 16 x 16 pixels at the current pixel size, given as offset then segment:
// 256 x bytes per pixel bytes are read from there. An address whose bytes do not all lie in
// one pinned buffer, the ROM or the window at A000h changes nothing.
void MouseSetCursorImage(uint16_t offset, uint16_t segment);
// Called by the mouse driver: BX = buttons, CX = x, DX = y.
void MouseEventHandler(uint16_t buttons, uint16_t x, uint16_t y);

// The state, for tests.
struct MouseState {
  int16_t x, y;               // last position reported or set
  int16_t buttons;            // last button bits
  int16_t CursorVisible;      // 1 while the cursor is drawn
  int16_t drawn_x, drawn_y;   // where the cursor was last drawn
  int32_t CursorKeyColor;     // TransparentKey used to draw CursorImage
  uint8_t CursorRebuild;      // 1: rebuild the arrow before the next show
  uint8_t CursorBackup[4 + 1024];
  uint8_t CursorImage[4 + 1024];
  uint8_t CursorBackground[4 + 1024];
};
const MouseState& GetMouseState();

}  // namespace mouse

/// \file
/// The mouse interface: the pointer as the driver's event handler reports it, and the
/// program's own 16 x 16 arrow cursor drawn on the visible page.
///
/// Every mode set installs the event handler and ranges the pointer to 0..width and
/// 0..height of the mode (svga::SetMouseRange narrows it); from then on MouseX, MouseY and
/// MouseButtons follow the pointer. The host delivers pointer input at keyboard polls
/// (platform::PollKey), so a program reads them once per frame after its poll.
///
/// The cursor is drawn on the visible page, whatever page the program draws on, with the
/// screen under it saved and put back. Draw on the visible page only while the cursor is
/// hidden (MouseHide, then MouseShow); drawing on another page and showing it with
/// core::ShowPage is safe at any time: the page flip moves the cursor to the page shown.
/// The arrow has a black outline and a white inside (palette colours 0 and 15 in 8-bit
/// modes); the cursor's top-left corner is the pointer position.
#pragma once

#include <cstdint>

namespace mouse {

/// Back to the state at program start (and the steps added to the core's mode set and page
/// flip installed): position 0, 0, no buttons, cursor hidden, the arrow to be built.
/// svga::ResetGraphics calls it.
void ResetMouse();

///@{
/// The pointer's last x and y, as the driver reported them or MouseSetPosition set them, in
/// the mode's pixels within the mouse range.
int16_t MouseX();
int16_t MouseY();
///@}
/// The buttons held at the last report: bit 0 left, bit 1 right, bit 2 middle.
int16_t MouseButtons();
/// Moves the pointer to (x, y). MouseX and MouseY give x and y at once; the driver keeps
/// the position clamped to its range, and a visible cursor is drawn again where the driver
/// puts it.
void MouseSetPosition(int16_t x, int16_t y);
/// Reads the pointer's position from the driver and draws the cursor there on the visible
/// page, unless it is drawn already. After a mode set the first call builds the arrow for
/// the mode's pixel size (or a picture set by MouseSetCursorImage is kept until then).
void MouseShow();
/// Takes the cursor off the screen, putting back what it covered; nothing when it is hidden.
void MouseHide();
/// Moves a drawn cursor to the pointer's current position, if the pointer has moved; a
/// hidden cursor stays hidden. Call it once per frame in which no page is flipped.
void MouseUpdate();
/// The pixel value of the cursor picture that is left transparent (a raw pixel, not a
/// colour value; FFh at first, the value of the arrow's outside in every pixel size).
void MouseSetKeyColor(int32_t colour);
/// The caller's 16 x 16 pixels at the current pixel size, given as offset then segment:
/// replaces the cursor picture with the 256 pixels (256, 512 or 1024 bytes) at that
/// address, normally a buffer pinned with platform::PinBuffer, and shows the cursor. An
/// address whose bytes do not all lie in one pinned buffer, the ROM or the window at A000h
/// changes nothing. The next mode set brings the arrow back.
void MouseSetCursorImage(uint16_t offset, uint16_t segment);
/// Called by the mouse driver: BX = buttons, CX = x, DX = y. Stores them for MouseX, MouseY
/// and MouseButtons; draws nothing. Every mode set registers it with the driver.
void MouseEventHandler(uint16_t buttons, uint16_t x, uint16_t y);

/// The state, for tests (read only; valid for the whole run).
struct MouseState {
  ///@{
  /// last position reported or set
  int16_t x, y;
  ///@}
  int16_t buttons;        ///< last button bits
  int16_t CursorVisible;  ///< 1 while the cursor is drawn
  ///@{
  /// where the cursor was last drawn
  int16_t drawn_x, drawn_y;
  ///@}
  int32_t CursorKeyColor;              ///< TransparentKey used to draw CursorImage
  uint8_t CursorRebuild;               ///< 1: rebuild the arrow before the next show
  uint8_t CursorBackup[4 + 1024];      ///< sprite record: the background kept over a page flip
  uint8_t CursorImage[4 + 1024];       ///< sprite record: the arrow itself
  uint8_t CursorBackground[4 + 1024];  ///< sprite record: the screen under the drawn cursor
};
/// The state as it stands.
const MouseState& GetMouseState();

}  // namespace mouse

/// \file
/// The mouse driver (INT 33h functions 03h, 04h, 07h, 08h, 0Ch, 1Ah; see CallInterrupt),
/// and what the host tells it.
#pragma once

#include <cstdint>

namespace platform {

/// Host side: the pointer is at (x, y) of the driver's coordinate range, with these buttons
/// (bit 0 left, bit 1 right, bit 2 middle). The driver clamps to its range and calls the
/// program's event handler when its mask asks for the event.
void MouseMoveTo(int x, int y, uint16_t buttons);
/// Host side: relative motion in driver units (a captured pointer), clamped to the range
/// in the same way.
void MouseMoveBy(int dx, int dy, uint16_t buttons);

/// What the driver holds: the pointer, its ranges, the handler's mask and the speeds.
struct MouseDriverState {
  ///@{
  /// pointer position, within the ranges
  int16_t x = 0, y = 0;
  ///@}
  uint16_t buttons = 0;  ///< bit 0 left, bit 1 right, bit 2 middle
  ///@{
  /// horizontal range (function 07h)
  int16_t min_x = 0, max_x = 639;
  ///@}
  ///@{
  /// vertical range (function 08h)
  int16_t min_y = 0, max_y = 199;
  ///@}
  uint16_t event_mask = 0;  ///< function 0Ch
  ///@{
  /// function 1Ah
  int16_t speed_x = 50, speed_y = 50, double_speed = 64;
  ///@}
  uint32_t warps = 0;  ///< function 04h calls: the program moved the pointer
};
/// The driver's state, for hosts and tests; valid for the whole run.
const MouseDriverState& MouseDriver();

}  // namespace platform

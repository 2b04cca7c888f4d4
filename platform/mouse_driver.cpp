// The mouse driver (INT 33h): position, buttons, ranges, sensitivity and the program's
// event handler, fed by the host.
#include <algorithm>

#include "platform/detail/devices.h"
#include "platform/host.h"
#include "platform/mouse_driver.h"

namespace platform {
namespace {

using detail::S16;
using detail::U16;

// Event mask bits: motion, then press and release of left, right and middle.
constexpr uint16_t kMotion = 0x01;

struct MouseState {
  // Position, buttons, ranges, event mask, sensitivity and warp count.
  MouseDriverState driver;
  // The program's event handler, nullptr when none is registered.
  MouseHandler handler = nullptr;
  // Its far address as the program gave it (function 0Ch).
  FarPtr handler_address;
};

MouseState& State() {
  static MouseState& state = *new MouseState();
  return state;
}

int16_t Clamp(int64_t v, int16_t lo, int16_t hi) {
  return static_cast<int16_t>(std::clamp<int64_t>(v, lo, hi));
}

void ClampPosition(MouseDriverState& d) {
  d.x = Clamp(d.x, d.min_x, d.max_x);
  d.y = Clamp(d.y, d.min_y, d.max_y);
}

// Sets a range as functions 07h and 08h do: a reversed pair is taken the right way round.
void SetRange(int16_t a, int16_t b, int16_t& lo, int16_t& hi) {
  lo = std::min(a, b);
  hi = std::max(a, b);
}

// The event bits for a change of buttons: press bit then release bit for each button.
uint16_t ButtonEvents(uint16_t before, uint16_t after) {
  uint16_t events = 0;
  for (int b = 0; b < 3; ++b) {
    const uint16_t bit = static_cast<uint16_t>(1u << b);
    if ((after & bit) && !(before & bit)) events |= static_cast<uint16_t>(0x02 << (2 * b));
    if (!(after & bit) && (before & bit)) events |= static_cast<uint16_t>(0x04 << (2 * b));
  }
  return events;
}

void Report(MouseState& s, int64_t x, int64_t y, uint16_t buttons) {
  MouseDriverState& d = s.driver;
  const int16_t nx = Clamp(x, d.min_x, d.max_x);
  const int16_t ny = Clamp(y, d.min_y, d.max_y);
  const uint16_t nb = buttons & 0x07;
  uint16_t events = ButtonEvents(d.buttons, nb);
  if (nx != d.x || ny != d.y) events |= kMotion;
  d.x = nx;
  d.y = ny;
  d.buttons = nb;
  if (s.handler != nullptr && (events & d.event_mask) != 0) {
    s.handler(d.buttons, U16(d.x), U16(d.y));
  }
}

}  // namespace

namespace detail {

void ResetMouseDriver() { State() = MouseState{}; }

void MouseInterrupt(Registers& r) {
  MouseState& s = State();
  MouseDriverState& d = s.driver;
  switch (U16(r.ax)) {
    case 0x0000:  // reset: driver present, three buttons
      s = MouseState{};
      r.ax = -1;
      r.bx = 3;
      break;
    case 0x0001:  // the driver's own cursor is never drawn on this machine
    case 0x0002:
      break;
    case 0x0003:
      r.bx = S16(d.buttons);
      r.cx = d.x;
      r.dx = d.y;
      break;
    case 0x0004:
      d.x = Clamp(r.cx, d.min_x, d.max_x);
      d.y = Clamp(r.dx, d.min_y, d.max_y);
      ++d.warps;
      CurrentHost().PointerMoved(d.x, d.y);
      break;
    case 0x0007:
      SetRange(r.cx, r.dx, d.min_x, d.max_x);
      ClampPosition(d);
      break;
    case 0x0008:
      SetRange(r.cx, r.dx, d.min_y, d.max_y);
      ClampPosition(d);
      break;
    case 0x000C:
      d.event_mask = U16(r.cx);
      s.handler_address = FarPtr{U16(r.es), U16(r.dx)};
      s.handler = HandlerAt(U16(r.es), U16(r.dx));
      break;
    case 0x001A:
      d.speed_x = r.bx;
      d.speed_y = r.cx;
      d.double_speed = r.dx;
      break;
    case 0x001B:
      r.bx = d.speed_x;
      r.cx = d.speed_y;
      r.dx = d.double_speed;
      break;
    default:
      break;
  }
}

}  // namespace detail

void MouseMoveTo(int x, int y, uint16_t buttons) { Report(State(), x, y, buttons); }

void MouseMoveBy(int dx, int dy, uint16_t buttons) {
  MouseState& s = State();
  Report(s, int64_t{s.driver.x} + dx, int64_t{s.driver.y} + dy, buttons);
}

const MouseDriverState& MouseDriver() { return State().driver; }

}  // namespace platform

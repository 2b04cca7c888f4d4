// The mouse interface: the pointer state that the driver's event handler keeps, and the
// program's own arrow cursor, drawn with the core's sprite calls on the visible page
// whatever page the program draws on, and carried over to the new page at a page flip.
#include "mouse/mouse.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "core/core.h"
#include "core/detail/steps.h"
#include "platform/interrupts.h"
#include "platform/machine.h"
#include "platform/ports.h"

namespace mouse {
namespace {

// The arrow, one word per row from the top, bit 15 the leftmost pixel. A set screen-mask
// bit lies outside the arrow; a set shape-mask bit is its white inside.
constexpr uint16_t kCursorScreenMask[16] = {
    0x3FFF, 0x1FFF, 0x0FFF, 0x07FF, 0x03FF, 0x01FF, 0x00FF, 0x007F,
    0x003F, 0x003F, 0x01FF, 0x10FF, 0x30FF, 0xF87F, 0xF87F, 0xFC7F};
constexpr uint16_t kCursorShapeMask[16] = {
    0x0000, 0x4000, 0x6000, 0x7000, 0x7800, 0x7C00, 0x7E00, 0x7F00,
    0x7F80, 0x7800, 0x6C00, 0x4600, 0x0600, 0x0300, 0x0300, 0x0000};

constexpr int kCursorSize = 16;
constexpr int kCursorPixels = kCursorSize * kCursorSize;
// Sprite records start with width - 1 and height - 1.
constexpr int kRecordHeader = 4;

// The event mask the handler is installed with: movement, and press and release of all
// three buttons.
constexpr int16_t kAllEvents = 0x007F;

// Bit 3 of input status register 1 is set during the vertical retrace.
constexpr uint8_t kRetraceBit = 0x08;

struct MouseModule {
  MouseState s;                  // the pointer and the cursor, as tests see them
  int16_t flip_drawn;            // whether the cursor was drawn when the page flip began
  int32_t flip_key;              // the TransparentKey at that moment
  int16_t flip_old_visible_line; // first scan line of the page that stops being shown
  int16_t flip_drawn_x;          // x of where the cursor stood on that page
  int16_t flip_drawn_y;          // and its y
  platform::Registers regs_in;   // input record of the driver calls
  platform::Registers regs_out;  // output record of the driver calls
};

MouseModule m{};

void SetHeader(uint8_t* record) {
  record[0] = kCursorSize - 1;
  record[1] = 0;
  record[2] = kCursorSize - 1;
  record[3] = 0;
}

platform::Registers& CallDriver(int16_t ax, int16_t cx, int16_t dx) {
  platform::Registers& in = m.regs_in;
  in = platform::Registers{};
  in.ax = ax;
  in.cx = cx;
  in.dx = dx;
  in.ds = -1;
  in.es = -1;
  platform::CallInterrupt(0x33, in, m.regs_out);
  return m.regs_out;
}

int16_t BytesPerPixel() { return core::GetVideoState().BytesPerPixel; }

// The cursor is always drawn on the visible page; the program's own active page and
// transparent key are back as they were afterwards.
class OnVisiblePage {
 public:
  OnVisiblePage() : saved_(core::GetVideoState().ActiveFirstLine) {
    core::SetActiveFirstLine(core::GetVideoState().VisibleFirstLine);
  }
  ~OnVisiblePage() { core::SetActiveFirstLine(saved_); }
  OnVisiblePage(const OnVisiblePage&) = delete;
  OnVisiblePage& operator=(const OnVisiblePage&) = delete;

 private:
  int16_t saved_;
};

void PutWithKey(int16_t x, int16_t y, const uint8_t* record, int32_t key) {
  const int32_t saved = core::GetVideoState().TransparentKey;
  core::SetTransparentKey(key);
  core::PutSprite(x, y, record);
  core::SetTransparentKey(saved);
}

// The far corner of the cursor square from its near corner. Near the end of the 16-bit
// range it stops at 32767 instead of wrapping round to -32768, which would ask GetSprite
// for a rectangle almost 65,536 pixels wide; the record then describes the smaller part
// (columns or rows from 32752 on, off the page of any ordinary mode).
int16_t FarCorner(int16_t near) {
  return static_cast<int16_t>(std::min<int32_t>(int32_t{near} + kCursorSize - 1, INT16_MAX));
}

void CaptureBackground() {
  const int16_t x = m.s.drawn_x, y = m.s.drawn_y;
  core::GetSprite(x, y, FarCorner(x), FarCorner(y), m.s.CursorBackground);
}

void ReadPosition() {
  const platform::Registers& out = CallDriver(0x0003, 0, 0);
  m.s.x = out.cx;
  m.s.y = out.dx;
}

// Reads the position and draws the cursor there, unless it is drawn already.
void ShowAtDriverPosition() {
  ReadPosition();
  if (m.s.CursorVisible == 1) return;
  m.s.CursorVisible = 1;
  m.s.drawn_x = m.s.x;
  m.s.drawn_y = m.s.y;
  OnVisiblePage page;
  CaptureBackground();
  PutWithKey(m.s.drawn_x, m.s.drawn_y, m.s.CursorImage, m.s.CursorKeyColor);
}

// The arrow at the current pixel size. The size follows the core's bytes per pixel, the
// size that GetSprite and PutSprite use, so the record always matches the screen.
void BuildArrow() {
  if (m.s.CursorVisible == 1) MouseHide();
  const int bytes = BytesPerPixel();
  uint32_t outside, inside;
  switch (bytes) {
    case 1: outside = 0xFF, inside = 0x0F; break;
    case 2: outside = 0x00FF, inside = 0xFFFF; break;
    default: outside = 0x000000FF, inside = 0x00FFFFFF; break;
  }
  uint8_t* pixel = m.s.CursorImage + kRecordHeader;
  for (int row = 0; row < kCursorSize; ++row) {
    for (int bit = kCursorSize - 1; bit >= 0; --bit) {
      uint32_t value = 0;
      if ((kCursorScreenMask[row] >> bit) & 1) {
        value = outside;
      } else if ((kCursorShapeMask[row] >> bit) & 1) {
        value = inside;
      }
      for (int b = 0; b < bytes; ++b) *pixel++ = static_cast<uint8_t>(value >> (8 * b));
    }
  }
  m.s.CursorRebuild = 0;
  ShowAtDriverPosition();
}

// The steps added to the core's mode set.
// CursorVisible is left as it was: a cursor drawn before the mode set still counts as drawn.
void BeforeModeSet() { m.s.CursorRebuild = 1; }

void AfterModeSet() {
  const platform::FarPtr handler = platform::CodeAddress(&MouseEventHandler);
  platform::Registers& in = m.regs_in;
  in = platform::Registers{};
  in.ax = 0x000C;
  in.cx = kAllEvents;
  in.dx = static_cast<int16_t>(handler.offset);
  in.es = static_cast<int16_t>(handler.segment);
  in.ds = -1;
  platform::CallInterrupt(0x33, in, m.regs_out);
  // The maximum is the resolution itself, one beyond the last pixel.
  const core::VideoState& video = core::GetVideoState();
  CallDriver(0x0007, 0, video.ModeWidth);
  CallDriver(0x0008, 0, video.ModeHeight);
}

// The steps added to the core's page flip: a drawn cursor moves over to the page that
// becomes visible, and leaves the old page only once the display has switched, so it never
// disappears from the screen.
void AfterVisiblePage() {
  m.flip_drawn = m.s.CursorVisible;
  if (m.flip_drawn != 1) return;
  const core::VideoState& video = core::GetVideoState();
  m.flip_key = video.TransparentKey;
  m.flip_old_visible_line = video.VisibleFirstLine;
  m.flip_drawn_x = m.s.drawn_x;
  m.flip_drawn_y = m.s.drawn_y;
}

void AfterVisibleLine() {
  if (m.flip_drawn != 1) return;
  // The header as well: a cursor at the end of the coordinate range has a background
  // record of fewer than 16 columns or rows, and the backup must describe the same area.
  std::memcpy(m.s.CursorBackup, m.s.CursorBackground,
              kRecordHeader + static_cast<size_t>(kCursorPixels) * BytesPerPixel());
  m.s.CursorVisible = 0;
  MouseShow();
}

void WaitForRetraceStart() {
  while (platform::InPort(platform::kInputStatus1) & kRetraceBit) {
  }
  while (!(platform::InPort(platform::kInputStatus1) & kRetraceBit)) {
  }
}

void AfterDisplayStart() {
  if (m.flip_drawn != 1) return;
  WaitForRetraceStart();
  const int16_t active_line = core::GetVideoState().ActiveFirstLine;
  core::SetActiveFirstLine(m.flip_old_visible_line);
  core::SetTransparentKey(-1);
  core::PutSprite(m.flip_drawn_x, m.flip_drawn_y, m.s.CursorBackup);
  core::SetActiveFirstLine(active_line);
  core::SetTransparentKey(m.flip_key);
}

constexpr core::MouseSteps kSteps = {
    &BeforeModeSet, &AfterModeSet, &AfterVisiblePage, &AfterVisibleLine, &AfterDisplayStart,
};

}  // namespace

void ResetMouse() {
  m = MouseModule{};
  m.s.CursorKeyColor = 0x000000FF;
  m.s.CursorRebuild = 1;
  SetHeader(m.s.CursorBackup);
  SetHeader(m.s.CursorImage);
  SetHeader(m.s.CursorBackground);
  core::SetMouseSteps(&kSteps);
}

int16_t MouseX() { return m.s.x; }
int16_t MouseY() { return m.s.y; }
int16_t MouseButtons() { return m.s.buttons; }

void MouseSetPosition(int16_t x, int16_t y) {
  const bool was_visible = m.s.CursorVisible == 1;
  if (was_visible) MouseHide();
  // Stored at once, so MouseX answers x before the driver reports any event.
  m.s.x = x;
  m.s.y = y;
  CallDriver(0x0004, x, y);
  if (was_visible) MouseShow();
}

void MouseShow() {
  if (m.s.CursorRebuild) {
    BuildArrow();
    return;
  }
  ShowAtDriverPosition();
}

void MouseHide() {
  if (m.s.CursorVisible == 0) return;
  m.s.CursorVisible = 0;
  OnVisiblePage page;
  PutWithKey(m.s.drawn_x, m.s.drawn_y, m.s.CursorBackground, -1);
}

void MouseUpdate() {
  // The position comes from the event handler; the driver is not asked.
  if (m.s.CursorVisible == 0 || (m.s.x == m.s.drawn_x && m.s.y == m.s.drawn_y)) return;
  OnVisiblePage page;
  PutWithKey(m.s.drawn_x, m.s.drawn_y, m.s.CursorBackground, -1);
  m.s.drawn_x = m.s.x;
  m.s.drawn_y = m.s.y;
  CaptureBackground();
  PutWithKey(m.s.drawn_x, m.s.drawn_y, m.s.CursorImage, m.s.CursorKeyColor);
}

void MouseSetKeyColor(int32_t colour) { m.s.CursorKeyColor = colour; }

void MouseSetCursorImage(uint16_t offset, uint16_t segment) {
  const uint32_t length = static_cast<uint32_t>(kCursorPixels) * BytesPerPixel();
  const uint8_t* source = platform::ResolveFar(segment, offset, length);
  // An address that reaches no memory of the program gives no picture to take.
  if (source == nullptr) return;
  MouseHide();
  std::memcpy(m.s.CursorImage + kRecordHeader, source, length);
  // The caller's picture stays until the next mode set asks for the arrow again. The
  // cursor is shown afterwards even when it was hidden before.
  m.s.CursorRebuild = 0;
  MouseShow();
}

void MouseEventHandler(uint16_t buttons, uint16_t x, uint16_t y) {
  // The driver calls this on the program's own thread in this machine, between two
  // instructions of the program as it were, so each word is stored whole.
  m.s.x = static_cast<int16_t>(x);
  m.s.y = static_cast<int16_t>(y);
  m.s.buttons = static_cast<int16_t>(buttons);
}

const MouseState& GetMouseState() { return m.s; }

}  // namespace mouse

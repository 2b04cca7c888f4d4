// paint: draw with the mouse on a 640 x 480 page with 256 colours.
//
// The left button draws in the chosen colour, the right button erases, the middle button
// or g fills the area under the pointer with the colour. Keys 0 to 9 and a
// to f choose one of the sixteen colours in the bar at the top; n starts a new picture;
// F2 saves the page as paint00.bmp, paint01.bmp, ... in the current folder (the first
// name not yet taken); q or esc quits.
//
// The picture is kept on two pages of video memory. Every change is drawn on the hidden
// page, which is then shown, and drawn again on the page that was shown before, so the two
// stay alike. The arrow cursor stands on the shown page; the page flip carries it over.
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <string>

#include "core/core.h"
#include "host/program.h"
#include "mouse/mouse.h"
#include "platform/files.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/timer.h"
#include "svga/svga.h"

namespace {

constexpr int16_t kWidth = 640, kHeight = 480;
constexpr int16_t kBarHeight = 24;     // the colour bar; the canvas lies below it
constexpr int32_t kPaper = 15;         // white: the canvas, and what erasing leaves
constexpr int16_t kPenRadius = 1;      // the pen draws 3 pixels wide
constexpr int16_t kEraserRadius = 6;   // the eraser takes 13
constexpr uint64_t kFrameMicros = 16667;

struct PaintState {
  int32_t colour = 0;        // the colour the left button draws in (black)
  int16_t back = 1;          // the hidden page, drawn on
  int16_t last_x = 0, last_y = 0;
  bool was_down = false;     // a button was held in the frame before
  bool middle_was_down = false;  // the middle button was held in the frame before
  std::string message;       // shown in the bar: the name of the last picture saved
};
PaintState paint;

// One change of the picture: a stroke from (x1, y1) to (x2, y2), a fill of the area of
// (x1, y1), or a cleared canvas.
struct Change {
  bool clear = false;
  bool fill = false;
  int16_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  int32_t colour = 0;
  int16_t radius = 0;
};

// Draws the change on the active page, clipped to the canvas.
void Apply(const Change& change) {
  core::SetClipRect(0, kBarHeight, kWidth, kHeight);
  if (change.clear) {
    core::FillBox(0, kBarHeight, kWidth - 1, kHeight - 1, kPaper);
  } else if (change.fill) {
    core::FloodFill(change.x1, change.y1, change.colour);
  } else {
    // A broad stroke: the line drawn again at every offset of a square brush.
    for (int16_t dy = -change.radius; dy <= change.radius; ++dy)
      for (int16_t dx = -change.radius; dx <= change.radius; ++dx)
        core::DrawLine(static_cast<int16_t>(change.x1 + dx), static_cast<int16_t>(change.y1 + dy),
                       static_cast<int16_t>(change.x2 + dx), static_cast<int16_t>(change.y2 + dy),
                       change.colour, -1);
  }
  core::SetClipRect(0, 0, kWidth, kHeight);
}

// The colour bar on the active page: the sixteen colours, the chosen one framed, and the
// keys.
void DrawBar() {
  core::FillBox(0, 0, kWidth - 1, kBarHeight - 1, 7);
  for (int16_t i = 0; i < 16; ++i) {
    const int16_t x = static_cast<int16_t>(4 + 20 * i);
    // Every swatch in a black frame; the chosen one also in a white one.
    if (i == paint.colour) core::FillBox(x - 3, 1, x + 18, 22, 15);
    core::DrawBox(x - 1, 3, static_cast<int16_t>(x + 16), 20, 0);
    core::FillBox(x, 4, static_cast<int16_t>(x + 15), 19, i);
  }
  const std::string text =
      paint.message.empty() ? "0-9 a-f colour  n new  F2 save  q quit" : paint.message;
  svga::PrintAt(328, 4, text, 0, -1);
}

// Shows the changes: drawn on the hidden page with a fresh bar, that page shown, and the
// changes drawn on the page that was shown before, which is now the hidden one.
void Show(const Change* changes, int count) {
  if (core::GetLastPage() == 0) {
    // A mode with one page only: the changes go on the shown page, under a hidden cursor.
    mouse::MouseHide();
    for (int i = 0; i < count; ++i) Apply(changes[i]);
    DrawBar();
    mouse::MouseShow();
    return;
  }
  for (int i = 0; i < count; ++i) Apply(changes[i]);
  DrawBar();
  core::ShowPage(paint.back);
  paint.back = static_cast<int16_t>(1 - paint.back);
  core::SetActivePage(paint.back);
  for (int i = 0; i < count; ++i) Apply(changes[i]);
}

// F2: the hidden page, which holds the same picture as the shown one but no cursor, saved
// under the first free name. SaveScreenBmp writes the active page.
void Save() {
  for (int n = 0; n < 100; ++n) {
    char name[16];
    std::snprintf(name, sizeof name, "paint%02d.bmp", n);
    if (platform::FileExists(name)) continue;
    // With one page only, the cursor stands on the page that is saved.
    const bool one_page = core::GetLastPage() == 0;
    if (one_page) mouse::MouseHide();
    DrawBar();
    std::string file = name;
    svga::SaveScreenBmp(file);
    if (one_page) mouse::MouseShow();
    paint.message = "saved " + file;
    return;
  }
  paint.message = "paint00.bmp to paint99.bmp all exist";
}

void Paint() {
  int16_t depth = 8;
  svga::SetVesaMode(kWidth, kHeight, depth);
  // Both pages start as an empty canvas under the bar; page 0 is shown.
  for (int16_t page = 1; page >= 0; --page) {
    core::SetActivePage(page);
    core::ClearScreen(kPaper);
    DrawBar();
  }
  paint.back = 1;
  core::SetActivePage(paint.back);
  mouse::MouseSetPosition(kWidth / 2, kHeight / 2);
  mouse::MouseShow();

  uint64_t next_frame = platform::NowMicros();
  for (;;) {
    Change changes[3];
    int count = 0;
    bool bar_changed = false;

    const std::string key = platform::PollKey();
    const char c = key.size() == 1 ? static_cast<char>(std::tolower(key[0])) : '\0';
    if (std::isxdigit(static_cast<unsigned char>(c))) {
      paint.colour = std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : c - 'a' + 10;
      paint.message.clear();
      bar_changed = true;
    } else if (c == 'n') {
      changes[count++].clear = true;
    } else if (c == 'g') {
      Change& fill = changes[count++];
      fill.fill = true;
      fill.x1 = mouse::MouseX();
      fill.y1 = mouse::MouseY();
      fill.colour = paint.colour;
    } else if (c == 'q' || key == platform::key::kEscape) {
      mouse::MouseHide();
      svga::RestoreTextMode();
      platform::EndProgram();
    } else if (key == platform::key::kF2) {
      Save();
      bar_changed = true;
    }

    // The stroke since the last frame, while a button is held.
    const int16_t x = mouse::MouseX(), y = mouse::MouseY();
    const int16_t buttons = mouse::MouseButtons();
    const bool down = (buttons & 3) != 0;
    if (down) {
      Change& stroke = changes[count++];
      stroke.x1 = paint.was_down ? paint.last_x : x;
      stroke.y1 = paint.was_down ? paint.last_y : y;
      stroke.x2 = x;
      stroke.y2 = y;
      const bool erase = (buttons & 1) == 0;  // the right button alone
      stroke.colour = erase ? kPaper : paint.colour;
      stroke.radius = erase ? kEraserRadius : kPenRadius;
    }
    // A press of the middle button fills, once.
    const bool middle = (buttons & 4) != 0;
    if (middle && !paint.middle_was_down) {
      Change& fill = changes[count++];
      fill.fill = true;
      fill.x1 = x;
      fill.y1 = y;
      fill.colour = paint.colour;
    }
    paint.middle_was_down = middle;
    paint.was_down = down;
    paint.last_x = x;
    paint.last_y = y;

    if (count > 0 || bar_changed) {
      Show(changes, count);
    } else {
      mouse::MouseUpdate();  // only the pointer moved: the cursor follows it
    }

    next_frame += kFrameMicros;
    platform::SleepUntilMicros(next_frame);
  }
}

}  // namespace

int main(int argc, char** argv) {
  host::Program program;
  program.info.name = "paint";
  program.info.summary = "Draw with the mouse; F2 saves the picture.";
  program.info.more_help =
      "mouse and keys:\n  left button                      draw\n"
      "  right button                     erase\n"
      "  middle button, g                 fill the area under the pointer\n"
      "  0-9, a-f                         choose a colour\n"
      "  n                                new picture\n"
      "  F2                               save as paintNN.bmp\n"
      "  q, esc                           quit\n";
  program.main = Paint;
  return host::RunMain(argc, argv, program);
}

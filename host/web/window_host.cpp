// The window host of the page: a <canvas> instead of an SDL window, fed by the page's
// pointer, touch and keyboard handlers (web/kardo-page.js). The program's waits become the
// browser's timers (Asyncify unwinds the program there and resumes it); the picture goes on
// the canvas in the browser's animation frames. Built only by Emscripten, in place of the
// SDL host.
#include <emscripten.h>

#include <cstdint>
#include <string>
#include <vector>

#include "host/detail/display_image.h"
#include "host/detail/window_core.h"
#include "host/steering.h"
#include "host/web/keys.h"
#include "host/web/page_clock.h"
#include "host/window_host.h"
#include "platform/keyboard.h"
#include "platform/mouse_driver.h"

// The page's side. The canvas is Module.canvas; its backing store has the picture's own
// size and the page scales it (sharp, 4:3) with CSS.
EM_JS(void, kardo_page_draw, (const uint32_t* rgba, int width, int height), {
  const canvas = Module["canvas"];
  if (!canvas) return;
  if (canvas.width != width || canvas.height != height) {
    canvas.width = width;
    canvas.height = height;
    if (Module["onPictureSize"]) Module["onPictureSize"](width, height);
  }
  const pixels = new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4);
  canvas.getContext("2d").putImageData(new ImageData(pixels, width, height), 0, 0);
});

// Asks for the picture to be put on the canvas at the next animation frame (once, however
// often it is asked before then).
EM_JS(void, kardo_page_request_present, (), {
  if (Module["kardoFrame"]) return;
  Module["kardoFrame"] = requestAnimationFrame(() => {
    Module["kardoFrame"] = 0;
    Module["_kardo_web_present"]();
  });
});

// Gives the browser its turn for `ms` milliseconds, or until the page delivers input or
// ends the program (kardoWake).
EM_ASYNC_JS(void, kardo_page_wait, (int ms), {
  await new Promise((resolve) => {
    const done = () => { clearTimeout(timer); Module["kardoWake"] = null; resolve(); };
    const timer = setTimeout(done, ms);
    Module["kardoWake"] = done;
  });
});

// Gives the browser its turn until its next animation frame. The program runs on in that
// frame: what it draws before it sleeps again is shown in it. Input waits for that frame
// (it could not be seen sooner), so that it never takes the frames due by it; only the end
// of the program (kardoWake(true)) cuts the wait short. A page in the background has no
// animation frames, and the program waits there.
EM_ASYNC_JS(void, kardo_page_wait_frame, (), {
  await new Promise((resolve) => {
    let frame = 0;
    const done = () => { cancelAnimationFrame(frame); Module["kardoWake"] = null; resolve(); };
    frame = requestAnimationFrame(done);
    Module["kardoWake"] = (ending) => { if (ending) done(); };
  });
});

// The page's turn without waiting for anything: lets its handlers run.
EM_ASYNC_JS(void, kardo_page_yield, (), {
  await new Promise((resolve) => setTimeout(resolve, 0));
});

namespace host {
namespace {

// How long a wait for a key sleeps between looks at the page.
constexpr int kInputWaitMillis = 250;

uint64_t RealMicros() { return static_cast<uint64_t>(emscripten_get_now() * 1000.0); }

class WebWindowHost;

struct WebHostState {
  WebWindowHost* host = nullptr;  // the host of the running program, or none
};
WebHostState web;

class WebWindowHost : public WindowCore, private PageSide {
 public:
  // The window's size, full screen and capture are the page's, chosen by its visitor; the
  // steering is the program's, at the speeds the page passes on the command line.
  WebWindowHost(SessionOptions session, const WindowOptions& window)
      : WindowCore(std::move(session)),
        start_(RealMicros()),
        steering_(window.steering),
        steer_(window.steer) {
    SetPixelLayout(kRgbaBytesLayout);
    web.host = this;
  }
  ~WebWindowHost() override {
    if (web.host == this) web.host = nullptr;
  }

  // The clock of the program: real time, except that it reads the deadline just reached
  // while the program runs frames that fell due while it slept (host/web/page_clock.h).
  uint64_t NowMicros() override { return pace_.Now(Real()); }

  void SleepUntilMicros(uint64_t deadline) override { pace_.SleepUntil(deadline, *this); }

  void BeforePoll(uint32_t tick) override {
    pace_.BeforePoll(*this);
    CheckClosed(tick);
    Steer();
    SessionHost::BeforePoll(tick);
  }

  // From the page: an arrow key went down or up. False when the program does not steer.
  bool SteerKey(int direction, bool down) {
    if (!steering_) return false;
    steer_.Key(direction, down, Real());
    return true;
  }
  // From the page: what a pad holds, or that it is gone.
  void Pad(int pad, const PadState& state) {
    if (steering_) steer_.Pad(pad, state, Real());
  }
  void PadGone(int pad) { steer_.PadGone(pad); }

  void ProgramEnding() override {
    // The canvas shows the display as the program leaves it, at once.
    Redraw();
    Present();
    SessionHost::ProgramEnding();
  }

  // From the page: keys, the pointer at (px, py) of the canvas as shown `width` x
  // `height`, and captured (locked) motion over it.
  using SessionHost::QueueKey;
  void QueuePointer(double px, double py, double width, double height, uint16_t buttons) {
    SessionHost::QueuePointer(px, width, py, height, buttons);
  }
  using SessionHost::QueueMotion;

  using WindowCore::RequestClose;

  // Puts the picture on the canvas when it changed (from the page's animation frame).
  using WindowCore::Present;

 protected:
  bool WaitLive(uint32_t tick) override {
    const bool key = WindowCore::WaitLive(tick);
    // Time went on while the program waited.
    pace_.KeyWaitEnded(Real());
    return key;
  }

  // Input waits while the program runs the frames that fell due before it came.
  void PumpLive(uint32_t tick) override {
    if (!pace_.CatchingUp(Real())) SessionHost::PumpLive(tick);
  }

  void WaitForEvents() override {
    kardo_page_wait(kInputWaitMillis);
    pace_.Turned(Real());
    Steer();
  }

  // The picture may have changed: if it has, it is shown at the next animation frame.
  void Refresh() override {
    if (PresentDue()) kardo_page_request_present();
  }

  void Show(const WindowPicture& picture) override {
    kardo_page_draw(picture.pixels, picture.width, picture.height);
    pace_.PictureChanged(Real());
  }

 private:
  // The page's side of a sleep.
  uint64_t Real() override { return RealMicros() - start_; }
  // Held steering counts as input: its motion comes at the frames' pace, not at a still
  // picture's rare wake-ups.
  bool InputPending() override { return LivePending() || (steering_ && steer_.Active()); }
  void Wait(int millis) override {
    Refresh();
    kardo_page_wait(millis);
  }
  void WaitFrame() override {
    // In the animation frame: the picture goes on the canvas now, to be shown in it.
    Present();
    kardo_page_wait_frame();
  }
  void Woken() override { CheckClosed(platform::PollCount()); }
  void Yield() override {
    Refresh();
    kardo_page_yield();
  }

  // Moves the pointer as steering asks, and queues the pad's keys.
  void Steer() {
    if (!steering_) return;
    const platform::MouseDriverState& driver = platform::MouseDriver();
    SteerStep step = steer_.Advance(Real(), driver.max_x - driver.min_x + 1);
    for (const PadKey& key : step.keys) QueueKey(key.key, false, false, false, key.release);
    QueueSteering(step.dx);
  }

  uint64_t start_;   // real microseconds when the host was made
  PageClock pace_;   // the program's clock and its wake-ups
  bool steering_;    // arrow keys and pads steer the pointer
  Steering steer_;   // what steers it
};

}  // namespace

std::unique_ptr<SessionHost> CreateWindowHost(SessionOptions session, const WindowOptions& window,
                                              std::string& error) {
  auto host = std::make_unique<WebWindowHost>(std::move(session), window);
  if (!host->Open(error)) return nullptr;
  return host;
}

}  // namespace host

// What the page calls. Input reaches the running program's host; without one (a headless
// run, a program that has ended) it is dropped.
namespace {
// Why the last screenshot could not be written; empty after one that was.
std::string web_failure;
}  // namespace

extern "C" {

// A key press as the page's key event names it (KeyboardEvent.key) with its modifiers
// (1 Ctrl, 2 Meta, 4 Alt, 8 Shift), or its release with 16 added. True when it is a key of
// the program's, which the page then keeps from the browser.
EMSCRIPTEN_KEEPALIVE int kardo_web_key(const char* name, int modifiers) {
  const std::string event = name != nullptr ? name : "";
  // A program that steers takes the left and right arrows as held keys, never as keys.
  const int direction = host::SteeringDirection(event);
  if (direction != 0 && host::web.host != nullptr &&
      host::web.host->SteerKey(direction, (modifiers & 16) == 0))
    return 1;
  const std::string key = host::KeyOfEvent(event, modifiers & 7);
  if (key.empty()) return 0;
  if (host::web.host != nullptr) {
    host::web.host->QueueKey(key, (modifiers & 8) != 0, (modifiers & host::kCtrl) != 0,
                             (modifiers & host::kAlt) != 0, (modifiers & 16) != 0);
  }
  return 1;
}

// What pad `pad` of the Gamepad API holds (standard mapping): its left stick across, and
// its buttons by their index in navigator.getGamepads()[pad].buttons, as bits.
EMSCRIPTEN_KEEPALIVE void kardo_web_pad(int pad, double stick_x, int buttons) {
  if (host::web.host != nullptr) host::web.host->Pad(pad, host::PadOfGamepad(stick_x, buttons));
}

// The pad was unplugged.
EMSCRIPTEN_KEEPALIVE void kardo_web_pad_gone(int pad) {
  if (host::web.host != nullptr) host::web.host->PadGone(pad);
}

EMSCRIPTEN_KEEPALIVE void kardo_web_pointer(double x, double y, double width, double height,
                                            int buttons) {
  if (host::web.host != nullptr)
    host::web.host->QueuePointer(x, y, width, height, static_cast<uint16_t>(buttons & 7));
}

EMSCRIPTEN_KEEPALIVE void kardo_web_motion(double dx, double dy, double width, double height,
                                           int buttons) {
  if (host::web.host != nullptr)
    host::web.host->QueueMotion(dx, dy, width, height, static_cast<uint16_t>(buttons & 7));
}

// The page is going away or starting another program: end this one as a closed window.
EMSCRIPTEN_KEEPALIVE void kardo_web_close() {
  if (host::web.host != nullptr) host::web.host->RequestClose();
}

// Draws what the display shows now, whatever host runs (or ran) the program.
EMSCRIPTEN_KEEPALIVE void kardo_web_show() {
  static std::vector<uint32_t> rgba;
  const host::DisplayImage image = host::CaptureDisplay();
  if (image.width == 0 || image.height == 0) return;
  rgba.resize(static_cast<size_t>(image.width) * image.height);
  host::ConvertRows(image, host::kRgbaBytesLayout, 0, image.height, rgba.data());
  kardo_page_draw(rgba.data(), image.width, image.height);
}

// The animation frame that shows the picture.
EMSCRIPTEN_KEEPALIVE void kardo_web_present() {
  if (host::web.host != nullptr) host::web.host->Present();
}

// Keyboard polls made so far: the tick.
EMSCRIPTEN_KEEPALIVE uint32_t kardo_web_ticks() { return platform::PollCount(); }

// Saves the screenshot as the next kardoNNNN.bmp in /screenshots and gives its name, empty
// when none could be written; kardo_web_screenshot_failure then says why.
EMSCRIPTEN_KEEPALIVE const char* kardo_web_screenshot() {
  static std::string name;
  web_failure.clear();
  name = host::SaveScreenshot("/screenshots", &web_failure);
  return name.c_str();
}

// Why the last screenshot could not be written, in words; empty after one that was.
EMSCRIPTEN_KEEPALIVE const char* kardo_web_screenshot_failure() { return web_failure.c_str(); }

}  // extern "C"

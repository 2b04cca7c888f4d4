// The SDL2 window host: the window, its size on the desktop and its present. Its events
// become input in input.cpp.
#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "host/detail/display_image.h"
#include "host/sdl/input.h"
#include "host/sdl/library.h"
#include "host/sdl/loader.h"
#include "host/sdl/window_size.h"
#include "host/settings.h"
#include "host/web/page_clock.h"
#include "host/window_host.h"
#include "platform/keyboard.h"
#include "platform/video_memory.h"

namespace host {
namespace {

// Events are looked for at most this often while the program runs, so that a program that
// polls the keyboard a million times a second does not spend its time in the event queue.
constexpr uint64_t kPumpIntervalMicros = 2000;
// When the program never waits (nothing paces it), the window is still brought up to date
// this often, so that it never freezes.
constexpr uint64_t kStalePresentMicros = 100000;
// While a game controller is plugged in, a still window looks at it this often.
constexpr int kControllerLookMillis = 16;

// Standard error goes nowhere while the object lives.
class QuietStandardError {
 public:
  QuietStandardError() {
    std::fflush(stderr);
    saved_ = ::dup(STDERR_FILENO);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved_ >= 0 && null >= 0) ::dup2(null, STDERR_FILENO);
    if (null >= 0) ::close(null);
  }
  ~QuietStandardError() {
    std::fflush(stderr);
    if (saved_ < 0) return;
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
  }
  QuietStandardError(const QuietStandardError&) = delete;
  QuietStandardError& operator=(const QuietStandardError&) = delete;

 private:
  int saved_ = -1;  // the real standard error
};

bool Named(const char* variable) {
  const char* value = std::getenv(variable);
  return value != nullptr && *value != 0;
}

// The one line for a window that cannot be opened: which display was asked for, and why
// none came.
std::string NoDisplay(bool console_only, const std::string& reason) {
  std::string what;
  if (console_only) {
    what = "neither DISPLAY nor WAYLAND_DISPLAY is set";
  } else if (Named("SDL_VIDEODRIVER")) {
    what = std::string("the video driver SDL_VIDEODRIVER=") + std::getenv("SDL_VIDEODRIVER") +
           " could not be started: " + reason;
  } else {
    std::string servers;
    for (const char* variable : {"WAYLAND_DISPLAY", "DISPLAY"}) {
      if (!Named(variable)) continue;
      if (!servers.empty()) servers += " or ";
      servers += std::string(variable) + "=" + std::getenv(variable);
    }
    what = "the display server could not be reached at " + servers;
    if (!reason.empty()) what += " (" + reason + ")";
  }
  return "no display: " + what + "; use --headless to run without a window";
}

// Shrinks a window size that does not fit the usable area of the first display (the
// desktop less its panels) to the largest that does, keeping the aspect.
// `frame_w` and `frame_h` are what the window manager's frame adds, where known.
void FitToDesktop(int& width, int& height, int frame_w = 0, int frame_h = 0) {
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return;
  usable.w -= frame_w;
  usable.h -= frame_h;
  if (usable.w <= 0 || usable.h <= 0) return;
  if (width <= usable.w && height <= usable.h) return;
  const int64_t w = width, h = height;
  // The largest width whose height at the same aspect fits as well.
  int64_t fit_w = std::min<int64_t>(usable.w, usable.h * w / h);
  width = static_cast<int>(std::max<int64_t>(fit_w, 1));
  height = static_cast<int>(std::max<int64_t>(fit_w * h / w, 1));
}

class SdlWindowHost : public SdlWindowInput, private PageSide {
 public:
  SdlWindowHost(SessionOptions session, const WindowOptions& window)
      : SdlWindowInput(std::move(session), window), options_(window), start_(Clock::now()) {}

  ~SdlWindowHost() override {
    KeepWindowState();
    CloseControllers();
    if (texture_ != nullptr) SDL_DestroyTexture(texture_);
    if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    SDL_Quit();
  }

  bool OpenWindow(std::string& error) {
    // With no X11 or Wayland display named, only the Linux console's own display can
    // serve; asking SDL for it alone keeps other drivers from trying.
    const char* requested = std::getenv("SDL_VIDEODRIVER");
    const bool chosen = requested != nullptr && *requested != 0;
    const bool console_only = !chosen && sdl::DisplayServerNamed() && !Named("DISPLAY") &&
                              !Named("WAYLAND_DISPLAY");
    if (console_only) SDL_SetHint(SDL_HINT_VIDEODRIVER, "KMSDRM");
    // The end signals are the program entry's (host/detail/signals.h): they end the run as a
    // closed window does, with their own exit code.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    bool started;
    {
      // The video drivers' libraries print their own complaints when they cannot connect;
      // the one line below says what matters.
      const QuietStandardError quiet;
      started = SDL_Init(SDL_INIT_VIDEO) == 0;
    }
    if (!started) {
      error = NoDisplay(console_only, SDL_GetError());
      return false;
    }
    // SDL falls back to drawing into memory when nothing else works; nobody would see
    // that window, so it counts as no display unless it was asked for.
    const std::string driver = SDL_GetCurrentVideoDriver();
    if (!chosen && (driver == "offscreen" || driver == "dummy")) {
      error = NoDisplay(console_only, "");
      return false;
    }
    StartControllers();
    const int scale = options_.scale < 1 ? 1 : options_.scale;
    int width = 320 * scale, height = (options_.aspect ? 240 : 200) * scale;
    // The size the player left the window at, last time.
    if (options_.width > 0 && options_.height > 0) {
      width = options_.width;
      height = options_.height;
    }
    FitToDesktop(width, height);
    windowed_w_ = width;
    windowed_h_ = height;
    Uint32 flags = SDL_WINDOW_RESIZABLE;
    if (options_.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    {
      const QuietStandardError quiet;
      window_ = SDL_CreateWindow(options_.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                 SDL_WINDOWPOS_CENTERED, width, height, flags);
    }
    if (window_ == nullptr) {
      error = NoDisplay(console_only, SDL_GetError());
      return false;
    }
    // The frame of the window counts against the desktop too, once it is known.
    int top = 0, left = 0, bottom = 0, right = 0;
    if (!options_.fullscreen &&
        SDL_GetWindowBordersSize(window_, &top, &left, &bottom, &right) == 0 &&
        top + left + bottom + right > 0) {
      int fitted_w = width, fitted_h = height;
      FitToDesktop(fitted_w, fitted_h, left + right, top + bottom);
      if (fitted_w != width || fitted_h != height) {
        SDL_SetWindowSize(window_, fitted_w, fitted_h);
        SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
      }
    }
    // No vsync: presenting must never hold the program back beyond its own pacing.
    const char* chosen_renderer = std::getenv("SDL_RENDER_DRIVER");
    const bool user_chose = chosen_renderer != nullptr && *chosen_renderer != 0;
    if (user_chose || HasGraphicsDevice()) {
      renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
    } else {
      SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    }
    if (renderer_ != nullptr && RendersWithoutGraphicsHardware()) {
      // OpenGL emulated on the processor (a machine without a graphics card, a virtual X
      // server) spends many threads and about 100 MB on each picture; SDL's own software
      // path draws this small picture for a fraction of that. A renderer named in
      // SDL_RENDER_DRIVER is left as it is.
      SDL_DestroyRenderer(renderer_);
      SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
      renderer_ = nullptr;
    }
    // Without hardware the picture goes straight into the window's own pixels, scaled by
    // copying rows; only what changed reaches the display server.
    if (renderer_ == nullptr) UseWindowSurface();
    if (renderer_ == nullptr && !surface_mode_)
      renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (renderer_ == nullptr && !surface_mode_) {
      error = std::string("cannot draw in the window (") + SDL_GetError() + ")";
      return false;
    }
    SDL_DisplayMode mode;
    const int display = SDL_GetWindowDisplayIndex(window_);
    if (SDL_GetCurrentDisplayMode(display < 0 ? 0 : display, &mode) == 0 && mode.refresh_rate > 0)
      refresh_micros_ = 1000000 / static_cast<uint64_t>(mode.refresh_rate);
    if (options_.grab) SDL_SetRelativeMouseMode(SDL_TRUE);
    SDL_StartTextInput();
    Refresh();
    return true;
  }

  // Draws into the window's surface when its pixels are 32 bits with a byte for each of
  // red, green and blue; otherwise SDL's software renderer converts them.
  void UseWindowSurface() {
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (surface == nullptr) return;
    const SDL_PixelFormat* format = surface->format;
    if (format->BytesPerPixel != 4 || format->Rloss != 0 || format->Gloss != 0 ||
        format->Bloss != 0)
      return;
    surface_mode_ = true;
    SetPixelLayout({format->Rshift, format->Gshift, format->Bshift, format->Amask});
  }

  // A machine without a graphics device node has no hardware for OpenGL either: trying it
  // would only load the software rasterizer.
  static bool HasGraphicsDevice() {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", error)) {
      const std::string name = entry.path().filename().string();
      if (name.rfind("card", 0) == 0 || name.rfind("renderD", 0) == 0) return true;
    }
    return std::filesystem::exists("/dev/nvidiactl", error);
  }

  // True when the accelerated renderer is OpenGL done in software (llvmpipe, softpipe,
  // swrast), unless the user chose a renderer in the environment.
  bool RendersWithoutGraphicsHardware() const {
    const char* chosen = std::getenv("SDL_RENDER_DRIVER");
    if (chosen != nullptr && *chosen != 0) return false;
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer_, &info) != 0 || info.name == nullptr) return false;
    const std::string name = info.name;
    if (name.rfind("opengl", 0) != 0) return false;
    using GetString = const unsigned char* (*)(unsigned int);
    const auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    if (get_string == nullptr) return false;
    constexpr unsigned int kGlRenderer = 0x1F01;
    const unsigned char* text = get_string(kGlRenderer);
    if (text == nullptr) return false;
    const std::string renderer = reinterpret_cast<const char*>(text);
    for (const char* soft : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"}) {
      if (renderer.find(soft) != std::string::npos) return true;
    }
    return false;
  }

  // Real time; while the program runs the frames that fell due during a long sleep at rest,
  // the deadline each reached (host/web/page_clock.h).
  uint64_t NowMicros() override {
    const uint64_t real = Micros();
    return rest_.Owing() ? rest_.Now(real) : real;
  }

  void BeforePoll(uint32_t tick) override {
    const uint64_t now = Micros();
    if (now - last_pump_ >= kPumpIntervalMicros) {
      last_pump_ = now;
      Pump();
      CheckClosed(tick);
      // A program that never waits would otherwise never be shown.
      if (now - last_present_ >= kStalePresentMicros) Refresh();
    }
    SessionHost::BeforePoll(tick);
  }

  void SleepUntilMicros(uint64_t deadline) override {
    // A picture that stands still, with no input waiting: the window sleeps until input
    // comes or a second has passed, and the frames due meanwhile then run at once.
    if (rest_.Owing() || (rest_.Idle(Micros()) && !LivePending())) {
      sleep_deadline_ = deadline;
      rest_.SleepUntil(deadline, *this);
      return;
    }
    SleepPlaying(deadline);
  }

 protected:
  bool WaitLive(uint32_t tick) override {
    const bool key = WindowCore::WaitLive(tick);
    // Time went on while the program waited: the clock is real time again.
    rest_.KeyWaitEnded(Micros());
    return key;
  }

  // Input waits while the program runs the frames that fell due before it came.
  void PumpLive(uint32_t tick) override {
    if (!rest_.Owing() || !rest_.CatchingUp(Micros())) SessionHost::PumpLive(tick);
  }

  void Refresh() override {
    last_present_ = Micros();
    Present();
  }

  void Show(const WindowPicture& picture) override {
    rest_.PictureChanged(Micros());
    if (surface_mode_)
      ShowOnSurface(picture);
    else
      ShowWithRenderer(picture);
  }

 private:
  using Clock = std::chrono::steady_clock;

  uint64_t Micros() const {
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start_).count());
  }

  // The sleep of a frame while the picture changes: to the deadline, looking at the
  // window's events on the way.
  void SleepPlaying(uint64_t deadline) {
    // The frame is complete when the program waits for its pace: the moment to show it.
    if (Micros() - last_present_ >= refresh_micros_) Refresh();
    for (;;) {
      Pump();
      CheckClosed(platform::PollCount());
      if (RedrawPending()) Refresh();
      const uint64_t now = Micros();
      if (now >= deadline) break;
      // One sleep per frame: the longest pace is 21 ms, short enough for the window's
      // own events, and every extra wake-up costs more than the frame it waits for.
      const uint64_t wait = std::min<uint64_t>(deadline - now, 25000);
      std::this_thread::sleep_for(std::chrono::microseconds(wait));
    }
  }

  // The window's side of a sleep at rest (host/web/page_clock.h).
  uint64_t Real() override { return Micros(); }
  // Held steering counts as input: its motion comes at the frames' pace, not at a still
  // picture's rare wake-ups.
  bool InputPending() override { return LivePending() || SteeringActive(); }
  void Wait(int millis) override {
    if (RedrawPending() || ChangePending()) Refresh();
    // A game controller's stick and buttons do not end SDL's wait for events: while one is
    // plugged in, the window looks at them once per display frame.
    if (ControllersOpen()) millis = std::min(millis, kControllerLookMillis);
    // The event stays in the queue for Pump.
    SDL_WaitEventTimeout(nullptr, millis);
    Pump();
  }
  // The picture changed again within the sleep: the frame's own sleep.
  void WaitFrame() override { SleepPlaying(sleep_deadline_); }
  void Woken() override {
    CheckClosed(platform::PollCount());
    if (RedrawPending()) Refresh();
  }
  void Yield() override {
    Pump();
    CheckClosed(platform::PollCount());
    if (Micros() - last_present_ >= kStalePresentMicros) Refresh();
  }

  // Keeps the window's size out of full screen and whether it is full screen for the next
  // run (host/settings.h). A state that cannot be written costs this run nothing.
  void KeepWindowState() {
    if (window_ == nullptr || options_.state_file.empty()) return;
    WindowState state;
    state.fullscreen = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    if (!state.fullscreen) SDL_GetWindowSize(window_, &windowed_w_, &windowed_h_);
    state.width = windowed_w_;
    state.height = windowed_h_;
    if (state.width <= 0 || state.height <= 0) return;
    std::string error;
    if (!WriteWindowState(options_.state_file, state, error))
      std::cerr << ProgramName() << ": the window's size is not kept: " << error << "\n";
  }

  void ToggleFullscreen() override {
    const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    if (!full) SDL_GetWindowSize(window_, &windowed_w_, &windowed_h_);
    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    Redraw();
  }

  // Where a picture of this size goes in an output of `out_w` x `out_h`: as large as fits,
  // centred, 320 x 200 and 640 x 400 stretched to 4:3 unless square pixels were asked for.
  SDL_Rect Fit(int width, int height, int out_w, int out_h) const {
    double shown_w = width, shown_h = height;
    if (options_.aspect && width * 5 == height * 8) shown_h = width * 3.0 / 4.0;
    const double scale = std::min(out_w / shown_w, out_h / shown_h);
    SDL_Rect rect;
    rect.w = std::clamp(static_cast<int>(shown_w * scale), 0, std::max(out_w, 0));
    rect.h = std::clamp(static_cast<int>(shown_h * scale), 0, std::max(out_h, 0));
    rect.x = (out_w - rect.w) / 2;
    rect.y = (out_h - rect.h) / 2;
    return rect;
  }

  // An output of `out_w` x `out_h` as SDL has it, in the size the display server gives the
  // window now, where it says: after a full-screen change without a window manager SDL's
  // own idea of it is the size it asked for. Asked only when the window is drawn whole
  // (every change of size comes with that), since the answer costs a trip to the server.
  void ToServerSize(int& out_w, int& out_h) const {
    int window_w = 0, window_h = 0, server_w = 0, server_h = 0;
    SDL_GetWindowSize(window_, &window_w, &window_h);
    if (ServerWindowSize(window_, server_w, server_h) && window_w > 0 && window_h > 0 &&
        (server_w != window_w || server_h != window_h)) {
      // Output pixels per window pixel stay as they are (a high-density display has more).
      out_w = static_cast<int>(int64_t{out_w} * server_w / window_w);
      out_h = static_cast<int>(int64_t{out_h} * server_h / window_h);
    }
  }

  // The accelerated renderer scales the picture itself: the changed rows go into the
  // texture, which is drawn whole into the window.
  void ShowWithRenderer(const WindowPicture& picture) {
    if (texture_ == nullptr || texture_w_ != picture.width || texture_h_ != picture.height) {
      if (texture_ != nullptr) SDL_DestroyTexture(texture_);
      texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                   SDL_TEXTUREACCESS_STREAMING, picture.width, picture.height);
      texture_w_ = texture_h_ = 0;
      if (texture_ == nullptr) {
        Redraw();
        return;
      }
      SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
      texture_w_ = picture.width;
      texture_h_ = picture.height;
      if (!picture.whole) {
        // A texture made again holds nothing yet; the next picture fills it.
        Redraw();
        return;
      }
    }
    for (const RowBand& band : *picture.bands) {
      const SDL_Rect rows = {0, band.first, picture.width, band.count};
      SDL_UpdateTexture(texture_, &rows, picture.pixels + static_cast<size_t>(band.first) *
                                             picture.width,
                        picture.width * 4);
    }
    if (picture.whole || view_.w <= 0 || view_.h <= 0) {
      int out_w = 0, out_h = 0;
      SDL_GetRendererOutputSize(renderer_, &out_w, &out_h);
      ToServerSize(out_w, out_h);
      view_ = Fit(picture.width, picture.height, out_w, out_h);
    }
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, &view_);
    SDL_RenderPresent(renderer_);
  }

  // Without a renderer the picture is scaled into the window's surface by whole rows: each
  // picture row is widened once and copied to the window rows that show it. Only the
  // rows that changed are drawn and sent to the display; the black border only when the
  // window is drawn whole.
  void ShowOnSurface(const WindowPicture& picture) {
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (surface == nullptr) {
      Redraw();
      return;
    }
    const bool whole = picture.whole || surface != surface_ || surface->w != surface_w_ ||
                       surface->h != surface_h_ || scale_.width != picture.width ||
                       scale_.height != picture.height;
    surface_ = surface;
    surface_w_ = surface->w;
    surface_h_ = surface->h;
    if (whole) {
      // Laid out where the window really is, and within the surface, which is all that can
      // be drawn.
      int out_w = surface->w, out_h = surface->h;
      ToServerSize(out_w, out_h);
      view_ = Fit(picture.width, picture.height, std::min(out_w, surface->w),
                  std::min(out_h, surface->h));
      scale_.Make(picture.width, picture.height, view_.w, view_.h);
    }
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) {
      Redraw();
      return;
    }
    if (whole) SDL_FillRect(surface, nullptr, 0);
    rects_.clear();
    const std::vector<RowBand> all = {RowBand{0, picture.height}};
    for (const RowBand& band : whole ? all : *picture.bands) {
      const int top = scale_.row_start[band.first];
      const int bottom = scale_.row_start[band.first + band.count];
      if (bottom <= top) continue;
      for (int row = band.first; row < band.first + band.count; ++row)
        ScaleRow(surface, picture.pixels + static_cast<size_t>(row) * picture.width, row);
      rects_.push_back({view_.x, view_.y + top, view_.w, bottom - top});
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    if (whole)
      SDL_UpdateWindowSurface(window_);
    else if (!rects_.empty())
      SDL_UpdateWindowSurfaceRects(window_, rects_.data(), static_cast<int>(rects_.size()));
  }

  // Picture row `row` into the window rows that show it.
  void ScaleRow(SDL_Surface* surface, const uint32_t* in, int row) {
    const int top = scale_.row_start[row], bottom = scale_.row_start[row + 1];
    if (bottom <= top) return;
    uint8_t* const base = static_cast<uint8_t*>(surface->pixels) + view_.x * 4;
    uint32_t* const first = reinterpret_cast<uint32_t*>(base + (view_.y + top) * surface->pitch);
    const int* columns = scale_.columns.data();
    for (int x = 0; x < view_.w; ++x) first[x] = in[columns[x]];
    for (int y = top + 1; y < bottom; ++y)
      std::memcpy(base + (view_.y + y) * surface->pitch, first, static_cast<size_t>(view_.w) * 4);
  }

  WindowOptions options_;
  Clock::time_point start_;              // the host's clock starts with the window
  SDL_Renderer* renderer_ = nullptr;     // draws into it, without vsync
  SDL_Texture* texture_ = nullptr;       // the picture, at the display's own size
  int texture_w_ = 0, texture_h_ = 0;    // the texture's size
  bool surface_mode_ = false;            // no renderer: drawn into the window's surface
  SDL_Surface* surface_ = nullptr;       // the window's surface when last drawn into
  int surface_w_ = 0, surface_h_ = 0;    // its size then
  ScaleMap scale_;                       // the picture's rows and columns in the view
  std::vector<SDL_Rect> rects_;          // the window rows drawn by the last present
  uint64_t refresh_micros_ = 16667;      // the display's refresh interval
  uint64_t last_present_ = 0;            // when the window was last brought up to date
  uint64_t last_pump_ = 0;               // when events were last looked for while polling
  PageClock rest_;                       // the sleeps while the picture stands still
  uint64_t sleep_deadline_ = 0;          // the deadline of the sleep under way
  int windowed_w_ = 0, windowed_h_ = 0;  // the window's size out of full screen
};

}  // namespace

std::unique_ptr<SessionHost> CreateWindowHost(SessionOptions session, const WindowOptions& window,
                                              std::string& error) {
  // SDL2 comes into the process only here, when a window is to open.
  if (!LoadSdl(error)) return nullptr;
  auto host = std::make_unique<SdlWindowHost>(std::move(session), window);
  if (!host->OpenWindow(error)) return nullptr;
  if (!host->Open(error)) return nullptr;
  return host;
}

}  // namespace host

// The SDL window's events as the emulated PC's input: SDL's keys as the keyboard buffer
// holds them, the pointer in the mouse driver's units, and the window's close.
#include "host/sdl/input.h"

#include <chrono>
#include <string>
#include <string_view>
#include <utility>

#include "platform/keyboard.h"
#include "platform/mouse_driver.h"

namespace host {
namespace {

// Steering's clock: real time, whatever the program's clock reads while it runs the frames
// that fell due during a sleep.
uint64_t SteerMicros() {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

// The key that the buffer holds for a key press that gives no text input event; empty for
// the others.
std::string_view NamedKeyOf(SDL_Keycode key) {
  namespace k = platform::key;
  switch (key) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return k::kEnter;
    case SDLK_ESCAPE: return k::kEscape;
    case SDLK_BACKSPACE: return k::kBackspace;
    case SDLK_TAB: return k::kTab;
    case SDLK_UP: return k::kUp;
    case SDLK_DOWN: return k::kDown;
    case SDLK_LEFT: return k::kLeft;
    case SDLK_RIGHT: return k::kRight;
    case SDLK_HOME: return k::kHome;
    case SDLK_END: return k::kEnd;
    case SDLK_PAGEUP: return k::kPageUp;
    case SDLK_PAGEDOWN: return k::kPageDown;
    case SDLK_INSERT: return k::kInsert;
    case SDLK_DELETE: return k::kDelete;
    case SDLK_F1: return k::kF1;
    case SDLK_F2: return k::kF2;
    case SDLK_F3: return k::kF3;
    case SDLK_F4: return k::kF4;
    case SDLK_F5: return k::kF5;
    case SDLK_F6: return k::kF6;
    case SDLK_F7: return k::kF7;
    case SDLK_F8: return k::kF8;
    case SDLK_F9: return k::kF9;
    case SDLK_F10: return k::kF10;
    case SDLK_F11: return k::kF11;
    default: return {};
  }
}

}  // namespace

void SdlWindowInput::WaitForEvents() {
  SDL_Event event;
  if (SDL_WaitEventTimeout(&event, 50)) Handle(event);
  Pump();
}

void SdlWindowInput::Pump() {
  SDL_Event event;
  while (SDL_PollEvent(&event)) Handle(event);
  if (!steering_) return;
  const platform::MouseDriverState& driver = platform::MouseDriver();
  SteerStep step = steer_.Advance(SteerMicros(), driver.max_x - driver.min_x + 1);
  for (const PadKey& key : step.keys) QueueKey(key.key, false, false, false, key.release);
  QueueSteering(step.dx);
}

void SdlWindowInput::CloseControllers() {
  for (const auto& [id, controller] : controllers_) SDL_GameControllerClose(controller);
  controllers_.clear();
}

void SdlWindowInput::StartControllers() {
  if (!steering_) return;
  // Without the subsystem (no joystick support on the machine) the keys still steer. The
  // controllers there at the start come as added events too.
  SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
}

void SdlWindowInput::ControllerAdded(int device) {
  if (!SDL_IsGameController(device)) return;
  SDL_GameController* controller = SDL_GameControllerOpen(device);
  if (controller == nullptr) return;
  const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
  if (controllers_.count(id) != 0) {
    // Opened already (the start's list and its added events); SDL counts the opens.
    SDL_GameControllerClose(controller);
    return;
  }
  controllers_[id] = controller;
  ControllerChanged(id);
}

void SdlWindowInput::ControllerRemoved(SDL_JoystickID id) {
  const auto found = controllers_.find(id);
  if (found == controllers_.end()) return;
  SDL_GameControllerClose(found->second);
  controllers_.erase(found);
  steer_.PadGone(static_cast<int>(id));
}

void SdlWindowInput::ControllerChanged(SDL_JoystickID id) {
  const auto found = controllers_.find(id);
  if (found == controllers_.end()) return;
  SDL_GameController* controller = found->second;
  PadState pad;
  pad.stick_x = SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_LEFTX) / 32767.0;
  pad.left = SDL_GameControllerGetButton(controller, SDL_CONTROLLER_BUTTON_DPAD_LEFT) != 0;
  pad.right = SDL_GameControllerGetButton(controller, SDL_CONTROLLER_BUTTON_DPAD_RIGHT) != 0;
  // SDL's A is the south button whatever the pad prints on it.
  const SDL_GameControllerButton buttons[kPadButtonCount] = {
      SDL_CONTROLLER_BUTTON_A, SDL_CONTROLLER_BUTTON_START, SDL_CONTROLLER_BUTTON_BACK};
  for (int i = 0; i < kPadButtonCount; ++i)
    pad.buttons[i] = SDL_GameControllerGetButton(controller, buttons[i]) != 0;
  steer_.Pad(static_cast<int>(id), pad, SteerMicros());
}

void SdlWindowInput::QueuePointer(int wx, int wy) {
  SessionHost::QueuePointer(wx - view_.x, view_.w, wy - view_.y, view_.h, buttons_);
}

void SdlWindowInput::QueueMotion(int xrel, int yrel) {
  SessionHost::QueueMotion(xrel, yrel, view_.w, view_.h, buttons_);
}

void SdlWindowInput::Handle(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      // The close of the last window comes twice, as a window event and then as a quit:
      // one close.
      if (!quit_follows_) RequestClose();
      quit_follows_ = false;
      break;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
        RequestClose();
        quit_follows_ = true;
      }
      // Keys let go in another window would stay held: they are let go with the focus,
      // the steering's too.
      if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
        steer_.ReleaseKeys();
        while (!held_.empty()) {
          const std::pair<int, std::string> held = *held_.begin();
          QueueKeyOf(held.second, 0, held.first, true);
        }
      }
      if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
          event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
        Redraw();
      break;
    case SDL_KEYDOWN:
      if (!SteerKey(event.key, true)) HandleKey(event.key);
      break;
    case SDL_KEYUP: {
      if (SteerKey(event.key, false)) break;
      // The key let go, named as it was pressed (Shift may have been let go first).
      const auto held = held_.find(event.key.keysym.scancode);
      if (held != held_.end()) {
        const std::pair<int, std::string> pressed = *held;
        QueueKeyOf(pressed.second, event.key.keysym.mod, pressed.first, true);
      }
      break;
    }
    case SDL_CONTROLLERDEVICEADDED:
      if (steering_) ControllerAdded(event.cdevice.which);
      break;
    case SDL_CONTROLLERDEVICEREMOVED: ControllerRemoved(event.cdevice.which); break;
    case SDL_CONTROLLERAXISMOTION: ControllerChanged(event.caxis.which); break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: ControllerChanged(event.cbutton.which); break;
    case SDL_TEXTINPUT: {
      // Characters as the keyboard buffer holds them; what lies outside ASCII has no
      // place there. The modifiers are those of the key press that typed them.
      for (const char* c = event.text.text; *c != 0; ++c) {
        const unsigned char code = static_cast<unsigned char>(*c);
        if (code >= 0x20 && code < 0x7f)
          QueueKeyOf(std::string(1, *c), typed_mod_, typed_scancode_, false);
      }
      break;
    }
    case SDL_MOUSEMOTION:
      if (grab_)
        QueueMotion(event.motion.xrel, event.motion.yrel);
      else
        QueuePointer(event.motion.x, event.motion.y);
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      uint16_t bit = 0;
      if (event.button.button == SDL_BUTTON_LEFT) bit = 1;
      if (event.button.button == SDL_BUTTON_RIGHT) bit = 2;
      if (event.button.button == SDL_BUTTON_MIDDLE) bit = 4;
      if (event.type == SDL_MOUSEBUTTONDOWN)
        buttons_ |= bit;
      else
        buttons_ &= static_cast<uint16_t>(~bit);
      if (grab_)
        QueueMotion(0, 0);
      else
        QueuePointer(event.button.x, event.button.y);
      break;
    }
    default:
      break;
  }
}

bool SdlWindowInput::SteerKey(const SDL_KeyboardEvent& key, bool down) {
  if (!steering_) return false;
  const SDL_Keycode sym = key.keysym.sym;
  if (sym != SDLK_LEFT && sym != SDLK_RIGHT) return false;
  // The key's own repeats change nothing: held is held.
  if (key.repeat == 0) steer_.Key(sym == SDLK_LEFT ? -1 : 1, down, SteerMicros());
  return true;
}

void SdlWindowInput::QueueKeyOf(const std::string& key, Uint16 mod, int scancode, bool release) {
  QueueKey(key, (mod & KMOD_SHIFT) != 0, (mod & KMOD_CTRL) != 0, (mod & KMOD_ALT) != 0, release);
  if (release)
    held_.erase(scancode);
  else if (scancode >= 0)
    held_[scancode] = key;
}

void SdlWindowInput::HandleKey(const SDL_KeyboardEvent& key) {
  const SDL_Keycode sym = key.keysym.sym;
  const Uint16 mod = key.keysym.mod;
  const int scancode = key.keysym.scancode;
  typed_mod_ = mod;
  typed_scancode_ = scancode;
  // The host keeps Alt+Enter and the screenshot key for itself.
  if ((sym == SDLK_RETURN || sym == SDLK_KP_ENTER) && (mod & KMOD_ALT)) {
    if (key.repeat == 0) ToggleFullscreen();
    return;
  }
  if (sym == SDLK_F12) {
    if (key.repeat == 0) Screenshot();
    return;
  }
  if (const std::string_view named = NamedKeyOf(sym); !named.empty()) {
    QueueKeyOf(std::string(named), mod, scancode, false);
    return;
  }
  // Ctrl with a letter gives its control character, as the BIOS does.
  if ((mod & KMOD_CTRL) && sym >= SDLK_a && sym <= SDLK_z)
    QueueKeyOf(std::string(1, static_cast<char>(sym - SDLK_a + 1)), mod, scancode, false);
}

}  // namespace host

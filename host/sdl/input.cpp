// The SDL window's events as the emulated PC's input: SDL's keys as the keyboard buffer
// holds them, the pointer in the mouse driver's units, and the window's close.
#include "host/sdl/input.h"

#include <string>
#include <string_view>
#include <utility>

#include "platform/keyboard.h"
#include "platform/mouse_driver.h"

namespace host {
namespace {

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
      // Keys let go in another window would stay held: they are let go with the focus.
      if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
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
      HandleKey(event.key);
      break;
    case SDL_KEYUP: {
      // The key let go, named as it was pressed (Shift may have been let go first).
      const auto held = held_.find(event.key.keysym.scancode);
      if (held != held_.end()) {
        const std::pair<int, std::string> pressed = *held;
        QueueKeyOf(pressed.second, event.key.keysym.mod, pressed.first, true);
      }
      break;
    }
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

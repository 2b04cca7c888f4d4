// Internal to host/sdl/: the SDL window's events as the emulated PC's input. Keys go into
// the keyboard buffer, the pointer and its buttons into the mouse driver, a close ends the
// program; the window host stands on this and adds the window and its present.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <map>
#include <string>

#include "host/detail/window_core.h"
#include "host/steering.h"

namespace host {

class SdlWindowInput : public WindowCore {
 public:
  // With `grab`, the pointer is captured and its motion is relative; with `steering`, the
  // arrow keys and game controllers steer it (host/steering.h).
  SdlWindowInput(SessionOptions session, const WindowOptions& window)
      : WindowCore(std::move(session)),
        grab_(window.grab),
        steering_(window.steering),
        steer_(window.steer) {}
  // When the program moves its pointer (a paddle at its limit), the desktop's pointer stays
  // where the player has it: PointerMoved is left to the default, which does nothing. The
  // next real motion over the window places the emulated pointer again.

 protected:
  void WaitForEvents() override;
  // Handles every event that is waiting, then moves the pointer as steering asks.
  void Pump();
  // Opens the game controllers that are there; later ones open as they are plugged in.
  void StartControllers();
  // Closes them, before SDL ends.
  void CloseControllers();
  // Whether a game controller is plugged in and open.
  bool ControllersOpen() const { return !controllers_.empty(); }
  // Whether steering moves the pointer or waits to give a key (a button held).
  bool SteeringActive() const { return steering_ && steer_.Active(); }
  // Alt+Enter: between the window and the desktop filled.
  virtual void ToggleFullscreen() = 0;

  SDL_Window* window_ = nullptr;         // the window
  SDL_Rect view_ = {0, 0, 0, 0};         // where the picture was last shown in the window

 private:
  void Handle(const SDL_Event& event);
  void HandleKey(const SDL_KeyboardEvent& key);
  // An arrow key that steers: true when the key was the steering's.
  bool SteerKey(const SDL_KeyboardEvent& key, bool down);
  void ControllerAdded(int device);
  void ControllerRemoved(SDL_JoystickID id);
  // Tells steering what the controller holds now.
  void ControllerChanged(SDL_JoystickID id);
  // Queues a key press or release with the modifiers of `mod`, and keeps what a held key
  // was pressed as, by its scan code, for its release.
  void QueueKeyOf(const std::string& key, Uint16 mod, int scancode, bool release);
  // The pointer moved or a button changed: queue the pointer position in driver units.
  void QueuePointer(int wx, int wy);
  // Captured motion in window pixels becomes motion in driver units at the picture's scale.
  void QueueMotion(int xrel, int yrel);

  bool grab_;                            // the pointer is captured
  uint16_t buttons_ = 0;                 // the mouse buttons held down
  bool quit_follows_ = false;            // a window close's quit event is still to come
  std::map<int, std::string> held_;      // keys held, by scan code: the key they gave
  Uint16 typed_mod_ = 0;                 // the modifiers of the last key press, for its text
  int typed_scancode_ = -1;              // the scan code of that press
  bool steering_;                        // arrow keys and controllers steer the pointer
  Steering steer_;                       // what steers it
  std::map<SDL_JoystickID, SDL_GameController*> controllers_;  // open, by instance
};

}  // namespace host

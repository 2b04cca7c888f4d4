// Internal to host/, not installed: the page's key events (the web's KeyboardEvent.key)
// as the keyboard buffer holds their keys. Plain code, so that it is tried without a
// browser.
#pragma once

#include <string>
#include <string_view>

#include "host/steering.h"
#include "platform/keyboard.h"

namespace host {

// The modifiers of KeyOfEvent, as bits.
inline constexpr int kCtrl = 1, kMeta = 2, kAlt = 4;

// A key without a character of its own, as the page's key event names it.
struct EventKey {
  std::string_view event;  // KeyboardEvent.key: "ArrowUp", "F1"
  std::string_view key;    // as the keyboard buffer holds it
};

// Every key event that gives a key of the buffer by its name.
inline constexpr EventKey kEventKeys[] = {
    {"Enter", platform::key::kEnter},      {"Escape", platform::key::kEscape},
    {"Tab", platform::key::kTab},          {"Backspace", platform::key::kBackspace},
    {"ArrowUp", platform::key::kUp},       {"ArrowDown", platform::key::kDown},
    {"ArrowLeft", platform::key::kLeft},   {"ArrowRight", platform::key::kRight},
    {"Home", platform::key::kHome},        {"End", platform::key::kEnd},
    {"PageUp", platform::key::kPageUp},    {"PageDown", platform::key::kPageDown},
    {"Insert", platform::key::kInsert},    {"Delete", platform::key::kDelete},
    {"F1", platform::key::kF1},            {"F2", platform::key::kF2},
    {"F3", platform::key::kF3},            {"F4", platform::key::kF4},
    {"F5", platform::key::kF5},            {"F6", platform::key::kF6},
    {"F7", platform::key::kF7},            {"F8", platform::key::kF8},
    {"F9", platform::key::kF9},            {"F10", platform::key::kF10},
    {"F11", platform::key::kF11},          {"F12", platform::key::kF12},
};

// The key that a key event gives, from the event's name ("ArrowUp", "a", "A") and its
// modifiers (kCtrl, kMeta, kAlt together). A named key's event gives that key whatever the
// modifiers; otherwise Ctrl with a letter gives its control character, as the BIOS does,
// and other Ctrl or Meta presses (without Alt) give nothing; a printable ASCII character
// gives itself. Empty for the rest, which the program never sees.
std::string KeyOfEvent(std::string_view event, int modifiers);

// The named key that a key event names exactly ("ArrowUp"); nullptr when none.
const EventKey* FindKeyByEvent(std::string_view event);

// The steering direction of a key event: -1 for "ArrowLeft", 1 for "ArrowRight", 0 for
// any other.
int SteeringDirection(std::string_view event);

// The buttons of the Gamepad API's standard mapping that steering reads, by their index in
// Gamepad.buttons.
inline constexpr int kGamepadSouth = 0, kGamepadBack = 8, kGamepadStart = 9, kGamepadLeft = 14,
                     kGamepadRight = 15;

// A pad of the Gamepad API as steering holds it: the left stick across (axes[0]) and the
// buttons pressed, bit N for buttons[N].
PadState PadOfGamepad(double stick_x, int buttons);

}  // namespace host

// The page's key names: the keys a key event gives that the event does not spell as their
// own character.
#include "host/web/keys.h"

#include <cctype>
#include <cmath>

namespace host {
const EventKey* FindKeyByEvent(std::string_view event) {
  if (event.empty()) return nullptr;
  for (const EventKey& named : kEventKeys)
    if (named.event == event) return &named;
  return nullptr;
}

std::string KeyOfEvent(std::string_view event, int modifiers) {
  if (const EventKey* named = FindKeyByEvent(event)) return std::string(named->key);
  const bool one = event.size() == 1;
  const unsigned char c = one ? static_cast<unsigned char>(event[0]) : 0;
  if ((modifiers & (kCtrl | kMeta)) != 0 && (modifiers & kAlt) == 0) {
    if ((modifiers & kCtrl) != 0 && std::isalpha(c) && c < 0x80)
      return std::string(1, static_cast<char>(std::tolower(c) - 'a' + 1));
    return "";
  }
  if (one && c >= 0x20 && c < 0x7f) return std::string(event);
  return "";
}

int SteeringDirection(std::string_view event) {
  if (event == "ArrowLeft") return -1;
  if (event == "ArrowRight") return 1;
  return 0;
}

PadState PadOfGamepad(double stick_x, int buttons) {
  const auto held = [buttons](int index) { return (buttons >> index & 1) != 0; };
  PadState pad;
  // A browser may report a stick a little past its travel.
  pad.stick_x = std::isnan(stick_x) ? 0 : stick_x < -1 ? -1 : stick_x > 1 ? 1 : stick_x;
  pad.left = held(kGamepadLeft);
  pad.right = held(kGamepadRight);
  pad.buttons[static_cast<int>(PadButton::kSouth)] = held(kGamepadSouth);
  pad.buttons[static_cast<int>(PadButton::kStart)] = held(kGamepadStart);
  pad.buttons[static_cast<int>(PadButton::kBack)] = held(kGamepadBack);
  return pad;
}

}  // namespace host

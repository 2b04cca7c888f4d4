/// \file
/// Steering without a mouse: held arrow keys and a gamepad move the emulated pointer
/// sideways, and the pad's buttons give keys. Both window hosts (the SDL window and the
/// page) feed the same Steering and deliver what it gives as ordinary pointer motion and
/// ordinary keys, so the program sees a mouse and a keyboard and a recording replays
/// exactly. Plain code, tried without SDL or a browser.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace host {

/// How fast the pointer moves, in units of the mouse driver's default 640-wide range per
/// second (scaled to the range the program sets), and what the pad's buttons give.
struct SteeringOptions {
  int speed = 160;          ///< --steer-speed: when a key is first held, and at the stick's edge
                            ///< of the dead zone
  int top = 1280;           ///< --steer-top: after a key has been held kSteerRampMicros, and at
                            ///< the stick's full deflection
  int dead_zone = 20;       ///< --pad-dead-zone: percent of the stick's travel that does nothing
  std::string south = " ";  ///< --pad-south: the key of the south button (A, Cross)
  std::string start = "s";  ///< --pad-start: the key of Start
  std::string back = "q";   ///< --pad-back: the key of Back, once it has been held
};

/// A held key or d-pad speeds up from speed to top over this long.
inline constexpr uint64_t kSteerRampMicros = 600000;
/// Longer gaps between two steps count as this long, so a stalled window never jumps.
inline constexpr uint64_t kSteerLongestStepMicros = 100000;

/// The pad's buttons that give keys.
enum class PadButton : uint8_t { kSouth, kStart, kBack };
/// How many there are.
inline constexpr int kPadButtonCount = 3;

/// The one table of the pad's buttons, for both hosts: the option that names its key, and
/// how long it must be held before the key comes (0: at the press).
struct PadButtonInfo {
  PadButton button;         ///< which button
  std::string_view option;  ///< the long option's name, "pad-back"
  uint64_t hold_micros;     ///< held this long gives the key once per press
};
/// Every button of the pad that gives a key, in PadButton's order.
inline constexpr PadButtonInfo kPadButtons[kPadButtonCount] = {
    {PadButton::kSouth, "pad-south", 0},
    {PadButton::kStart, "pad-start", 0},
    {PadButton::kBack, "pad-back", 1000000},
};

/// The key that `options` gives the button.
const std::string& PadButtonKey(const SteeringOptions& options, PadButton button);

/// What one pad holds now, in the terms both hosts share: the page's Gamepad API (standard
/// mapping) and SDL's game controller.
struct PadState {
  double stick_x = 0;                  ///< the left stick, -1 (left) to 1 (right)
  bool left = false;                   ///< the d-pad held left
  bool right = false;                  ///< the d-pad held right
  bool buttons[kPadButtonCount] = {};  ///< by PadButton
};

/// A key that a pad's button gives: pressed, or let go with the button.
struct PadKey {
  std::string key;       ///< as the keyboard buffer holds it
  bool release = false;  ///< the button was let go
  /// Keys are equal when both their fields are.
  bool operator==(const PadKey& other) const {
    return key == other.key && release == other.release;
  }
};

/// What a step of steering gives: motion in driver units and keys, in the order due.
struct SteerStep {
  int dx = 0;                ///< sideways, in driver units
  std::vector<PadKey> keys;  ///< presses and releases
};

/// What steers the pointer in one window: the arrow keys held and the pads, with the
/// speed each has reached.
class Steering {
 public:
  /// Steering at the speeds and with the keys of `options`.
  explicit Steering(const SteeringOptions& options) : options_(options) {}

  /// An arrow key went down or up (direction -1 left, 1 right) at `now`.
  void Key(int direction, bool held, uint64_t now);
  /// A pad's state at `now`; pads are told apart by `pad`. A button pressed gives its key
  /// at once, or after its hold, at the next Advance; let go, its key's release when the
  /// key came.
  void Pad(int pad, const PadState& state, uint64_t now);
  /// The pad is gone: what it held is let go (the keys it gave are released), and nothing
  /// else changes.
  void PadGone(int pad);
  /// The arrow keys are let go (the window lost the keyboard); pads stay as they are.
  void ReleaseKeys();
  /// The motion since the last step, in units of a range `span` wide, and the keys that
  /// came due. The fraction of a unit left over is kept for the next step.
  SteerStep Advance(uint64_t now, int span);
  /// Whether anything steers now: a call of Advance may give motion.
  bool Moving() const;
  /// Whether a call of Advance may give anything: motion, or the key of a button held.
  bool Active() const;

 private:
  struct HeldPad {
    PadState state;
    uint64_t pressed[kPadButtonCount] = {};  ///< when each button went down
    bool fired[kPadButtonCount] = {};        ///< its key has come for this press
    int digital = 0;                         ///< the d-pad's direction
    uint64_t digital_since = 0;              ///< when the d-pad took that direction
  };
  /// Motion that starts now (nothing moved before) counts from `now`.
  void StartedAt(bool was_moving, uint64_t now);
  /// Units of the default range per second, signed.
  double Velocity(uint64_t now) const;
  static int Direction(bool left, bool right) { return (right ? 1 : 0) - (left ? 1 : 0); }

  SteeringOptions options_;
  bool key_left_ = false;        ///< the left arrow key held
  bool key_right_ = false;       ///< the right arrow key held
  int key_direction_ = 0;        ///< their direction
  uint64_t key_since_ = 0;       ///< when they took it
  std::map<int, HeldPad> pads_;  ///< pads that have reported, by id
  std::vector<PadKey> due_;      ///< keys of presses and releases since the
                                 ///< last step
  uint64_t last_ = 0;            ///< the last step
  bool started_ = false;         ///< a step has been taken
  double fraction_ = 0;          ///< motion left over, in units
};

}  // namespace host

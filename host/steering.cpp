/*
 * Turns held keys, pad buttons, d-pads and sticks into sideways pointer steps and key events. Key
 * and Pad only note what is held and since when; Advance, called again and again with the current
 * time, works out the motion since the last step and hands over the key events gathered in due_.
 * The times passed in must come from one clock that does not run back. Active tells whether there
 * is still something for Advance to do.
 */
#include "host/steering.h"

#include <algorithm>
#include <cmath>

namespace host {

const std::string& PadButtonKey(const SteeringOptions& options, PadButton button) {
  switch (button) {
    case PadButton::kSouth: return options.south;
    case PadButton::kStart: return options.start;
    case PadButton::kBack: break;
  }
  return options.back;
}

void Steering::Key(int direction, bool held, uint64_t now) {
  // Taken before the held state changes, since StartedAt acts only on the change from rest to
  // motion.
  const bool was_moving = Moving();
  if (direction < 0) key_left_ = held;
  if (direction > 0) key_right_ = held;
  const int next = Direction(key_left_, key_right_);
  if (next != key_direction_) {
    // A new direction starts slowly again, so that a tap the other way is a fine step.
    key_direction_ = next;
    key_since_ = now;
  }
  StartedAt(was_moving, now);
}

void Steering::StartedAt(bool was_moving, uint64_t now) {
  // Motion counts from the moment it starts, not from the last step, which may lie long
  // before (a window at rest looks at its events seldom).
  if (was_moving || !Moving()) return;
  last_ = now;
  started_ = true;
}

void Steering::Pad(int pad, const PadState& state, uint64_t now) {
  const bool was_moving = Moving();
  HeldPad& held = pads_[pad];
  for (const PadButtonInfo& info : kPadButtons) {
    const int i = static_cast<int>(info.button);
    const bool down = state.buttons[i];
    if (down && !held.state.buttons[i]) {
      held.pressed[i] = now;
      // A button without a hold time presses its key at once; one with a hold time waits for
      // Advance to find it held long enough. Let go earlier, it gives no key at all, because a
      // release is queued only when `fired` says that the press was.
      held.fired[i] = info.hold_micros == 0;
      if (held.fired[i]) due_.push_back({PadButtonKey(options_, info.button), false});
    }
    if (!down && held.fired[i]) due_.push_back({PadButtonKey(options_, info.button), true});
    if (!down) held.fired[i] = false;
  }
  const int digital = Direction(state.left, state.right);
  // The ramp restarts only when the direction changes, so repeated reports of the same d-pad state
  // keep the speed already gained.
  if (digital != held.digital) {
    held.digital = digital;
    held.digital_since = now;
  }
  held.state = state;
  StartedAt(was_moving, now);
}

void Steering::PadGone(int pad) {
  const auto found = pads_.find(pad);
  if (found == pads_.end()) return;
  // Reporting a pad with nothing held queues the releases of keys it had pressed, which would
  // otherwise stay down. The time 0 does no harm, as letting go cannot start a motion.
  Pad(pad, PadState{}, 0);
  pads_.erase(pad);
}

void Steering::ReleaseKeys() {
  key_left_ = key_right_ = false;
  key_direction_ = 0;
}

bool Steering::Moving() const {
  if (key_direction_ != 0) return true;
  // The same dead zone as in Velocity; the two must agree, or motion would start without a speed.
  // A stick exactly on the edge is at rest in both.
  const double zone = std::clamp(options_.dead_zone, 0, 99) / 100.0;
  for (const auto& [id, held] : pads_)
    if (held.digital != 0 || std::fabs(held.state.stick_x) > zone) return true;
  return false;
}

bool Steering::Active() const {
  if (Moving() || !due_.empty()) return true;
  for (const auto& [id, held] : pads_)
    for (int i = 0; i < kPadButtonCount; ++i)
      if (held.state.buttons[i] && !held.fired[i]) return true;
  return false;
}

double Steering::Velocity(uint64_t now) const {
  const double slow = std::max(options_.speed, 0);
  // A top speed below the starting speed is raised to it, which makes the speed constant.
  const double fast = std::max<double>(options_.top, slow);
  const auto ramp = [&](uint64_t since) {
    const double held = now > since ? static_cast<double>(now - since) : 0.0;
    return slow + (fast - slow) * std::min(1.0, held / kSteerRampMicros);
  };
  // Keys first, then a d-pad, then the stick pushed furthest.
  if (key_direction_ != 0) return key_direction_ * ramp(key_since_);
  for (const auto& [id, held] : pads_)
    if (held.digital != 0) return held.digital * ramp(held.digital_since);
  const double zone = std::clamp(options_.dead_zone, 0, 99) / 100.0;
  double stick = 0;
  for (const auto& [id, held] : pads_)
    if (std::fabs(held.state.stick_x) > std::fabs(stick)) stick = held.state.stick_x;
  const double beyond = std::fabs(stick) - zone;
  if (beyond <= 0) return 0;
  // With a dead zone of 20 and the stick at 0.6, 0.4 / 0.8 = 0.5, halfway from slow to fast. The
  // clamp to 99 keeps the divisor above zero.
  const double deflection = std::min(1.0, beyond / (1.0 - zone));
  return (stick < 0 ? -1 : 1) * (slow + (fast - slow) * deflection);
}

SteerStep Steering::Advance(uint64_t now, int span) {
  SteerStep step;
  // Held buttons whose time has come.
  for (auto& [id, held] : pads_) {
    for (const PadButtonInfo& info : kPadButtons) {
      const int i = static_cast<int>(info.button);
      if (held.state.buttons[i] && !held.fired[i] && now - held.pressed[i] >= info.hold_micros) {
        held.fired[i] = true;
        due_.push_back({PadButtonKey(options_, info.button), false});
      }
    }
  }
  step.keys.swap(due_);
  const uint64_t elapsed = started_ && now > last_ ? now - last_ : 0;
  started_ = true;
  last_ = now;
  const double velocity = Velocity(now);
  if (velocity == 0) {
    // Drops the leftover part of a unit at rest, so that it cannot add to the next motion.
    fraction_ = 0;
    return step;
  }
  const double seconds =
      static_cast<double>(std::min(elapsed, kSteerLongestStepMicros)) / 1000000.0;
  // At a velocity of 250 with 10 ms counted and a span of 640, this adds 2.5: dx is 2 and 0.5
  // stays, so the next such step gives 3. trunc rounds towards zero, which treats left and right
  // alike.
  fraction_ += velocity * seconds * std::max(span, 1) / 640.0;
  const double whole = std::trunc(fraction_);
  fraction_ -= whole;
  step.dx = static_cast<int>(whole);
  return step;
}

}  // namespace host

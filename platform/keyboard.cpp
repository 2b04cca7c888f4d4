// The keyboard buffer: the host queues key presses, the program polls or waits.
#include <deque>

#include "platform/detail/devices.h"
#include "platform/host.h"
#include "platform/keyboard.h"
#include "platform/machine.h"

namespace platform {
namespace {

// Far more than the BIOS's fifteen, so a host that delivers a burst of scripted keys at
// one tick loses none; only a runaway host is cut off.
constexpr size_t kBufferKeys = 256;

struct KeyboardState {
  // Key presses not yet taken by the program, oldest first.
  std::deque<std::string> pending;
  // Keyboard polls made since the reset: the tick that scripted input is stamped with.
  uint32_t polls = 0;
};

KeyboardState& State() {
  static KeyboardState& state = *new KeyboardState();
  return state;
}

}  // namespace

namespace detail {

void ResetKeyboard() { State() = KeyboardState{}; }

}  // namespace detail

std::string PollKey() {
  KeyboardState& s = State();
  CurrentHost().BeforePoll(s.polls);
  ++s.polls;
  if (s.pending.empty()) return std::string();
  std::string key = std::move(s.pending.front());
  s.pending.pop_front();
  return key;
}

void WaitKey() {
  KeyboardState& s = State();
  while (s.pending.empty()) {
    // No input can come any more: nothing running on this machine could go on.
    if (!CurrentHost().AwaitInput(s.polls)) EndSession();
    if (s.pending.empty() && CloseRequested()) return;
  }
}

bool InputCanCome() { return !State().pending.empty() || CurrentHost().InputCanCome(); }

uint32_t PollCount() { return State().polls; }

void PushKey(const std::string& key) {
  KeyboardState& s = State();
  // A key is one character, or a zero byte and a scan code.
  const bool valid = key.size() == 1 || (key.size() == 2 && key[0] == '\0');
  if (!valid || s.pending.size() >= kBufferKeys) return;
  s.pending.push_back(key);
}

bool KeyPending() { return !State().pending.empty(); }

}  // namespace platform

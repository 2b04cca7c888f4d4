// The keyboard buffer: the host queues key presses, the program polls or waits.
#include <deque>
#include <set>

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
  // Key events not yet taken by PollKeyEvent, oldest first.
  std::deque<KeyEvent> events;
  // The keys pressed and not released, as KeyEvent names them.
  std::set<std::string> held;
};

// Whether the bytes are a key as the buffer holds it: one character, or a zero byte and a
// scan code.
bool ValidKey(const std::string& key) {
  return key.size() == 1 || (key.size() == 2 && key[0] == '\0');
}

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
  if (!ValidKey(key) || s.pending.size() >= kBufferKeys) return;
  s.pending.push_back(key);
}

KeyEvent PollKeyEvent() {
  KeyboardState& s = State();
  CurrentHost().BeforePoll(s.polls);
  ++s.polls;
  if (s.events.empty()) return KeyEvent{};
  KeyEvent event = std::move(s.events.front());
  s.events.pop_front();
  return event;
}

bool KeyHeld(const std::string& key) {
  bool shift = false, ctrl = false;
  return State().held.count(KeyEventName(key, shift, ctrl)) != 0;
}

std::string KeyEventName(const std::string& key, bool& shift, bool& ctrl) {
  if (key.size() != 1) return key;
  const unsigned char c = static_cast<unsigned char>(key[0]);
  if (c >= 'A' && c <= 'Z') {
    shift = true;
    return std::string(1, static_cast<char>(c - 'A' + 'a'));
  }
  // Backspace, tab and enter are keys of their own, not Ctrl+H, Ctrl+I and Ctrl+M.
  if (c >= 1 && c <= 26 && c != 8 && c != 9 && c != 13) {
    ctrl = true;
    return std::string(1, static_cast<char>(c - 1 + 'a'));
  }
  return key;
}

void PushKeyEvent(const std::string& key, bool shift, bool ctrl, bool alt, bool release) {
  if (!ValidKey(key)) return;
  KeyboardState& s = State();
  if (!release) PushKey(key);
  KeyEvent event;
  event.shift = shift;
  event.ctrl = ctrl;
  event.alt = alt;
  event.release = release;
  event.key = KeyEventName(key, event.shift, event.ctrl);
  if (release)
    s.held.erase(event.key);
  else
    s.held.insert(event.key);
  if (s.events.size() >= kBufferKeys) s.events.pop_front();
  s.events.push_back(std::move(event));
}

bool KeyPending() { return !State().pending.empty(); }

}  // namespace platform

// A small host that tests drive by hand, and helpers for the interrupt calls.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "platform/host.h"
#include "platform/interrupts.h"
#include "platform/keyboard.h"
#include "platform/machine.h"

namespace platform_test {

// Keys are handed out at given ticks, or on a wait; everything the machine says is kept.
class TestHost : public platform::Host {
 public:
  struct TimedKey {
    uint32_t tick;
    std::string key;
  };
  std::vector<TimedKey> timed;        // delivered before the poll with that tick
  std::deque<std::string> on_wait;    // delivered one per AwaitInput
  std::vector<uint32_t> before_poll;  // ticks of every BeforePoll
  std::vector<std::string> lines;     // console lines
  std::vector<std::pair<int16_t, int16_t>> pointer_moves;
  int await_calls = 0;
  int ending_calls = 0;
  int display_changes = 0;
  uint64_t now = 0;

  void BeforePoll(uint32_t tick) override {
    before_poll.push_back(tick);
    for (const TimedKey& k : timed) {
      if (k.tick == tick) platform::PushKey(k.key);
    }
  }
  bool AwaitInput(uint32_t) override {
    ++await_calls;
    if (on_wait.empty()) return false;
    platform::PushKey(on_wait.front());
    on_wait.pop_front();
    return true;
  }
  uint64_t NowMicros() override { return now; }
  void SleepUntilMicros(uint64_t deadline) override { now = deadline > now ? deadline : now; }
  void DisplayChanged() override { ++display_changes; }
  void PointerMoved(int16_t x, int16_t y) override { pointer_moves.emplace_back(x, y); }
  void ConsoleLine(const std::string& line) override { lines.push_back(line); }
  void ProgramEnding() override { ++ending_calls; }
};

// Installs a TestHost for the lifetime of the object, on a freshly reset machine.
struct ScopedHost {
  TestHost host;
  explicit ScopedHost(const platform::AdapterProfile& profile = platform::SvgaProfile()) {
    platform::SetHost(&host);
    platform::ResetMachine(profile);
  }
  ~ScopedHost() { platform::SetHost(nullptr); }
};

inline platform::Registers Call(int16_t number, platform::Registers in) {
  platform::Registers out;
  platform::CallInterrupt(number, in, out);
  return out;
}

inline platform::Registers Regs(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0,
                                uint16_t dx = 0) {
  platform::Registers r;
  r.ax = static_cast<int16_t>(ax);
  r.bx = static_cast<int16_t>(bx);
  r.cx = static_cast<int16_t>(cx);
  r.dx = static_cast<int16_t>(dx);
  r.ds = r.es = -1;
  return r;
}

inline uint16_t U16(int16_t v) { return static_cast<uint16_t>(v); }

inline uint16_t Word(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

}  // namespace platform_test

// A host that tests drive by hand: keys handed out at given polls or at waits, a clock that
// moves only when the program sleeps, and a record of everything the machine told it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/host.h"
#include "platform/keyboard.h"
#include "platform/machine.h"

namespace test_support {

class FakeHost : public platform::Host {
 public:
  struct TimedKey {
    uint32_t tick;
    std::string key;
  };
  std::vector<TimedKey> timed;         // delivered before the poll with that tick
  std::deque<std::string> on_wait;     // delivered one per AwaitInput
  std::string wait_key;                // given at a wait once on_wait is empty; none if empty
  std::function<void()> when_waiting;  // runs at every wait, before its key is given
  std::function<void()> when_ending;   // runs as the program ends
  std::vector<uint32_t> before_poll;   // ticks of every BeforePoll
  std::vector<std::string> lines;      // console lines, in order
  std::vector<std::string> notices;    // the terminal's remarks, "file: text"
  std::vector<std::pair<int16_t, int16_t>> pointer_moves;
  int await_calls = 0;                 // how often the program waited for a key
  int ending_calls = 0;
  int display_changes = 0;
  uint64_t now = 0;                    // the clock, in microseconds

  void BeforePoll(uint32_t tick) override {
    before_poll.push_back(tick);
    for (const TimedKey& k : timed) {
      if (k.tick == tick) platform::PushKey(k.key);
    }
  }
  bool AwaitInput(uint32_t) override {
    ++await_calls;
    if (when_waiting) when_waiting();
    if (!on_wait.empty()) {
      platform::PushKey(on_wait.front());
      on_wait.pop_front();
      return true;
    }
    if (wait_key.empty()) return false;
    platform::PushKey(wait_key);
    return true;
  }
  uint64_t NowMicros() override { return now; }
  void SleepUntilMicros(uint64_t deadline) override { now = std::max(now, deadline); }
  void DisplayChanged() override { ++display_changes; }
  void PointerMoved(int16_t x, int16_t y) override { pointer_moves.emplace_back(x, y); }
  void ConsoleLine(const std::string& line) override { lines.push_back(line); }
  void Notice(const std::string& file, const std::string& text) override {
    notices.push_back(file.empty() ? text : file + ": " + text);
  }
  void ProgramEnding() override {
    ++ending_calls;
    if (when_ending) when_ending();
  }
};

// Installs a FakeHost for the lifetime of the object, on a freshly reset machine.
struct ScopedHost {
  FakeHost host;
  explicit ScopedHost(const platform::AdapterProfile& profile = platform::SvgaProfile()) {
    platform::SetHost(&host);
    platform::ResetMachine(profile);
  }
  ~ScopedHost() { platform::SetHost(nullptr); }
  ScopedHost(const ScopedHost&) = delete;
  ScopedHost& operator=(const ScopedHost&) = delete;
};

}  // namespace test_support

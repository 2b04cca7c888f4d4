// The built-in host: no input ever arrives, time is virtual and moves only by sleeping,
// console lines go to standard output.
#include <cstdio>

#include "platform/detail/devices.h"
#include "platform/host.h"

namespace platform {
namespace {

class NullHost final : public Host {
 public:
  void BeforePoll(uint32_t) override {}
  bool AwaitInput(uint32_t) override { return false; }
  bool InputCanCome() override { return false; }
  uint64_t NowMicros() override { return now_; }
  void SleepUntilMicros(uint64_t deadline) override {
    if (deadline > now_) now_ = deadline;
  }
  void ConsoleLine(const std::string& line) override {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
  }
  void Restart() { now_ = 0; }

 private:
  // The virtual clock in microseconds.
  uint64_t now_ = 0;
};

struct HostState {
  // The host used when none is installed.
  NullHost null_host;
  // The installed host, never null.
  Host* current = &null_host;
};

HostState& State() {
  static HostState& state = *new HostState();
  return state;
}

}  // namespace

namespace detail {

// The installed host stays: it belongs to the program around the machine.
void ResetNullHost() { State().null_host.Restart(); }

}  // namespace detail

void SetHost(Host* host) {
  HostState& s = State();
  s.current = host != nullptr ? host : &s.null_host;
}

Host& CurrentHost() { return *State().current; }

}  // namespace platform

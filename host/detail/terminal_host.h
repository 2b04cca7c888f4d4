// Internal to host/, not installed: the host of a terminal program (ProgramInfo::terminal in host/options.h): no window and
// no script. Keys are the bytes of standard input, one per wait; console lines go to
// standard output; time is virtual, so nothing waits on the clock.
#pragma once

#include <cstdint>
#include <string>

#include "host/output_failure.h"
#include "platform/host.h"

namespace host {

class TerminalHost : public platform::Host {
 public:
  // Reads one byte of standard input as a key; false at its end. The Enter key of a
  // line-buffered terminal (a line feed) arrives as the PC's Enter key, a carriage return.
  bool AwaitInput(uint32_t tick) override;
  // An end signal (host/detail/signals.h) ends the program here, with exit code 128 + its number.
  void BeforePoll(uint32_t tick) override;
  uint64_t NowMicros() override { return now_; }
  void SleepUntilMicros(uint64_t deadline) override {
    if (deadline > now_) now_ = deadline;
  }
  // Writes the line and a line break to standard output at once.
  void ConsoleLine(const std::string& line) override;
  // Says the remark on standard error (host::SayNotice).
  void Notice(const std::string& file, const std::string& text) override { SayNotice(file, text); }
  // Says on standard error which output failed and why (host::ReportOutputFailure).
  void OutputFailed(const std::string& file, const std::string& text) override;

 private:
  uint64_t now_ = 0;  // virtual microseconds
};

}  // namespace host

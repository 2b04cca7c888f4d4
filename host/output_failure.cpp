#include "host/output_failure.h"

#include <atomic>
#include <cstdio>
#include <mutex>

#include "platform/console.h"

namespace host {
namespace {

struct OutputState {
  std::mutex mutex;          // guards name
  std::string name = "program";  // the running program's name
  std::atomic<bool> failed{false};  // an output failed since StartOutputs
};
OutputState& State() {
  static OutputState& state = *new OutputState();
  return state;
}

}  // namespace

namespace {

void SayLine(const std::string& file, const std::string& text) {
  OutputState& s = State();
  std::string line;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    line = s.name + ": " + (file.empty() ? "" : platform::Printable(file) + ": ") +
           platform::Printable(text) + "\n";
  }
  // One write, after what the program printed so far, so that a line from the trace's
  // writing thread never splits another.
  std::fflush(stdout);
  std::fputs(line.c_str(), stderr);
}

}  // namespace

void ReportOutputFailure(const std::string& file, const std::string& text) {
  State().failed = true;
  SayLine(file, text);
}

void SayNotice(const std::string& file, const std::string& text) { SayLine(file, text); }

bool OutputFailed() { return State().failed; }

void StartOutputs(const std::string& name) {
  OutputState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.name = name;
  s.failed = false;
}

}  // namespace host

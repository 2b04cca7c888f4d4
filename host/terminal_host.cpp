#include "host/detail/terminal_host.h"

#include <cstdio>

#include "host/detail/signals.h"
#include "host/output_failure.h"
#include "platform/keyboard.h"
#include "platform/machine.h"

namespace host {
namespace {

void CheckSignal() {
  // Zero means no signal came; SIGINT, number 2, gives exit code 130.
  if (const int number = EndSignal()) platform::EndSession(128 + number);
}

}  // namespace

bool TerminalHost::AwaitInput(uint32_t /*tick*/) {
  CheckSignal();
  const int byte = std::fgetc(stdin);
  // A signal breaks off the read.
  CheckSignal();
  if (byte == EOF) return false;
  const char key = byte == '\n' ? '\r' : static_cast<char>(byte);
  // A terminal tells of no key being let go: each key is pressed and released at once.
  platform::PushKeyEvent(std::string(1, key), false, false, false, false);
  platform::PushKeyEvent(std::string(1, key), false, false, false, true);
  return true;
}

void TerminalHost::BeforePoll(uint32_t /*tick*/) { CheckSignal(); }

void TerminalHost::OutputFailed(const std::string& file, const std::string& text) {
  ReportOutputFailure(file, text);
}

void TerminalHost::ConsoleLine(const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  // Without the flush, a piped line could sit in the buffer while AwaitInput blocks.
  std::fflush(stdout);
}

}  // namespace host

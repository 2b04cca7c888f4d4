// kardo-modes: lists the modes of an emulated display adapter, one line each, as the
// graphics library describes them. A terminal program: no window, keys come from
// standard input.
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/host.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "svga/svga.h"

namespace {

constexpr const char* kUsage = "usage: kardo-modes [--adapter svga|vga|novbe]\n";

// Keys are the bytes of standard input, one per wait; console lines go to standard output.
// Time is virtual: nothing here waits on the clock.
class TerminalHost : public platform::Host {
 public:
  void BeforePoll(uint32_t /*tick*/) override {}

  bool AwaitInput(uint32_t /*tick*/) override {
    const int byte = std::fgetc(stdin);
    if (byte == EOF) return false;
    // The Enter key of a line-buffered terminal arrives as a line feed; the PC's Enter key
    // gives a carriage return.
    const char key = byte == '\n' ? '\r' : static_cast<char>(byte);
    platform::PushKey(std::string(1, key));
    return true;
  }

  uint64_t NowMicros() override { return now_; }
  void SleepUntilMicros(uint64_t deadline) override {
    if (deadline > now_) now_ = deadline;
  }

  void ConsoleLine(const std::string& line) override {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
  }

 private:
  uint64_t now_ = 0;  // virtual microseconds
};

int ListModes() {
  for (int16_t n = 0;; ++n) {
    const std::string text = svga::ModeDescription(n);
    if (text.empty()) return 0;
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::string adapter = "svga";
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--adapter" && i + 1 < argc) {
      adapter = argv[++i];
    } else if (arg.rfind("--adapter=", 0) == 0) {
      adapter = arg.substr(10);
    } else if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else {
      std::fprintf(stderr, "kardo-modes: unknown option '%s'\n%s", arg.c_str(), kUsage);
      return 2;
    }
  }
  platform::AdapterProfile profile;
  if (!platform::ProfileByName(adapter, profile)) {
    std::fprintf(stderr, "kardo-modes: unknown adapter '%s'\n%s", adapter.c_str(), kUsage);
    return 2;
  }

  TerminalHost host;
  platform::SetHost(&host);
  int exit_code;
  try {
    platform::ResetMachine(profile);
    exit_code = ListModes();
  } catch (const platform::ProgramEnd& end) {
    exit_code = end.exit_code;
  }
  std::fflush(stdout);
  platform::SetHost(nullptr);
  return exit_code;
}

// What the fuzz entry points share: a scratch directory of the process as the current
// one, the input written there as a file, a freshly reset machine in a chosen pixel kind,
// and the program's end taken as an ordinary outcome.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "imaging/imaging.h"
#include "platform/files.h"
#include "platform/host.h"
#include "platform/machine.h"
#include "svga/svga.h"

namespace fuzz {

// The readers open files of the current directory: each process works in a directory of
// its own, entered once.
inline void EnterScratchDirectory() {
  static const bool entered = [] {
    char path[] = "/tmp/kardo_fuzz_XXXXXX";
    if (mkdtemp(path) == nullptr || chdir(path) != 0) std::abort();
    return true;
  }();
  (void)entered;
}

// No input ever comes, time stands still, and console lines go nowhere (the level's error
// report would fill the fuzzer's log).
class SilentHost : public platform::Host {
 public:
  void BeforePoll(uint32_t) override {}
  bool AwaitInput(uint32_t) override { return false; }
  uint64_t NowMicros() override { return now_; }
  void SleepUntilMicros(uint64_t deadline) override { now_ = std::max(now_, deadline); }
  void ConsoleLine(const std::string&) override {}

 private:
  uint64_t now_ = 0;  // virtual time, moved on only by sleeping
};

inline platform::Host& QuietHost() {
  static SilentHost host;
  return host;
}

inline void WriteInput(const char* name, const uint8_t* data, size_t size) {
  std::FILE* file = std::fopen(name, "wb");
  if (file == nullptr) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, file) != size) std::abort();
  std::fclose(file);
}

// A fresh machine in 320 x 200 of pixel kind 0 (8-bit palette), 1 (15-bit), 2 (16-bit) or
// 3 (32-bit). The adapter is the default one cut to 256 KB, which still holds a 32-bit
// page: every reset and mode set clears video memory, and a small one keeps runs fast.
inline void SetUpMachine(int kind) {
  static const platform::AdapterProfile profile = [] {
    platform::AdapterProfile p = platform::SvgaProfile();
    p.memory_bytes = 256u << 10;
    std::erase_if(p.modes, [&](const platform::ModeEntry& m) {
      const uint32_t bytes = m.bits_per_pixel == 8 ? 1 : m.bits_per_pixel == 32 ? 4 : 2;
      return uint32_t{m.width} * m.height * bytes > p.memory_bytes;
    });
    return p;
  }();
  platform::SetHost(&QuietHost());
  platform::ResetMachine(profile);
  svga::ResetGraphics();
  imaging::ResetReaders();
  static const int16_t depths[] = {8, 15, 16, 32};
  int16_t depth = depths[kind & 3];
  const int16_t width = 320, height = 200;
  svga::SetVesaMode(width, height, depth);
}

// Runs part of the program. Its end (a fatal message, which with no input to come ends the
// program at its key wait) is an outcome like any other.
template <typename Work>
void RunProgram(Work work) {
  try {
    work();
  } catch (const platform::ProgramEnd&) {
  }
  platform::CloseAllFiles();
}

// The first input byte chooses the pixel kind (bits 0-1) and the placement (bits 2-3).
// The reader's file is the input with that byte set back to the format's own first byte
// ("B", "G", 0Ah), so that every seed file stays a valid start and mutations of the byte
// explore the kinds and placements instead.
struct Choice {
  int kind;
  int placement;
};
inline Choice ChooseFrom(uint8_t first, uint8_t format_first) {
  const uint8_t bits = first ^ format_first;
  return Choice{bits & 3, (bits >> 2) & 3};
}

}  // namespace fuzz

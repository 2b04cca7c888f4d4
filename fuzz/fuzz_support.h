// What the fuzz entry points share: the input written as a file in a scratch directory, a
// freshly reset machine in a chosen pixel kind, and the program's end taken as an ordinary
// outcome.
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

// The directory and what the program left in it go when the process ends normally.
inline void RemoveScratchDirectory();

// The inputs lie in a scratch directory of the process's own, made once in $TMPDIR (or
// /tmp; an engine that kills its runs leaves it behind there), and the program is given
// their full paths: the current directory stays where the engine started, so the corpus
// folders, crash files and logs it names relative to it land where it expects them.
inline const std::string& ScratchDirectory() {
  static const std::string* const path = [] {  // outlives exit, for the removal
    const char* const tmp = std::getenv("TMPDIR");
    std::string made = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
    made += "/kardo_fuzz_XXXXXX";
    if (mkdtemp(made.data()) == nullptr) std::abort();
    std::atexit(RemoveScratchDirectory);
    return new std::string(made);
  }();
  return *path;
}

// The names used in the scratch directory, removed with it.
inline std::vector<std::string>& ScratchNames() {
  static std::vector<std::string>* names = new std::vector<std::string>;  // outlives exit
  return *names;
}

inline void RemoveScratchDirectory() {
  for (const std::string& name : ScratchNames()) {
    std::remove((ScratchDirectory() + "/" + name).c_str());
  }
  rmdir(ScratchDirectory().c_str());
}

// The full path of the file `name` in the scratch directory, for the program to read or
// write.
inline std::string ScratchPath(const std::string& name) {
  std::vector<std::string>& names = ScratchNames();
  if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
  return ScratchDirectory() + "/" + name;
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

// Writes the input as the file `name` of the scratch directory; returns its full path.
inline std::string WriteInput(const char* name, const uint8_t* data, size_t size) {
  const std::string path = ScratchPath(name);
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, file) != size) std::abort();
  std::fclose(file);
  return path;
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

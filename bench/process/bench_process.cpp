// Whole programs, started as a user starts them, beside a program that does the same with
// SDL2 in the same run:
// - start-up to the first frame: `kardo --headless --ticks 1` beside a program that only
//   starts SDL2 and stops;
// - a 1024 x 768 24-bit BMP shown in the 1024 x 768 32-bit mode: `kardo-view --headless`
//   beside a program that reads it with SDL_LoadBMP.
// The variants take turns, and the fastest turn of each counts, the one least disturbed
// by the other work of a shared machine.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench_support.h"

namespace {

const char kPicture[] = "bench24.bmp";

void Run(benchmark::State& state, std::vector<std::string> args) {
  for (auto _ : state) {
    if (!bench::RunProgram(args)) {
      state.SkipWithError(("failed: " + args[0]).c_str());
      break;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  const bench::ScratchDirectory scratch;
  if (!scratch.ok()) return 1;
  bench::CopyGameFiles();
  bench::WriteBmp(kPicture, 1024, 768, 24);

  const std::vector<std::pair<const char*, std::vector<std::string>>> programs = {
      {"kardo --headless --ticks 1", {KARDO_PROGRAM, "--headless", "--ticks", "1"}},
      {"SDL2 start only", {KARDO_SDL_PEER, "start"}},
      {"kardo-view 1024x768x24 in 1024x768x32",
       {KARDO_VIEW_PROGRAM, "--headless", "--mode", "1024x768x32", kPicture}},
      {"SDL_LoadBMP 1024x768x24", {KARDO_SDL_PEER, "load", kPicture}},
  };
  for (int turn = 0; turn < 5; ++turn) {
    for (const auto& [name, args] : programs) {
      benchmark::RegisterBenchmark(name, Run, args)
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime()
          ->Iterations(20);
    }
  }

  benchmark::Initialize(&argc, argv);
  bench::FastestReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nRatios (fastest turns, real time of the whole process, same run):\n");
  const auto print = [&](const char* what, const char* ours, const char* peer, const char* goal) {
    const double ratio = reporter.Ratio(ours, peer);
    if (ratio > 0) std::printf("  %-52s %6.2f x   (%s)\n", what, ratio, goal);
  };
  print("start-up to the first frame / SDL2 start only", "kardo --headless --ticks 1",
        "SDL2 start only", "goal: 1.5");
  print("kardo-view 1024x768x24 BMP / SDL_LoadBMP program", "kardo-view 1024x768x24 in 1024x768x32",
        "SDL_LoadBMP 1024x768x24", "goal: below 1");
  benchmark::Shutdown();
  return 0;
}

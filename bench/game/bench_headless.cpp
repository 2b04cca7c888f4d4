// A headless game as kardo runs it (the program entry, the headless host, a script that
// plays on after every lost ball), with and without the per-frame trace: the trace must
// not slow a headless run by more than a tenth. And the same game as a program that steers
// with keys and pads, beside one that does not, with the step a window takes per poll
// while a key is held: steering must cost a headless frame nothing measurable.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/app_trace.h"
#include "bench/bench_support.h"
#include "game/game.h"
#include "host/program.h"
#include "host/steering.h"

namespace {

namespace fs = std::filesystem;

constexpr int kTicks = 5000;

// kardo's program: the game, with the trace opened before it and closed after it.
host::Program KardoProgram(const std::string& trace, bool steering = true) {
  host::Program program;
  program.info.name = "kardo";
  program.info.steering = steering;
  program.prepare = [trace](std::string& error) {
    return trace.empty() || app::OpenTrace(trace, error);
  };
  program.main = [] { game::GameStart(); };
  program.finish = [] { app::CloseTrace(); };
  return program;
}

void RunGame(benchmark::State& bench, bool traced, bool steering) {
  const std::string trace = traced ? (fs::current_path() / "trace.csv").string() : "";
  const host::Program program = KardoProgram(trace, steering);
  const std::vector<std::string> args = {"--headless", "--script", "script.txt", "--ticks",
                                         std::to_string(kTicks)};
  for (auto _ : bench) {
    if (host::RunMain(args, program) != 0) {
      bench.SkipWithError("the game did not run to its tick limit");
      break;
    }
  }
  // One frame per keyboard poll in play.
  bench.SetItemsProcessed(static_cast<int64_t>(bench.iterations()) * kTicks);
}

// What a window adds to each poll while an arrow key is held: a step of steering.
void SteerStep(benchmark::State& bench) {
  host::Steering steer{host::SteeringOptions{}};
  uint64_t now = 0;
  steer.Key(1, true, now);
  int64_t moved = 0;
  for (auto _ : bench) {
    now += 300;  // a poll every 0.3 ms, a headless game's pace
    const host::SteerStep step = steer.Advance(now, 321);
    moved += step.dx;
    benchmark::DoNotOptimize(moved);
  }
  bench.SetItemsProcessed(bench.iterations());
}

}  // namespace

int main(int argc, char** argv) {
  const bench::ScratchDirectory scratch;
  if (!scratch.ok()) return 1;
  bench::CopyGameFiles();
  {
    // The mouse still at 150, a space every 20 polls: after each lost ball play goes on.
    std::ofstream script("script.txt");
    script << "0 mouse 150 100\n";
    for (int tick = 1; tick < kTicks; tick += 20) script << tick << " key space\n";
  }

  // The machine may be busy with other work: the two variants take turns, nine times each,
  // and the fastest turn of each counts, the one least disturbed.
  for (int turn = 0; turn < 9; ++turn) {
    for (const bool traced : {false, true}) {
      benchmark::RegisterBenchmark(traced ? "headless game with --trace" : "headless game", RunGame,
                                   traced, true)
          ->Unit(benchmark::kMillisecond)
          ->Iterations(4);
    }
    benchmark::RegisterBenchmark("headless game of a program without steering", RunGame, false,
                                 false)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(4);
    benchmark::RegisterBenchmark("steering step", SteerStep);
  }

  benchmark::Initialize(&argc, argv);
  // Processor time of the whole process (the trace's flusher thread included): on a shared
  // machine the real time of the same run swings by a fifth.
  bench::FastestReporter reporter(bench::FastestReporter::kProcessorTime);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double plain = reporter.fastest["headless game"];
  const double traced = reporter.fastest["headless game with --trace"];
  // The time of a run with the trace over the time without: frames per second without over
  // frames per second with.
  if (plain > 0 && traced > 0)
    std::printf(
        "headless game, fastest turns: processor time with --trace / without = %.3f\n",
        traced / plain);
  const double unsteered = reporter.fastest["headless game of a program without steering"];
  const double step = reporter.fastest["steering step"];
  if (plain > 0 && unsteered > 0)
    std::printf(
        "headless game, fastest turns: processor time of kardo (steering) / of a "
        "program without steering = %.3f\n",
        plain / unsteered);
  // A window's frame with a key held: the frame's time and one step more.
  if (plain > 0 && step > 0)
    std::printf(
        "a steering step per frame, against a headless frame: %.5f (%.1f ns of "
        "%.0f ns)\n",
        step / (plain / kTicks), step * 1e9, plain / kTicks * 1e9);
  benchmark::Shutdown();
  return 0;
}

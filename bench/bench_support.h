// What the benchmarks share: a reporter that keeps every benchmark's time for the ratios
// printed after the run, and a scratch folder as the current directory (the emulated PC
// reads its files from there).
#pragma once

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace bench {

// Keeps each benchmark's time per iteration (seconds) while printing as usual.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Iteration && run.iterations > 0) {
        times[run.benchmark_name()] = run.real_accumulated_time / run.iterations;
      }
    }
  }
  // Time of `ours` over time of `peer`; 0 when either did not run.
  double Ratio(const std::string& ours, const std::string& peer) const {
    const auto a = times.find(ours), b = times.find(peer);
    if (a == times.end() || b == times.end() || a->second <= 0 || b->second <= 0) return 0;
    return a->second / b->second;
  }
  std::map<std::string, double> times;
};

// A fresh folder made the current directory for the object's lifetime, then removed.
class ScratchDirectory {
 public:
  ScratchDirectory() : previous_(std::filesystem::current_path()) {
    std::string pattern = (std::filesystem::temp_directory_path() / "kardo_bench_XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) return;
    path_ = pattern;
    std::filesystem::current_path(path_);
  }
  ~ScratchDirectory() {
    if (path_.empty()) return;
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;
  bool ok() const { return !path_.empty(); }
  const std::string& path() const { return path_; }

 private:
  std::filesystem::path previous_;
  std::string path_;
};

}  // namespace bench

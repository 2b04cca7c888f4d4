// What the benchmarks share: a reporter that keeps every benchmark's time for the ratios
// printed after the run, a scratch folder as the current directory (the emulated PC
// reads its files from there), a writer of test pictures and a starter of programs.
#pragma once

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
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

// Copies the game's level and artwork from the tree's assets/ into the current directory,
// for a benchmark that plays the game there.
inline void CopyGameFiles() {
  for (const char* name :
       {"scorebar.bmp", "titbalk.bmp", "underbar.bmp", "bALL.bmp", "block.bmp", "lv1.txt"})
    std::filesystem::copy_file(std::filesystem::path(KARDO_SOURCE_DIR) / "assets" / name, name);
}

namespace detail {
inline void Put(std::vector<uint8_t>& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}
}  // namespace detail

// Writes a bottom-up, uncompressed BMP of 8 or 24 bits with a deterministic picture.
inline void WriteBmp(const char* name, int width, int height, int bits) {
  using detail::Put;
  const uint32_t stride = (static_cast<uint32_t>(width) * bits / 8 + 3) / 4 * 4;
  const uint32_t table = bits == 8 ? 1024 : 0;
  const uint32_t offset = 54 + table;
  std::vector<uint8_t> out;
  out.push_back('B');
  out.push_back('M');
  Put(out, offset + stride * height, 4);  // file size
  Put(out, 0, 4);                         // reserved
  Put(out, offset, 4);                    // pixel data offset
  Put(out, 40, 4);                        // information header size
  Put(out, static_cast<uint32_t>(width), 4);
  Put(out, static_cast<uint32_t>(height), 4);
  Put(out, 1, 2);  // planes
  Put(out, static_cast<uint32_t>(bits), 2);
  Put(out, 0, 4);  // uncompressed
  Put(out, stride * height, 4);
  Put(out, 0, 16);  // resolutions, colours used, important colours
  for (uint32_t i = 0; i < table / 4; ++i) {
    out.insert(out.end(), {static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i),
                           static_cast<uint8_t>(i * 7), 0});
  }
  for (int row = 0; row < height; ++row) {
    const size_t start = out.size();
    for (int x = 0; x < width; ++x) {
      if (bits == 8) {
        out.push_back(static_cast<uint8_t>(x * 3 + row * 5));
      } else {
        out.insert(out.end(), {static_cast<uint8_t>(x + row), static_cast<uint8_t>(x * 2),
                               static_cast<uint8_t>(row * 3)});
      }
    }
    out.resize(start + stride, 0);
  }
  std::ofstream(name, std::ios::binary)
      .write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
}

// Writes the readers' benchmark pictures, `width` x `height`, as each of `names` in the
// current directory (bench/imaging/bench_pictures.py says how); false, with a line on
// standard error, when Pillow could not.
inline bool WritePictures(int width, int height, const std::vector<std::string>& names) {
  std::string command = std::string("/usr/bin/python3 '") + KARDO_SOURCE_DIR +
                        "/bench/imaging/bench_pictures.py' " + std::to_string(width) + " " +
                        std::to_string(height);
  for (const std::string& name : names) command += " '" + name + "'";
  if (std::system(command.c_str()) == 0) return true;
  std::fprintf(stderr, "Pillow could not write the benchmark pictures\n");
  return false;
}

// Runs a program to its end with its output thrown away; true when it exited with 0.
inline bool RunProgram(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t child = 0;
  const int failed = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) return false;
  int status = 0;
  if (waitpid(child, &status, 0) != child) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Keeps the fastest turn of each benchmark function (time per iteration) while printing as
// usual: on a shared machine the fastest turn is the least disturbed one. Real time by
// default; processor time of the whole process (its threads included) where the real time
// of the same run swings too much on a shared machine.
class FastestReporter : public benchmark::ConsoleReporter {
 public:
  enum Clock { kRealTime, kProcessorTime };
  explicit FastestReporter(Clock clock = kRealTime) : clock_(clock) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.iterations == 0) continue;
      const double total =
          clock_ == kRealTime ? run.real_accumulated_time : run.cpu_accumulated_time;
      const double time = total / static_cast<double>(run.iterations);
      double& best = fastest[run.run_name.function_name];
      if (best == 0 || time < best) best = time;
    }
  }
  double Ratio(const std::string& ours, const std::string& peer) const {
    const auto a = fastest.find(ours), b = fastest.find(peer);
    if (a == fastest.end() || b == fastest.end() || a->second <= 0 || b->second <= 0) return 0;
    return a->second / b->second;
  }
  std::map<std::string, double> fastest;

 private:
  Clock clock_;
};

}  // namespace bench

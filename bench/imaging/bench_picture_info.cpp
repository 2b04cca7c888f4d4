// What PictureInfo costs beside decoding: a 1024 x 768 picture as BMP (8 and 24 bits),
// GIF87a and PCX, PictureInfo against the reader that draws it in the 1024 x 768 mode of
// its kind, and stb_image's stbi_info against its stbi_load on the same file as the peer's
// figure. Pillow writes the files at start-up. At the end the ratios are printed.
#include <benchmark/benchmark.h>
#include <stb_image.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/bench_support.h"
#include "bench/imaging/stb_peer.h"
#include "imaging/imaging.h"
#include "platform/machine.h"
#include "svga/svga.h"

namespace {

// bench/imaging/bench_pictures.py's picture in 24 bits (true.bmp) and reduced to 256
// colours (the others).
struct File {
  const char* name;
  int16_t depth;  // of the mode the reader draws it in
};
// Benchmarks keep pointers into this array until they run, so it must outlive registration.
// true.bmp holds 24-bit pixels but is drawn in a 32-bit mode.
const File kFiles[] = {{"eight.bmp", 8}, {"true.bmp", 32}, {"picture.gif", 8}, {"picture.pcx", 8}};

void SetMode(int16_t depth) {
  platform::ResetMachine(platform::SvgaProfile());
  svga::SetVesaMode(1024, 768, depth);
}

// The mode is set before the loop, so its cost stays out of the timing.
void PictureInfo(benchmark::State& state, const File* file) {
  SetMode(file->depth);
  for (auto _ : state) {
    const imaging::PictureDetails details = imaging::PictureInfo(file->name);
    if (!details.ok()) {
      state.SkipWithError(details.error.c_str());
      break;
    }
    benchmark::DoNotOptimize(details.width);
  }
}

void Decode(benchmark::State& state, const File* file) {
  SetMode(file->depth);
  // The last four characters choose the reader: "picture.gif" has 11, so substr(7) gives ".gif". A
  // name shorter than four would make the subtraction wrap and substr throw.
  const std::string extension = std::string(file->name).substr(std::string(file->name).size() - 4);
  const int16_t origin = 0, right = 1024, bottom = 768;
  for (auto _ : state) {
    std::string name = file->name;
    if (extension == ".gif") {
      imaging::LoadGif(name, right, bottom);
    } else if (extension == ".pcx") {
      imaging::LoadPcx(name, origin, origin);
    } else {
      // Both BMP files come here; only the mode depth set above differs.
      imaging::LoadBmp(name, origin, origin);
    }
    // The reader's result is not held in a local variable, so the compiler is told that memory may
    // be observed and must keep the writes.
    benchmark::ClobberMemory();
  }
}

// No SetMode here or in StbLoad: stb_image works on the file alone, without the emulated machine.
void StbInfo(benchmark::State& state, const File* file) {
  for (auto _ : state) {
    int width = 0, height = 0, channels = 0;
    if (!stbi_info(file->name, &width, &height, &channels)) {
      state.SkipWithError(stbi_failure_reason());
      break;
    }
    benchmark::DoNotOptimize(width);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // The emulated PC reads its files from the current directory.
  const bench::ScratchDirectory scratch;
  if (!scratch.ok()) return 1;
  if (!bench::WritePictures(1024, 768, {"true.bmp", "eight.bmp", "picture.gif", "picture.pcx"}))
    return 1;

  for (const File& file : kFiles) {
    const std::string name = file.name;
    benchmark::RegisterBenchmark(("PictureInfo/" + name).c_str(), PictureInfo, &file);
    benchmark::RegisterBenchmark(("Load/" + name).c_str(), Decode, &file);
    // stb_image has no PCX reader.
    if (name != "picture.pcx") {
      benchmark::RegisterBenchmark(("stbi_info/" + name).c_str(), StbInfo, &file);
      benchmark::RegisterBenchmark(("stbi_load/" + name).c_str(), bench::StbLoad, file.name);
    }
  }

  benchmark::Initialize(&argc, argv);
  bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  for (const File& file : kFiles) {
    const std::string name = file.name;
    const double info = reporter.times["PictureInfo/" + name];
    const double load = reporter.times["Load/" + name];
    const double stb_info = reporter.times["stbi_info/" + name];
    const double stb_load = reporter.times["stbi_load/" + name];
    if (info > 0 && load > 0)
      std::printf("%-12s PictureInfo / decoding = %.5f (%.0f times faster)", file.name,
                  info / load, load / info);
    if (stb_info > 0 && stb_load > 0)
      std::printf("   stbi_info / stbi_load = %.5f", stb_info / stb_load);
    if (info > 0 && load > 0) std::printf("\n");
  }
  benchmark::Shutdown();
  return 0;
}

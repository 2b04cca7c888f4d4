// LoadBmp beside SDL_LoadBMP and stbi_load on the same files, read from disk in one run:
// a 320 x 200 8-bit picture drawn in the 320 x 200 palette mode, and a 1024 x 768 24-bit
// picture drawn in the 1024 x 768 32-bit mode. At the end the ratios are printed.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <stb_image.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "bench/imaging/stb_peer.h"
#include "core/core.h"
#include "imaging/imaging.h"
#include "platform/files.h"
#include "platform/machine.h"
#include "svga/svga.h"

namespace {

const char kEightBit[] = "bench8.bmp";
const char kTrueColour[] = "bench24.bmp";

void SetMode(int16_t width, int16_t height, int16_t depth) {
  platform::ResetMachine(platform::SvgaProfile());
  svga::ResetGraphics();
  imaging::ResetReaders();
  svga::SetVesaMode(width, height, depth);
}

void KardoLoadBmp(benchmark::State& state, const char* file, int16_t width, int16_t height,
                  int16_t depth) {
  SetMode(width, height, depth);
  const int16_t origin = 0;
  for (auto _ : state) {
    std::string name = file;
    imaging::LoadBmp(name, origin, origin);
    benchmark::ClobberMemory();
  }
}

// The part of LoadBmp that belongs to the emulated PC's file layer: opening the file
// (which takes it into memory) and closing it again.
void FileOpenClose(benchmark::State& state, const char* file) {
  platform::ResetMachine(platform::SvgaProfile());
  svga::ResetGraphics();
  imaging::ResetReaders();
  for (auto _ : state) {
    const int16_t number = platform::FreeFile();
    platform::OpenBinaryForReading(file, number);
    benchmark::DoNotOptimize(platform::FileLength(number));
    platform::CloseFile(number);
  }
}

// The floor of a picture shown in place: the file read into memory, and its pixels
// written once into video memory (as many bytes as the mode's page holds).
void FloorReadWrite(benchmark::State& state, const char* file, size_t screen_bytes) {
  std::vector<uint8_t> bytes(std::filesystem::file_size(file));
  std::vector<uint8_t> screen(screen_bytes);
  for (auto _ : state) {
    std::FILE* in = std::fopen(file, "rb");
    if (in == nullptr || std::fread(bytes.data(), 1, bytes.size(), in) != bytes.size()) {
      if (in != nullptr) std::fclose(in);
      state.SkipWithError("cannot read the picture");
      break;
    }
    std::fclose(in);
    std::memcpy(screen.data(), bytes.data() + (bytes.size() - screen_bytes * 3 / 4),
                screen_bytes * 3 / 4);
    std::memcpy(screen.data() + screen_bytes * 3 / 4, bytes.data(), screen_bytes / 4);
    benchmark::DoNotOptimize(screen.data());
    benchmark::ClobberMemory();
  }
}

void SdlLoadBmp(benchmark::State& state, const char* file) {
  for (auto _ : state) {
    SDL_Surface* surface = SDL_LoadBMP(file);
    if (!surface) {
      state.SkipWithError(SDL_GetError());
      break;
    }
    benchmark::DoNotOptimize(surface->pixels);
    SDL_FreeSurface(surface);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // The emulated PC reads its files from the current directory.
  const bench::ScratchDirectory scratch;
  if (!scratch.ok()) return 1;
  bench::WriteBmp(kEightBit, 320, 200, 8);
  bench::WriteBmp(kTrueColour, 1024, 768, 24);

  benchmark::RegisterBenchmark("LoadBmp/320x200x8", KardoLoadBmp, kEightBit, 320, 200, 8);
  benchmark::RegisterBenchmark("SDL_LoadBMP/320x200x8", SdlLoadBmp, kEightBit);
  benchmark::RegisterBenchmark("stbi_load/320x200x8", bench::StbLoad, kEightBit);
  benchmark::RegisterBenchmark("LoadBmp/1024x768x24", KardoLoadBmp, kTrueColour, 1024, 768, 32);
  benchmark::RegisterBenchmark("file open and close/1024x768x24", FileOpenClose, kTrueColour);
  benchmark::RegisterBenchmark("floor: read + one 3 MB write/1024x768x24", FloorReadWrite,
                               kTrueColour, size_t{1024 * 768 * 4});
  benchmark::RegisterBenchmark("SDL_LoadBMP/1024x768x24", SdlLoadBmp, kTrueColour);
  benchmark::RegisterBenchmark("stbi_load/1024x768x24", bench::StbLoad, kTrueColour);

  benchmark::Initialize(&argc, argv);
  bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  for (const char* picture : {"320x200x8", "1024x768x24"}) {
    const std::string size = picture;
    const double ours = reporter.times["LoadBmp/" + size];
    const double sdl = reporter.times["SDL_LoadBMP/" + size];
    const double stb = reporter.times["stbi_load/" + size];
    if (ours > 0 && sdl > 0 && stb > 0) {
      std::printf("%-12s LoadBmp / SDL_LoadBMP = %.2f   LoadBmp / stbi_load = %.2f\n", picture,
                  ours / sdl, ours / stb);
    }
  }
  const double floor = reporter.times["floor: read + one 3 MB write/1024x768x24"];
  const double ours = reporter.times["LoadBmp/1024x768x24"];
  if (ours > 0 && floor > 0)
    std::printf("1024x768x24  LoadBmp / floor (read + one 3 MB write) = %.2f\n", ours / floor);
  benchmark::Shutdown();
  return 0;
}

// LoadBmp beside SDL_LoadBMP and stbi_load on the same files, read from disk in one run:
// a 320 x 200 8-bit picture drawn in the 320 x 200 palette mode, and a 1024 x 768 24-bit
// picture drawn in the 1024 x 768 32-bit mode. At the end the ratios are printed.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <stb_image.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "core/core.h"
#include "imaging/imaging.h"
#include "platform/files.h"
#include "platform/machine.h"
#include "svga/svga.h"

namespace {

const char kEightBit[] = "bench8.bmp";
const char kTrueColour[] = "bench24.bmp";

void Put(std::vector<uint8_t>& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// Writes a bottom-up, uncompressed BMP with a deterministic picture.
void WriteBmp(const char* name, int width, int height, int bits) {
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

void StbLoad(benchmark::State& state, const char* file) {
  for (auto _ : state) {
    int width = 0, height = 0, channels = 0;
    unsigned char* pixels = stbi_load(file, &width, &height, &channels, 0);
    if (!pixels) {
      state.SkipWithError(stbi_failure_reason());
      break;
    }
    benchmark::DoNotOptimize(pixels);
    stbi_image_free(pixels);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // The emulated PC reads its files from the current directory.
  const bench::ScratchDirectory scratch;
  if (!scratch.ok()) return 1;
  WriteBmp(kEightBit, 320, 200, 8);
  WriteBmp(kTrueColour, 1024, 768, 24);

  benchmark::RegisterBenchmark("LoadBmp/320x200x8", KardoLoadBmp, kEightBit, 320, 200, 8);
  benchmark::RegisterBenchmark("SDL_LoadBMP/320x200x8", SdlLoadBmp, kEightBit);
  benchmark::RegisterBenchmark("stbi_load/320x200x8", StbLoad, kEightBit);
  benchmark::RegisterBenchmark("LoadBmp/1024x768x24", KardoLoadBmp, kTrueColour, 1024, 768, 32);
  benchmark::RegisterBenchmark("file open and close/1024x768x24", FileOpenClose, kTrueColour);
  benchmark::RegisterBenchmark("SDL_LoadBMP/1024x768x24", SdlLoadBmp, kTrueColour);
  benchmark::RegisterBenchmark("stbi_load/1024x768x24", StbLoad, kTrueColour);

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
  benchmark::Shutdown();
  return 0;
}

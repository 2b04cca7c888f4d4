// LoadGif beside giflib (DGifSlurp) and stb_image (stbi_load), and LoadPcx beside
// SDL2_image (IMG_LoadPCX_RW), on the same files read from disk in one run: a 320 x 200
// picture drawn in the 320 x 200 palette mode and a 1024 x 768 picture drawn in the
// 1024 x 768 palette mode. Pillow writes the files at start-up from a fixed pattern. At the
// end the ratios are printed.
#include <SDL.h>
#include <SDL_image.h>
#include <benchmark/benchmark.h>
#include <gif_lib.h>
#include <stb_image.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "bench/imaging/stb_peer.h"
#include "imaging/imaging.h"
#include "platform/machine.h"
#include "svga/svga.h"

namespace {

// The pictures are bench/imaging/bench_pictures.py's, reduced to 256 colours and saved as
// GIF (GIF87a, interlaced: Pillow's choice) and as PCX.
struct Size {
  const char* label;  // as the benchmarks are named
  int16_t width, height;
  const char* gif;
  const char* pcx;
};
const Size kSizes[] = {{"320x200", 320, 200, "bench320.gif", "bench320.pcx"},
                       {"1024x768", 1024, 768, "bench1024.gif", "bench1024.pcx"}};

void SetMode(int16_t width, int16_t height) {
  platform::ResetMachine(platform::SvgaProfile());
  svga::ResetGraphics();
  imaging::ResetReaders();
  int16_t depth = 8;
  svga::SetVesaMode(width, height, depth);
}

void KardoLoadGif(benchmark::State& state, const Size* size) {
  SetMode(size->width, size->height);
  for (auto _ : state) {
    std::string name = size->gif;
    imaging::LoadGif(name, size->width, size->height);
    benchmark::ClobberMemory();
  }
}

void KardoLoadPcx(benchmark::State& state, const Size* size) {
  SetMode(size->width, size->height);
  const int16_t origin = 0;
  for (auto _ : state) {
    std::string name = size->pcx;
    imaging::LoadPcx(name, origin, origin);
    benchmark::ClobberMemory();
  }
}

void GiflibSlurp(benchmark::State& state, const Size* size) {
  for (auto _ : state) {
    int error = 0;
    GifFileType* gif = DGifOpenFileName(size->gif, &error);
    if (!gif || DGifSlurp(gif) != GIF_OK) {
      state.SkipWithError("giflib could not read the file");
      if (gif) DGifCloseFile(gif, &error);
      break;
    }
    benchmark::DoNotOptimize(gif->SavedImages[0].RasterBits);
    DGifCloseFile(gif, &error);
  }
}

void SdlImageLoadPcx(benchmark::State& state, const Size* size) {
  for (auto _ : state) {
    SDL_RWops* file = SDL_RWFromFile(size->pcx, "rb");
    SDL_Surface* surface = file ? IMG_LoadPCX_RW(file) : nullptr;
    if (file) SDL_RWclose(file);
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
  for (const Size& size : kSizes)
    if (!bench::WritePictures(size.width, size.height, {size.gif, size.pcx})) return 1;

  for (const Size& size : kSizes) {
    const std::string label = size.label;
    benchmark::RegisterBenchmark(("LoadGif/" + label).c_str(), KardoLoadGif, &size);
    benchmark::RegisterBenchmark(("DGifSlurp/" + label).c_str(), GiflibSlurp, &size);
    benchmark::RegisterBenchmark(("stbi_load/" + label).c_str(), bench::StbLoad, size.gif);
  }
  for (const Size& size : kSizes) {
    const std::string label = size.label;
    benchmark::RegisterBenchmark(("LoadPcx/" + label).c_str(), KardoLoadPcx, &size);
    benchmark::RegisterBenchmark(("IMG_LoadPCX_RW/" + label).c_str(), SdlImageLoadPcx, &size);
  }

  benchmark::Initialize(&argc, argv);
  bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  for (const Size& size : kSizes) {
    const std::string label = size.label;
    const double gif = reporter.times["LoadGif/" + label];
    const double giflib = reporter.times["DGifSlurp/" + label];
    const double stb = reporter.times["stbi_load/" + label];
    const double pcx = reporter.times["LoadPcx/" + label];
    const double sdl = reporter.times["IMG_LoadPCX_RW/" + label];
    if (gif > 0 && giflib > 0 && stb > 0) {
      std::printf("%-9s LoadGif / DGifSlurp = %.2f   LoadGif / stbi_load = %.2f\n", size.label,
                  gif / giflib, gif / stb);
    }
    if (pcx > 0 && sdl > 0) {
      std::printf("%-9s LoadPcx / IMG_LoadPCX_RW = %.2f\n", size.label, pcx / sdl);
    }
  }
  benchmark::Shutdown();
  return 0;
}

// The core's hot paths beside the same work done by memset, a plain array loop and
// SDL2's 8-bit colour-keyed blitter, in one run, with the ratios printed at the end.
//
// The drawing goes to page 1 of the svga adapter's 320 x 200 x 8 mode, as the game's does:
// that page crosses the first bank boundary, so the window moves as in play. The same
// work on page 0, which lies wholly in bank 0, shows the core's own cost without the
// emulated BIOS's window moves, which are measured on their own.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "core/core.h"
#include "platform/machine.h"

namespace {

constexpr int kWidth = 320, kHeight = 200;
constexpr int kBrickW = 24, kBrickH = 10;
constexpr int kBricks = 195;  // 13 columns of 15 rows

// The 320 x 200 x 8 VBE mode of the svga adapter, with the given page active.
void EnterGameMode(int16_t page = 1) {
  platform::ResetMachine(platform::SvgaProfile());
  core::ResetCore();
  core::DetectVbe();
  core::SetPixelFormat(0);
  core::SetVideoMode(0x120);
  core::SetActivePage(page);
}

// A brick: noise with about a fifth of its pixels 0, as the game's artwork has.
std::vector<uint8_t> BrickPixels() {
  std::vector<uint8_t> p(kBrickW * kBrickH);
  uint32_t seed = 12345;
  for (uint8_t& v : p) {
    seed = seed * 1664525u + 1013904223u;
    v = static_cast<uint8_t>(1 + (seed >> 24) % 255);
    if ((seed >> 8) % 5 == 0) v = 0;
  }
  return p;
}

std::vector<uint8_t> BrickRecord() {
  const std::vector<uint8_t> pixels = BrickPixels();
  std::vector<uint8_t> r(4 + pixels.size());
  const uint16_t w0 = kBrickW - 1, h0 = kBrickH - 1;
  std::memcpy(r.data(), &w0, 2);
  std::memcpy(r.data() + 2, &h0, 2);
  std::memcpy(r.data() + 4, pixels.data(), pixels.size());
  return r;
}

int BrickX(int i) { return (i % 13) * kBrickW; }
int BrickY(int i) { return (i / 13) * kBrickH; }

void ClearScreen(benchmark::State& state) {
  EnterGameMode(static_cast<int16_t>(state.range(0)));
  int32_t colour = 0;
  for (auto _ : state) {
    core::ClearScreen(colour++ & 0xFF);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(ClearScreen)->Arg(1)->Arg(0);

// One bank change: the two window calls of the emulated VBE BIOS.
void WindowMove(benchmark::State& state) {
  EnterGameMode();
  uint16_t bank = 0;
  for (auto _ : state) core::SelectBank(bank ^= 1);
}
BENCHMARK(WindowMove);

// The whole 640 x 480 page of the 32-bit mode (19 banks), in colours whose four bytes
// differ, beside memset of as many bytes.
constexpr size_t kPage32Bytes = 640 * 480 * 4;
void ClearScreen32(benchmark::State& state) {
  platform::ResetMachine(platform::SvgaProfile());
  core::DetectVbe();
  core::SetPixelFormat(3);
  core::SetVideoMode(0x13D);
  int32_t colour = 0x00123456;
  for (auto _ : state) {
    core::ClearScreen(colour);
    colour ^= 0x00FFFFFF;
    benchmark::ClobberMemory();
  }
}
BENCHMARK(ClearScreen32);

void MemsetPage32(benchmark::State& state) {
  std::vector<uint8_t> page(kPage32Bytes);
  int colour = 0;
  for (auto _ : state) {
    std::memset(page.data(), colour++ & 0xFF, page.size());
    benchmark::DoNotOptimize(page.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(MemsetPage32);

void Memset64000(benchmark::State& state) {
  std::vector<uint8_t> page(64000);
  int colour = 0;
  for (auto _ : state) {
    std::memset(page.data(), colour++ & 0xFF, page.size());
    benchmark::DoNotOptimize(page.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(Memset64000);

void PutSpriteKeyed(benchmark::State& state) {
  EnterGameMode(static_cast<int16_t>(state.range(0)));
  core::SetTransparentColor(0);
  const std::vector<uint8_t> brick = BrickRecord();
  for (auto _ : state) {
    for (int i = 0; i < kBricks; ++i) {
      core::PutSprite(static_cast<int16_t>(BrickX(i)), static_cast<int16_t>(BrickY(i)),
                      brick.data());
    }
    benchmark::ClobberMemory();
  }
}
BENCHMARK(PutSpriteKeyed)->Arg(1)->Arg(0);

void PutSpriteOpaque(benchmark::State& state) {
  EnterGameMode();
  core::SetTransparentColor(-1);
  const std::vector<uint8_t> brick = BrickRecord();
  for (auto _ : state) {
    for (int i = 0; i < kBricks; ++i) {
      core::PutSprite(static_cast<int16_t>(BrickX(i)), static_cast<int16_t>(BrickY(i)),
                      brick.data());
    }
    benchmark::ClobberMemory();
  }
}
BENCHMARK(PutSpriteOpaque);

// SDL2's blit of the same bricks between 8-bit surfaces sharing one palette.
void SdlBlit(benchmark::State& state, bool rle) {
  SDL_Surface* screen =
      SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 8, SDL_PIXELFORMAT_INDEX8);
  SDL_Surface* brick =
      SDL_CreateRGBSurfaceWithFormat(0, kBrickW, kBrickH, 8, SDL_PIXELFORMAT_INDEX8);
  if (screen == nullptr || brick == nullptr) {
    state.SkipWithError(SDL_GetError());
    return;
  }
  SDL_SetSurfacePalette(brick, screen->format->palette);
  const std::vector<uint8_t> pixels = BrickPixels();
  SDL_LockSurface(brick);
  for (int y = 0; y < kBrickH; ++y) {
    std::memcpy(static_cast<uint8_t*>(brick->pixels) + y * brick->pitch, &pixels[y * kBrickW],
                kBrickW);
  }
  SDL_UnlockSurface(brick);
  SDL_SetColorKey(brick, SDL_TRUE | (rle ? SDL_RLEACCEL : 0), 0);
  SDL_SetSurfaceRLE(brick, rle ? 1 : 0);
  for (auto _ : state) {
    for (int i = 0; i < kBricks; ++i) {
      SDL_Rect to{BrickX(i), BrickY(i), kBrickW, kBrickH};
      SDL_BlitSurface(brick, nullptr, screen, &to);
    }
    benchmark::ClobberMemory();
  }
  SDL_FreeSurface(brick);
  SDL_FreeSurface(screen);
}
void SdlBlitKeyedRle(benchmark::State& state) { SdlBlit(state, true); }
void SdlBlitKeyed(benchmark::State& state) { SdlBlit(state, false); }
BENCHMARK(SdlBlitKeyedRle);
BENCHMARK(SdlBlitKeyed);

// One call per pixel of the page.
void PutPixelPage(benchmark::State& state) {
  EnterGameMode();
  int32_t colour = 0;
  for (auto _ : state) {
    for (int16_t y = 0; y < kHeight; ++y) {
      for (int16_t x = 0; x < kWidth; ++x) core::PutPixel(x, y, colour);
    }
    ++colour;
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(PutPixelPage);

void ArrayStorePage(benchmark::State& state) {
  std::vector<uint8_t> page(kWidth * kHeight);
  uint8_t colour = 0;
  for (auto _ : state) {
    uint8_t* p = page.data();
    benchmark::DoNotOptimize(p);
    // One store per pixel, as a caller plotting pixels one by one would make.
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        p[y * kWidth + x] = colour;
        benchmark::ClobberMemory();
      }
    }
    ++colour;
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(ArrayStorePage);

void GetPixelPage(benchmark::State& state) {
  EnterGameMode();
  core::ClearScreen(7);
  for (auto _ : state) {
    int32_t sum = 0;
    for (int16_t y = 0; y < kHeight; ++y) {
      for (int16_t x = 0; x < kWidth; ++x) sum += core::GetPixel(x, y);
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(GetPixelPage);

void ArrayLoadPage(benchmark::State& state) {
  std::vector<uint8_t> page(kWidth * kHeight, 7);
  for (auto _ : state) {
    const uint8_t* p = page.data();
    benchmark::DoNotOptimize(p);
    int32_t sum = 0;
    for (int y = 0; y < kHeight; ++y) {
      // One load per pixel, as a caller probing pixels one by one would make.
      for (int x = 0; x < kWidth; ++x) {
        uint8_t v = p[y * kWidth + x];
        benchmark::DoNotOptimize(v);
        sum += v;
      }
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(ArrayLoadPage);

// Whole rows of the page, as the image readers hand them over.
void PutRowPage(benchmark::State& state) {
  EnterGameMode();
  std::vector<uint8_t> row(kWidth);
  for (int x = 0; x < kWidth; ++x) row[x] = static_cast<uint8_t>(x);
  for (auto _ : state) {
    for (int16_t y = 0; y < kHeight; ++y) core::PutRow(y, 0, kWidth - 1, row.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kHeight);
}
BENCHMARK(PutRowPage);

void ArrayRowStorePage(benchmark::State& state) {
  std::vector<uint8_t> page(kWidth * kHeight);
  std::vector<uint8_t> row(kWidth);
  for (int x = 0; x < kWidth; ++x) row[x] = static_cast<uint8_t>(x);
  for (auto _ : state) {
    uint8_t* p = page.data();
    benchmark::DoNotOptimize(p);
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) p[y * kWidth + x] = row[x];
      benchmark::ClobberMemory();
    }
  }
  state.SetItemsProcessed(state.iterations() * kHeight);
}
BENCHMARK(ArrayRowStorePage);

void PrintRatio(const bench::RatioReporter& reporter, const char* what, const std::string& ours,
                const std::string& peer, const char* goal) {
  const double ratio = reporter.Ratio(ours, peer);
  if (ratio > 0) std::printf("  %-44s %6.2f x   (%s)\n", what, ratio, goal);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nRatios (time of the core / time of the peer, same run):\n");
  PrintRatio(reporter, "ClearScreen page 1 / memset 64,000 bytes", "ClearScreen/1", "Memset64000",
                      "goal: at most 2; two window moves included");
  PrintRatio(reporter, "ClearScreen page 0 / memset 64,000 bytes", "ClearScreen/0", "Memset64000",
                      "goal: at most 2; no window move");
  PrintRatio(reporter, "ClearScreen 640x480x32 / memset 1,228,800 bytes", "ClearScreen32",
                      "MemsetPage32", "goal: 1.1; 19 banks, four different bytes");
  PrintRatio(reporter, "one window move / memset 64,000 bytes", "WindowMove", "Memset64000",
                      "the emulated BIOS");
  PrintRatio(reporter, "195 keyed PutSprite page 1 / SDL RLE blit", "PutSpriteKeyed/1",
                      "SdlBlitKeyedRle", "goal: below 1; 26 window moves included");
  PrintRatio(reporter, "195 keyed PutSprite page 0 / SDL RLE blit", "PutSpriteKeyed/0",
                      "SdlBlitKeyedRle", "goal: below 1; no window move");
  PrintRatio(reporter, "195 keyed PutSprite page 0 / SDL keyed blit", "PutSpriteKeyed/0",
                      "SdlBlitKeyed", "");
  PrintRatio(reporter, "195 opaque PutSprite / SDL RLE blit", "PutSpriteOpaque", "SdlBlitKeyedRle",
                      "");
  PrintRatio(reporter, "PutPixel / array store, per pixel", "PutPixelPage", "ArrayStorePage",
                      "cost of the bank window");
  PrintRatio(reporter, "GetPixel / array load, per pixel", "GetPixelPage", "ArrayLoadPage",
                      "cost of the bank window");
  PrintRatio(reporter, "PutRow of 320 pixels / array row loop", "PutRowPage", "ArrayRowStorePage",
                      "cost of the bank window");
  benchmark::Shutdown();
  return 0;
}

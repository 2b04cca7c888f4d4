// One frame of play (the twelve steps of the frame loop, without the pacing wait) on the
// real level and artwork, headless, beside the same frame drawn with SDL2 (a FillRect to
// clear, keyed SDL_BlitSurface for every sprite, direct pixel reads for the probes) and
// beside the floor: what any frame must do at least, clear a page and copy the sprites'
// bytes onto it.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "bench/bench_support.h"
#include "core/core.h"
#include "game/game.h"
#include "imaging/imaging.h"
#include "mouse/mouse.h"
#include "platform/host.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/mouse_driver.h"
#include "platform/rom_fonts.h"
#include "platform/vbe.h"
#include "svga/svga.h"

namespace {

namespace fs = std::filesystem;

// Keeps play going: the pointer follows the ball, so the paddle is nearly always under
// it, and a space is always waiting for the rare pause screen (during play it does
// nothing). Virtual time.
class AutoPlayer : public platform::Host {
 public:
  void BeforePoll(uint32_t) override {
    platform::MouseMoveTo(game::State().BallX, 100, 0);
    if (!platform::KeyPending()) platform::PushKey(" ");
  }
  bool AwaitInput(uint32_t) override {
    platform::PushKey(" ");
    return true;
  }
  uint64_t NowMicros() override { return now_; }
  void SleepUntilMicros(uint64_t deadline) override {
    if (deadline > now_) now_ = deadline;
  }
  void ConsoleLine(const std::string&) override {}

 private:
  uint64_t now_ = 0;
};

// The start-up of the game up to the first frame of play, without the pause screen.
void StartGame(AutoPlayer& host) {
  platform::SetHost(&host);
  platform::ResetMachine(platform::SvgaProfile());
  svga::ResetGraphics();
  imaging::ResetReaders();
  game::ResetGame();
  platform::MouseMoveTo(150, 100, 0);
  core::SetTransparentColor(0);
  int16_t depth = 8;
  svga::SetMode320x200(depth);
  core::ClearScreen(0);
  mouse::MouseShow();
  mouse::MouseHide();
  game::LoadArtwork();
  mouse::MouseUpdate();
  game::LoadLevel();
  game::GameState& s = game::State();
  s.BallX = mouse::MouseX();
  s.BallY = 179;
  s.BallDir = 3;
}

void BM_GameFrame(benchmark::State& bench) {
  // A folder with a copy of the game's files, made current.
  const bench::ScratchDirectory scratch;
  if (!scratch.ok()) {
    bench.SkipWithError("no scratch folder for the game's files");
    return;
  }
  bench::CopyGameFiles();
  AutoPlayer host;
  StartGame(host);
  game::GameState& s = game::State();
  int16_t level[21][21];
  std::memcpy(level, s.Grid, sizeof level);
  uint64_t frames = 0;
  const uint32_t windows_before = platform::Counters().set_window;
  try {
    for (auto _ : bench) {
      // The field is put back every 4096 frames, so that the measured frames keep a
      // level's worth of bricks to draw.
      if ((++frames & 4095) == 0) {
        std::memcpy(s.Grid, level, sizeof level);
        s.BallsLeft = 200;
      }
      s.Page = static_cast<int16_t>(s.Page % 4 + 1);
      game::PlayFrame();
    }
  } catch (const platform::ProgramEnd&) {
    bench.SkipWithError("the game ended");
  }
  bench.SetItemsProcessed(static_cast<int64_t>(bench.iterations()));
  // Bank window moves (VBE 4F05h calls, windows A and B each count) per frame: pages 1 to
  // 4 cross 64 KB bank boundaries, and every move is a BIOS call.
  bench.counters["window_calls"] = benchmark::Counter(
      static_cast<double>(platform::Counters().set_window - windows_before) /
      static_cast<double>(bench.iterations() == 0 ? 1 : bench.iterations()));
  platform::SetHost(nullptr);
}
BENCHMARK(BM_GameFrame);

// The same frame with SDL2: the sheets loaded by SDL_LoadBMP with colour key 0, a
// 320 x 200 8-bit screen surface with block.bmp's palette.
struct SdlFrame {
  SDL_Surface* screen = nullptr;
  SDL_Surface* scorebar = nullptr;
  SDL_Surface* titlebar = nullptr;
  SDL_Surface* underbar = nullptr;
  SDL_Surface* ball = nullptr;
  SDL_Surface* block = nullptr;
  SDL_Surface* font = nullptr;  // 256 glyphs of 8 x 8 in one row, colour 3 on key 0
};

SDL_Surface* LoadKeyed(const fs::path& path) {
  SDL_Surface* surface = SDL_LoadBMP(path.string().c_str());
  if (surface != nullptr) SDL_SetColorKey(surface, SDL_TRUE, 0);
  return surface;
}

bool MakeSdlFrame(SdlFrame& f) {
  const fs::path assets = fs::path(KARDO_SOURCE_DIR) / "assets";
  f.scorebar = LoadKeyed(assets / "scorebar.bmp");
  f.titlebar = LoadKeyed(assets / "titbalk.bmp");
  f.underbar = LoadKeyed(assets / "underbar.bmp");
  f.ball = LoadKeyed(assets / "bALL.bmp");
  f.block = LoadKeyed(assets / "block.bmp");
  f.screen = SDL_CreateRGBSurfaceWithFormat(0, 320, 200, 8, SDL_PIXELFORMAT_INDEX8);
  f.font = SDL_CreateRGBSurfaceWithFormat(0, 256 * 8, 8, 8, SDL_PIXELFORMAT_INDEX8);
  if (!f.scorebar || !f.titlebar || !f.underbar || !f.ball || !f.block || !f.screen || !f.font)
    return false;
  SDL_SetSurfacePalette(f.screen, f.block->format->palette);
  SDL_SetSurfacePalette(f.font, f.block->format->palette);
  const uint8_t* glyphs = platform::RomFont8x8();
  auto* pixels = static_cast<uint8_t*>(f.font->pixels);
  for (int g = 0; g < 256; ++g)
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x)
        pixels[y * f.font->pitch + g * 8 + x] = (glyphs[g * 8 + y] & (0x80 >> x)) ? 3 : 0;
  SDL_SetColorKey(f.font, SDL_TRUE, 0);
  return true;
}

void FreeSdlFrame(SdlFrame& f) {
  for (SDL_Surface* s : {f.screen, f.scorebar, f.titlebar, f.underbar, f.ball, f.block, f.font})
    SDL_FreeSurface(s);
}

uint8_t Probe(const SDL_Surface* screen, int x, int y) {
  if (x < 0 || y < 0 || x >= 320 || y >= 200) return 255;
  return static_cast<const uint8_t*>(screen->pixels)[y * screen->pitch + x];
}

void Blit(SDL_Surface* from, int sx, int sy, int w, int h, SDL_Surface* to, int x, int y) {
  SDL_Rect source{sx, sy, w, h};
  SDL_Rect target{x, y, w, h};
  SDL_BlitSurface(from, &source, to, &target);
}

// clear_with_memset: the page is cleared with memset instead of SDL_FillRect, to show
// the cost of the blits alone (SDL_FillRect of a whole 8-bit surface is slow here).
void RunSdlFrames(benchmark::State& bench, bool clear_with_memset) {
  SdlFrame f;
  if (!MakeSdlFrame(f)) {
    bench.SkipWithError(SDL_GetError());
    return;
  }
  // The real level, read the simple way.
  int16_t grid[15][13] = {};
  if (FILE* in = std::fopen((fs::path(KARDO_SOURCE_DIR) / "assets" / "lv1.txt").c_str(), "r")) {
    for (int n = 0; n < 195; ++n) {
      int v = 0;
      if (std::fscanf(in, " %d ,", &v) == 1) grid[n / 13][n % 13] = static_cast<int16_t>(v);
    }
    std::fclose(in);
  }
  const int tile_x[6] = {0, 0, 24, 24, 48, 48};
  const int tile_y[6] = {0, 10, 0, 10, 0, 10};
  int ball_x = 150, ball_y = 179, sx = 1, sy = -1;
  const char* count = " 200";
  for (auto _ : bench) {
    if (clear_with_memset) {
      std::memset(f.screen->pixels, 0, static_cast<size_t>(f.screen->pitch) * 200);
    } else {
      SDL_FillRect(f.screen, nullptr, 0);
    }
    for (int c = 0; c < 13; ++c) {
      for (int r = 0; r < 15; ++r) {
        const int code = grid[r][c];
        const int t = code >= 1 && code <= 4 ? code - 1 : code == 101 ? 4 : code == 102 ? 5 : -1;
        if (t >= 0) {
          Blit(f.block, tile_x[t], tile_y[t], 24, 10, f.screen, 24 * c, 10 * r);
        } else {
          SDL_Rect box{24 * c, 10 * r, 25, 11};
          SDL_FillRect(f.screen, &box, 0);
        }
      }
    }
    static_cast<uint8_t*>(f.screen->pixels)[ball_y * f.screen->pitch + ball_x] = 0;
    SDL_Rect strip{0, 190, 320, 10};
    SDL_FillRect(f.screen, &strip, 0);
    Blit(f.underbar, 0, 5, 40, 5, f.screen, ball_x - 20, 180);
    Blit(f.scorebar, 0, 0, 321, 21, f.screen, 0, 190);
    Blit(f.titlebar, 0, 0, 9, 201, f.screen, 312, 0);
    for (int i = 0; count[i] != 0; ++i) {
      Blit(f.font, static_cast<uint8_t>(count[i]) * 8, 0, 8, 8, f.screen, 50 + 8 * i, 192);
    }
    // The ball's three probes and a mirror turn on whatever they meet.
    const bool diagonal = Probe(f.screen, ball_x + 2 * sx, ball_y + 2 * sy) != 0;
    const bool side = Probe(f.screen, ball_x + 2 * sx, ball_y) != 0;
    const bool vertical = Probe(f.screen, ball_x, ball_y + 2 * sy) != 0;
    if (!diagonal) {
      ball_x += sx;
      ball_y += sy;
    } else if (side) {
      sx = -sx;
    } else if (vertical) {
      sy = -sy;
    } else {
      sx = -sx;
      sy = -sy;
    }
    if (ball_y > 185) ball_y = 179, sy = -1;
    Blit(f.ball, 0, 0, 3, 3, f.screen, ball_x, ball_y);
    benchmark::DoNotOptimize(f.screen->pixels);
    benchmark::ClobberMemory();
  }
  bench.SetItemsProcessed(static_cast<int64_t>(bench.iterations()));
  FreeSdlFrame(f);
}
void BM_SdlFrame(benchmark::State& bench) { RunSdlFrames(bench, false); }
BENCHMARK(BM_SdlFrame);
void BM_SdlFrameClearedByMemset(benchmark::State& bench) { RunSdlFrames(bench, true); }
BENCHMARK(BM_SdlFrameClearedByMemset);

// For scale: clearing a 320 x 200 page with memset.
void BM_ClearWithMemset(benchmark::State& bench) {
  static uint8_t page[320 * 200];
  for (auto _ : bench) {
    std::memset(page, 0, sizeof page);
    benchmark::DoNotOptimize(page);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ClearWithMemset);

// The floor frame: a 320 x 200 page cleared with memset, then 20 KB of sprite pixels (the
// level's bricks, the bars, the paddle and the ball come to about that) copied onto it in
// one block.
void BM_FloorFrame(benchmark::State& bench) {
  static uint8_t page[320 * 200];
  static uint8_t sprites[20 * 1024];
  for (size_t i = 0; i < sizeof sprites; ++i) sprites[i] = static_cast<uint8_t>(i * 7 + 1);
  for (auto _ : bench) {
    std::memset(page, 0, sizeof page);
    benchmark::DoNotOptimize(page);
    std::memcpy(page + 320 * 20, sprites, sizeof sprites);
    benchmark::DoNotOptimize(page);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_FloorFrame);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nRatios (time of the frame / time of the peer, same run):\n");
  const auto print = [&](const char* what, const char* ours, const char* peer, const char* goal) {
    const double ratio = reporter.Ratio(ours, peer);
    if (ratio > 0) std::printf("  %-44s %6.2f x   (%s)\n", what, ratio, goal);
  };
  print("frame of play / floor frame", "BM_GameFrame", "BM_FloorFrame", "goal: 3");
  print("frame of play / SDL2 frame", "BM_GameFrame", "BM_SdlFrame", "");
  print("frame of play / SDL2 frame cleared by memset", "BM_GameFrame",
        "BM_SdlFrameClearedByMemset", "");
  benchmark::Shutdown();
  return 0;
}

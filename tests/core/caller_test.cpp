// Calls made the way a program other than the game might make them: empty and reversed
// clip rectangles, coordinates at the ends of the 16-bit range, records of any header,
// fonts of any cell size, and a mode set that is already current.
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core_test_support.h"
#include "platform/files.h"
#include "platform/interrupts.h"

namespace {

using namespace core_test;
using core::GetVideoState;

// A record of w x h pixels of value 7, in storage of exactly its own size, so that a read
// past its end leaves the allocation (and the address sanitizer reports it).
std::vector<uint8_t> SolidRecord(int w, int h) {
  const int bytes = GetVideoState().BytesPerPixel;
  std::vector<uint8_t> r(4 + size_t(w) * h * bytes, 7);
  const uint16_t w0 = uint16_t(w - 1), h0 = uint16_t(h - 1);
  std::memcpy(r.data(), &w0, 2);
  std::memcpy(r.data() + 2, &h0, 2);
  return r;
}

struct Clip {
  const char* name;
  int16_t x1, y1, x2, y2;
};

// Rectangles that SetClipRect keeps empty: a corner beyond the other one, or the two
// edges on the same line.
const Clip kEmptyClips[] = {
    {"TopBelowBottom", 0, 120, 320, 40},      {"LeftRightOfRight", 200, 0, 60, 200},
    {"BothReversed", 250, 150, 30, 20},       {"TopOnBottom", 0, 80, 320, 80},
    {"LeftOnRight", 90, 0, 90, 200},          {"TopBelowThePage", 0, 300, 320, 200},
    {"TopAtTheEndOfTheRange", 0, 32767, 320, 5},
};

struct Draw {
  const char* name;
  std::function<void()> call;
};

// Every clipped drawing call, each reaching across the whole page in its own way.
std::vector<Draw> ClippedDraws() {
  return {
      {"PutSpriteWholePage", [] { core::PutSprite(0, 0, SolidRecord(320, 200).data()); }},
      {"PutSpriteTall", [] { core::PutSprite(0, -10, SolidRecord(20, 230).data()); }},
      {"PutSpriteFromAbove", [] { core::PutSprite(-5, -300, SolidRecord(40, 500).data()); }},
      {"PutSpriteOneRow", [] { core::PutSprite(0, 100, SolidRecord(320, 1).data()); }},
      {"PutRow",
       [] {
         const std::vector<uint8_t> row(320 * 4, 7);
         for (int16_t y = 0; y < 200; ++y) core::PutRow(y, 0, 319, row.data());
       }},
      {"FillBox", [] { core::FillBox(-10, -10, 400, 400, 7); }},
      {"ClearScreen", [] { core::ClearScreen(7); }},
      {"DrawBox", [] { core::DrawBox(0, 0, 319, 199, 7); }},
      {"DrawLine", [] { core::DrawLine(0, 0, 319, 199, 7, -1); }},
      {"DrawHLine", [] { core::DrawHLine(100, -5, 400, 7); }},
      {"FillCircle", [] { core::FillCircle(160, 100, 150, 7); }},
      {"DrawCircle", [] { core::DrawCircle(160, 100, 90, 7); }},
      {"PutPixel",
       [] {
         for (int16_t y = 0; y < 200; y += 7) {
           for (int16_t x = 0; x < 320; x += 3) core::PutPixel(x, y, 7);
         }
       }},
      {"DrawText",
       [] {
         core::SelectBiosFont(1);
         for (int16_t y = -8; y < 200; y += 16) {
           core::DrawText(-4, y, "\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB", 7, 8);
         }
       }},
  };
}

class EmptyClip : public testing::TestWithParam<ModeCase> {};

TEST_P(EmptyClip, NothingIsDrawnWhateverTheCall) {
  for (const Clip& clip : kEmptyClips) {
    for (const Draw& draw : ClippedDraws()) {
      Enter(GetParam().granularity_kb, GetParam().mode, GetParam().bits);
      core::SetTransparentColor(0);
      core::SetClipRect(clip.x1, clip.y1, clip.x2, clip.y2);
      const Model untouched;
      draw.call();
      EXPECT_TRUE(MatchesMachine(untouched)) << draw.name << " in clip " << clip.name;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Core, EmptyClip, testing::ValuesIn(AllModes()), CaseName);

// A clip rectangle of one pixel still shows that pixel of a record drawn over it.
TEST(EmptyClip, AOnePixelClipShowsOnePixel) {
  Enter(64, k8Packed, 8);
  core::SetClipRect(10, 20, 11, 21);
  Model model;
  core::PutSprite(0, 0, SolidRecord(320, 200).data());
  model.Put(10, 20, 7);
  EXPECT_TRUE(MatchesMachine(model));
}

// Setting the mode that is already current keeps the picture (no mode set), and page 0
// is then shown on the display as well as in the state.
TEST(CurrentModeAgain, ShowsPageZeroOnTheDisplay) {
  Enter(64, k16, 16);
  core::ShowPage(3);
  ASSERT_EQ(platform::Display().start_offset, 600u * 640u);
  core::PutPixel(5, 5, 0x1F0000);
  const uint32_t sets = platform::Counters().vbe_mode_sets;
  core::SetVideoMode(k16);
  EXPECT_EQ(platform::Counters().vbe_mode_sets, sets);  // skipped: the picture stays
  EXPECT_NE(core::GetPixel(5, 5), 0);
  EXPECT_EQ(GetVideoState().VisiblePage, 0);
  EXPECT_EQ(GetVideoState().VisibleFirstLine, 0);
  EXPECT_EQ(platform::Display().start_offset, 0u);
  // And page 3 can be shown again, as the state and the display agree it is not shown.
  core::ShowPage(3);
  EXPECT_EQ(platform::Display().start_offset, 600u * 640u);
}

TEST(CurrentModeAgain, Mode13hShowsItsOnlyPage) {
  Enter(64, k8Packed, 8);
  core::SetVideoMode(0x13);
  // Another program moved the display start of mode 13h behind the core's back.
  platform::Registers in, out;
  in.ax = 0x4F07;
  in.dx = 200;
  in.ds = in.es = -1;
  platform::CallInterrupt(0x10, in, out);
  ASSERT_EQ(platform::Display().start_offset, 64000u);
  const uint32_t sets = platform::Counters().bios_mode_sets;
  core::SetVideoMode(0x13);
  EXPECT_EQ(platform::Counters().bios_mode_sets, sets);
  EXPECT_EQ(platform::Display().start_offset, 0u);
}

// Storage of exactly the size a call's contract names, followed by guard bytes that must
// stay as they were.
struct Guarded {
  std::vector<uint8_t> bytes;
  size_t size;
  static constexpr size_t kGuard = 64;
  explicit Guarded(size_t n) : bytes(n + kGuard, kUntouchedByte), size(n) {}
  uint8_t* data() { return bytes.data(); }
  bool GuardIntact() const {
    for (size_t i = size; i < bytes.size(); ++i) {
      if (bytes[i] != kUntouchedByte) return false;
    }
    return true;
  }
};

struct Rect {
  int16_t x1, y1, x2, y2;
};

// Rectangles at the page's edges and at the ends of the 16-bit range.
const Rect kEdgeRects[] = {
    {32760, 0, 32767, 5},     {-32768, -5, -32760, 5}, {310, 190, 330, 210},
    {-10, -10, 5, 5},         {5, 5, -10, -10},        {0, 32760, 10, 32767},
    {319, 199, 319, 199},     {320, 0, 400, 10},       {-3, 195, 8, 32767},
    {-32768, 100, -32700, 0}, {300, -32768, 330, -32700},
};

class Contracts : public testing::TestWithParam<ModeCase> {};

// GetSprite writes no byte beyond the record of the rectangle asked for, and GetRow and
// PutRow stay inside their run, wherever the corners lie.
TEST_P(Contracts, CapturesAndRowsStayInsideTheirStorage) {
  Enter(GetParam().granularity_kb, GetParam().mode, GetParam().bits);
  Model model;
  FillNoise(model, 11);
  const size_t bytes = size_t(GetVideoState().BytesPerPixel);
  for (const Rect& r : kEdgeRects) {
    const size_t w = size_t(std::abs(r.x2 - r.x1)) + 1, h = size_t(std::abs(r.y2 - r.y1)) + 1;
    Guarded record(4 + w * h * bytes);
    core::GetSprite(r.x1, r.y1, r.x2, r.y2, record.data());
    EXPECT_TRUE(record.GuardIntact()) << r.x1 << "," << r.y1 << " " << r.x2 << "," << r.y2;
    // Drawn back where it came from, it changes nothing on the page.
    record.bytes.resize(record.size);
    if (std::min(r.x1, r.x2) >= 0 && std::min(r.y1, r.y2) >= 0) {
      core::PutSprite(std::min(r.x1, r.x2), std::min(r.y1, r.y2), record.data());
      EXPECT_TRUE(MatchesMachine(model)) << r.x1 << "," << r.y1 << " " << r.x2 << "," << r.y2;
    }
    Guarded row(w * bytes);
    core::GetRow(r.y1, r.x1, r.x2, row.data());
    EXPECT_TRUE(row.GuardIntact()) << r.y1 << ": " << r.x1 << ".." << r.x2;
    row.bytes.resize(row.size);
    core::PutRow(r.y1, r.x1, r.x2, row.data());
    EXPECT_TRUE(MatchesMachine(model)) << r.y1 << ": " << r.x1 << ".." << r.x2;
  }
}

INSTANTIATE_TEST_SUITE_P(Core, Contracts, testing::ValuesIn(AllModes()), CaseName);

// Fonts of any cell size, text anywhere: nothing is drawn outside the clip rectangle, and
// no call reads beyond the font (the address sanitizer watches the reads).
class AnyFont : public testing::Test {
 protected:
  void TearDown() override {
    platform::CloseAllFiles();
    std::remove(name_.c_str());
  }
  void Load(uint16_t width, uint16_t height, size_t glyph_bytes) {
    std::vector<uint8_t> f = {uint8_t(width), uint8_t(width >> 8), uint8_t(height),
                              uint8_t(height >> 8)};
    for (size_t i = 0; i < glyph_bytes; ++i) f.push_back(uint8_t(i * 53 + 1));
    std::ofstream(name_, std::ios::binary)
        .write(reinterpret_cast<const char*>(f.data()), std::streamsize(f.size()));
    const int16_t number = platform::FreeFile();
    platform::OpenBinary(name_, number);
    core::LoadFont(platform::FileHandle(number));
    platform::CloseFile(number);
  }
  // Test cases run as parallel processes in one folder: the name is the process's own.
  const std::string name_ = "caller_font_" + std::to_string(::getpid()) + ".fnt";
};

TEST_F(AnyFont, TextNeverLeavesTheClipRectangle) {
  const uint16_t sizes[] = {0, 1, 9, 17, 255, 4096, 32767, 32768, 65535};
  const Rect places[] = {{-32768, 0, 0, 0}, {32767, 0, 0, 0}, {0, 32767, 0, 0},
                         {0, -32768, 0, 0}, {-5, -5, 0, 0},   {150, 100, 0, 0}};
  for (uint16_t width : sizes) {
    for (uint16_t height : sizes) {
      Enter(64, k8Packed, 8);
      Load(width, height, 4096);
      core::SetClipRect(10, 10, 200, 150);
      Model model;
      for (const Rect& p : places) {
        core::DrawText(p.x1, p.y1, "\xFF\x80" "A\x01 long enough to reach the right edge", 9, 4);
      }
      const core::VideoState& v = GetVideoState();
      const uint8_t* real = platform::VideoMemory();
      bool outside_untouched = true;
      for (int y = 0; y < v.ModeHeight && outside_untouched; ++y) {
        for (int x = 0; x < v.ModeWidth; ++x) {
          if (Model::InClip(x, y)) continue;
          if (real[model.Address(x, y)] != model.memory[model.Address(x, y)]) {
            outside_untouched = false;
            break;
          }
        }
      }
      EXPECT_TRUE(outside_untouched) << width << " x " << height;
      // An ordinary cell does show inside the rectangle.
      if (width == 9 && height == 17) {
        EXPECT_FALSE(MatchesMachine(model));
      }
    }
  }
}

}  // namespace

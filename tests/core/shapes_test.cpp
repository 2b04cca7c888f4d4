// Ellipses, polygons, flood fill, scaled text, text widths and sprite sizes: their shapes
// on a clean 8-bit page, then the same shapes clipped in every pixel kind against the
// per-pixel model.
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/pixel_form.h"
#include "core_test_support.h"

namespace {

using namespace core_test;
using Points = std::set<std::pair<int, int>>;

// The points of page 0 of the 320 x 200 x 8 mode that are not 0.
Points Drawn() {
  Points points;
  const uint8_t* memory = platform::VideoMemory();
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x)
      if (memory[y * 320 + x] != 0) points.insert({x, y});
  return points;
}

// What `draw` leaves on a clean 320 x 200 x 8 page, unclipped: the shape's points.
template <typename Draw>
Points ShapeOf(Draw&& draw) {
  Enter(64, k8Packed, 8);
  draw(1);
  return Drawn();
}

// Each row's points form one run from its left end to its right end.
bool RowsAreRuns(const Points& points) {
  std::map<int, std::pair<int, int>> ends;
  std::map<int, int> counts;
  for (const auto& [x, y] : points) {
    auto [it, fresh] = ends.try_emplace(y, x, x);
    it->second.first = std::min(it->second.first, x);
    it->second.second = std::max(it->second.second, x);
    ++counts[y];
  }
  for (const auto& [y, e] : ends)
    if (e.second - e.first + 1 != counts[y]) return false;
  return true;
}

TEST(Ellipses, OutlineTouchesItsFourEndsAndFollowsTheCurve) {
  struct Case {
    int rx, ry;
  };
  for (const Case c : {Case{40, 20}, Case{15, 60}, Case{1, 1}, Case{90, 3}, Case{30, 30}}) {
    const Points outline = ShapeOf(
        [&](int colour) { core::DrawEllipse(160, 100, int16_t(c.rx), int16_t(c.ry), colour); });
    for (const auto& end : {std::pair{160 + c.rx, 100}, std::pair{160 - c.rx, 100},
                            std::pair{160, 100 + c.ry}, std::pair{160, 100 - c.ry}})
      EXPECT_EQ(outline.count(end), 1u) << c.rx << "x" << c.ry;
    for (const auto& [x, y] : outline) {
      // Symmetric about both axes, and within a pixel of the true curve.
      EXPECT_EQ(outline.count({320 - x, y}), 1u);
      EXPECT_EQ(outline.count({x, 200 - y}), 1u);
      const double dx = x - 160, dy = y - 100;
      const double r = std::sqrt(dx * dx / (c.rx * c.rx) + dy * dy / (c.ry * c.ry));
      EXPECT_NEAR(r, 1.0, 1.0 / std::min(c.rx, c.ry) + 0.05) << x << "," << y;
    }
    const Points filled = ShapeOf(
        [&](int colour) { core::FillEllipse(160, 100, int16_t(c.rx), int16_t(c.ry), colour); });
    // The fill covers the outline and nothing outside it, one run a row.
    for (const auto& p : outline) EXPECT_EQ(filled.count(p), 1u);
    EXPECT_TRUE(RowsAreRuns(filled));
    for (const auto& [x, y] : filled) {
      const double dx = x - 160, dy = y - 100;
      EXPECT_LE(dx * dx / (c.rx * c.rx) + dy * dy / (c.ry * c.ry),
                1.0 + 2.5 / std::min(c.rx, c.ry));
    }
    const double area = 3.14159265 * c.rx * c.ry;
    EXPECT_GT(double(filled.size()), area * 0.85);
  }
}

TEST(Ellipses, ZeroRadiiDrawLinesAndNegativeOnesNothing) {
  const Points vertical = ShapeOf([](int colour) { core::DrawEllipse(50, 50, 0, 10, colour); });
  EXPECT_EQ(vertical.size(), 21u);
  EXPECT_EQ(vertical.count({50, 40}), 1u);
  const Points horizontal = ShapeOf([](int colour) { core::FillEllipse(50, 50, 7, 0, colour); });
  EXPECT_EQ(horizontal.size(), 15u);
  EXPECT_EQ(ShapeOf([](int colour) { core::DrawEllipse(50, 50, 0, 0, colour); }),
            (Points{{50, 50}}));
  EXPECT_TRUE(ShapeOf([](int colour) {
                core::DrawEllipse(50, 50, -1, 10, colour);
                core::FillEllipse(50, 50, 10, -3, colour);
              }).empty());
}

TEST(Ellipses, HugeRadiiStayOnThePageAndEnd) {
  const Points points = ShapeOf([](int colour) {
    core::DrawEllipse(160, 100, 32767, 32767, colour);
    core::FillEllipse(-32768, -32768, 32767, 32767, colour);
    core::DrawEllipse(32767, 32767, 32767, 1, colour);
  });
  for (const auto& [x, y] : points) EXPECT_TRUE(x >= 0 && x < 320 && y >= 0 && y < 200);
  // A filled ellipse far larger than the page covers it whole.
  EXPECT_EQ(ShapeOf([](int colour) { core::FillEllipse(160, 100, 30000, 20000, colour); }).size(),
            320u * 200u);
}

// An independent even-odd test of a pixel centre against a polygon.
bool CentreInside(const std::vector<int16_t>& xy, int x, int y) {
  const double px = x + 0.5, py = y + 0.5;
  bool inside = false;
  const size_t n = xy.size() / 2;
  for (size_t i = 0, j = n - 1; i < n; j = i++) {
    const double xi = xy[2 * i], yi = xy[2 * i + 1], xj = xy[2 * j], yj = xy[2 * j + 1];
    if ((yi > py) != (yj > py) && px < (xj - xi) * (py - yi) / (yj - yi) + xi) inside = !inside;
  }
  return inside;
}

TEST(FillPolygon, FillsCentresInsideByEvenOddAndItsEdges) {
  const std::vector<std::vector<int16_t>> polygons = {
      {20, 20, 120, 30, 60, 150},                       // a triangle
      {200, 20, 300, 20, 300, 120, 250, 60, 200, 120},  // concave
      {160, 10, 190, 190, 110, 70, 210, 70, 130, 190},  // a star: its middle is out
      {-50, -50, 400, 100, -50, 250},                   // off the page
  };
  for (const std::vector<int16_t>& xy : polygons) {
    const int n = int(xy.size() / 2);
    const Points filled = ShapeOf([&](int colour) { core::FillPolygon(xy.data(), n, colour); });
    const Points edges = ShapeOf([&](int colour) {
      for (int i = 0; i < n; ++i) {
        const int j = (i + 1) % n;
        core::DrawLine(xy[2 * i], xy[2 * i + 1], xy[2 * j], xy[2 * j + 1], colour, -1);
      }
    });
    Points expected = edges;
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 320; ++x)
        if (CentreInside(xy, x, y)) expected.insert({x, y});
    EXPECT_EQ(filled, expected) << "polygon starting at " << xy[0] << "," << xy[1];
  }
  // The star's middle lies inside twice over: left empty.
  const std::vector<int16_t>& star = polygons[2];
  EXPECT_EQ(
      ShapeOf([&](int colour) { core::FillPolygon(star.data(), 5, colour); }).count({160, 95}), 0u);
}

TEST(FillPolygon, ABoxFillsAsFillBoxAndFewPointsDrawLittle) {
  const int16_t box[] = {10, 10, 50, 10, 50, 30, 10, 30};
  EXPECT_EQ(ShapeOf([&](int colour) { core::FillPolygon(box, 4, colour); }),
            ShapeOf([](int colour) { core::FillBox(10, 10, 50, 30, colour); }));
  EXPECT_EQ(ShapeOf([&](int colour) { core::FillPolygon(box, 1, colour); }), (Points{{10, 10}}));
  EXPECT_EQ(ShapeOf([&](int colour) { core::FillPolygon(box, 2, colour); }).size(), 41u);
  EXPECT_TRUE(ShapeOf([&](int colour) {
                core::FillPolygon(box, 0, colour);
                core::FillPolygon(box, -5, colour);
                core::FillPolygon(nullptr, 4, colour);
              }).empty());
}

TEST(FloodFill, FillsTheAreaOfTheStartsColourUpToItsBorder) {
  Enter(64, k8Packed, 8);
  core::DrawCircle(100, 100, 40, 9);
  core::DrawBox(200, 50, 260, 90, 9);
  core::FloodFill(100, 100, 4);
  const uint8_t* memory = platform::VideoMemory();
  EXPECT_EQ(memory[100 * 320 + 100], 4);
  EXPECT_EQ(memory[100 * 320 + 139], 4);  // just inside the ring
  EXPECT_EQ(memory[100 * 320 + 140], 9);  // the ring
  EXPECT_EQ(memory[100 * 320 + 141], 0);  // outside
  EXPECT_EQ(memory[70 * 320 + 230], 0);   // inside the box, another area
  // The start already has the colour: nothing; a start outside the clip: nothing.
  core::FloodFill(100, 100, 4);
  core::FloodFill(-1, 100, 5);
  core::FloodFill(320, 100, 5);
  EXPECT_EQ(memory[100 * 320 + 100], 4);
  // The clip rectangle's edge stops the fill like a border.
  core::SetClipRect(0, 0, 160, 200);
  core::FloodFill(0, 0, 7);
  EXPECT_EQ(memory[0], 7);
  EXPECT_EQ(memory[159], 7);
  EXPECT_EQ(memory[160], 0);
  EXPECT_EQ(memory[70 * 320 + 230], 0);
  EXPECT_EQ(memory[100 * 320 + 100], 4);
}

TEST(Text, TextWidthCountsCellsUpToTheFirstZero) {
  Enter(64, k8Packed, 8);
  EXPECT_EQ(core::TextWidth("abc"), 0);  // no font yet
  core::SelectBiosFont(0);
  EXPECT_EQ(core::TextWidth("abc"), 24);
  EXPECT_EQ(core::TextWidth(""), 0);
  EXPECT_EQ(core::TextWidth(std::string("ab\0cd", 5)), 16);
  EXPECT_EQ(core::TextWidth(std::string(1000, 'x')), 8000);
}

TEST(Text, DrawTextScaledBlowsEachGlyphPixelUpToABlock) {
  const std::string text = "Kg#";
  const Points one = ShapeOf([&](int colour) {
    core::SelectBiosFont(1);
    core::DrawText(5, 7, text.c_str(), colour, -1);
  });
  ASSERT_FALSE(one.empty());
  EXPECT_EQ(ShapeOf([&](int colour) {
              core::SelectBiosFont(1);
              core::DrawTextScaled(5, 7, text, colour, 1);
            }),
            one);
  for (int scale : {2, 3}) {
    Points expected;
    for (const auto& [x, y] : one)
      for (int dy = 0; dy < scale; ++dy)
        for (int dx = 0; dx < scale; ++dx)
          expected.insert({5 + (x - 5) * scale + dx, 7 + (y - 7) * scale + dy});
    EXPECT_EQ(ShapeOf([&](int colour) {
                core::SelectBiosFont(1);
                core::DrawTextScaled(5, 7, text, colour, scale);
              }),
              expected)
        << "scale " << scale;
  }
  EXPECT_TRUE(ShapeOf([&](int colour) {
                core::SelectBiosFont(1);
                core::DrawTextScaled(5, 7, text, colour, 0);
                core::DrawTextScaled(5, 7, text, colour, -2);
                core::DrawTextScaled(5, 7, text, -1, 2);
              }).empty());
  // Huge scales and far-off places stay on the page and end.
  const Points huge = ShapeOf([&](int colour) {
    core::SelectBiosFont(1);
    core::DrawTextScaled(-32768, -32768, text, colour, 1 << 30);
    core::DrawTextScaled(0, 0, "W", colour, 100000);
    core::DrawTextScaled(32767, 32767, text, colour, 5);
  });
  for (const auto& [x, y] : huge) EXPECT_TRUE(x >= 0 && x < 320 && y >= 0 && y < 200);
}

// ---------------------------------------------------------------------------------------
// The same shapes in every pixel kind, across bank boundaries, clipped, over noise.

class Shapes : public testing::TestWithParam<ModeCase> {
 protected:
  void SetUp() override {
    const ModeCase& c = GetParam();
    Enter(c.granularity_kb, c.mode, c.bits);
    core::SetActivePage(1);
  }
  // The pixel form of a colour value in this mode.
  static uint32_t Pixel(int32_t colour) {
    switch (core::GetVideoState().BitsPerPixel) {
      case 15:
      case 16: return core::pixel::Convert(uint32_t(colour), core::GetVideoState().BitsPerPixel);
      case 8: return colour & 0xFF;
      default: return uint32_t(colour);
    }
  }
  // Draws the shape in this mode and its 8-bit points into the model, clipped alike.
  template <typename Draw>
  void Check(Draw&& draw, int32_t colour) {
    const ModeCase& c = GetParam();
    const Points points = ShapeOf(draw);
    Enter(c.granularity_kb, c.mode, c.bits);
    core::SetActivePage(1);
    Model model;
    FillNoise(model, 7);
    core::SetClipRect(13, 9, 301, 187);
    draw(colour);
    for (const auto& [x, y] : points) model.Put(x, y, Pixel(colour));
    EXPECT_TRUE(MatchesMachine(model));
  }
};

TEST_P(Shapes, EllipsesMatchTheModel) {
  Check([](int32_t colour) { core::DrawEllipse(150, 95, 148, 90, colour); }, 0x3A5B7C);
  Check([](int32_t colour) { core::FillEllipse(20, 180, 60, 40, colour); }, 0x112233);
}

TEST_P(Shapes, PolygonsMatchTheModel) {
  const int16_t xy[] = {5, 5, 315, 40, 200, 195, 100, 60, 2, 190};
  Check([&](int32_t colour) { core::FillPolygon(xy, 5, colour); }, 0x445566);
}

TEST_P(Shapes, ScaledTextMatchesTheModel) {
  Check(
      [](int32_t colour) {
        core::SelectBiosFont(2);
        core::DrawTextScaled(-7, 150, "Wide clip", colour, 3);
        core::DrawTextScaled(100, 2, "x@", colour, 5);
      },
      0x778899);
}

// The model's own flood fill: 4-connected, same stored value, inside the clip rectangle.
void ModelFlood(Model& model, int x, int y, uint32_t pixel) {
  const uint32_t old = model.Get(x, y);
  std::vector<std::pair<int, int>> todo{{x, y}};
  std::set<std::pair<int, int>> seen;
  while (!todo.empty()) {
    const auto [px, py] = todo.back();
    todo.pop_back();
    if (!Model::InClip(px, py) || model.Get(px, py) != old || !seen.insert({px, py}).second)
      continue;
    todo.insert(todo.end(), {{px + 1, py}, {px - 1, py}, {px, py + 1}, {px, py - 1}});
  }
  for (const auto& [px, py] : seen) model.Put(px, py, pixel);
}

TEST_P(Shapes, FloodFillMatchesTheModel) {
  Model model;
  // Stripes of two values with gaps, so the area winds and forks; then noise specks.
  uint32_t seed = 3;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      const bool wall = (x % 17 == 5 && y % 40 != 20) || (y % 23 == 11 && x % 60 > 3);
      uint32_t p = wall ? 0x0F0F0F : 0x010203;
      if (Noise(seed) % 97 == 0) p = 0x202020;
      const uint32_t pixel = Pixel(int32_t(p));
      PutRaw(int16_t(x), int16_t(y), pixel);
      model.Put(x, y, pixel);
    }
  }
  ASSERT_TRUE(MatchesMachine(model));
  core::SetClipRect(13, 9, 301, 187);
  core::FloodFill(40, 40, 0x7F0000);
  ModelFlood(model, 40, 40, Pixel(0x7F0000));
  EXPECT_TRUE(MatchesMachine(model));
}

TEST_P(Shapes, SpriteBytesIsWhatGetSpriteWrites) {
  const int bytes = core::GetVideoState().BytesPerPixel;
  EXPECT_EQ(core::SpriteBytes(7, 3), size_t(4 + 7 * 3 * bytes));
  EXPECT_EQ(core::SpriteBytes(0, 3), 4u);
  EXPECT_EQ(core::SpriteBytes(-7, -3), 4u);
  EXPECT_EQ(core::SpriteBytes(32767, 32767), 4 + size_t(32767) * 32767 * bytes);
  std::vector<uint8_t> record(core::SpriteBytes(9, 5) + 16, kUntouchedByte);
  core::GetSprite(300, 195, 308, 199, record.data());
  for (size_t i = core::SpriteBytes(9, 5); i < record.size(); ++i)
    EXPECT_EQ(record[i], kUntouchedByte) << i;
}

INSTANTIATE_TEST_SUITE_P(Core, Shapes, testing::ValuesIn(AllModes()), CaseName);

}  // namespace

// The part of the window hosts that is not the backend's: the picture's conversion to the
// window's pixels, the rows that changed, the nearest-neighbour map of a scaled view, and
// the present and key-wait rules, on a backend that only records what it was asked.
#include <gtest/gtest.h>

#include <functional>

#include "host/detail/window_core.h"
#include "platform/interrupts.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/ports.h"
#include "platform/video_memory.h"
#include "tests/host/vbe_modes.h"

namespace host {
namespace {

// Tests the window code shared by the backends, first its plain functions on small pictures built
// by hand, then its rules for presenting and waiting. For the latter the fixture resets the
// emulated machine and installs a RecordingWindow as its host. Platform calls such as WaitKey then
// reach the core, which calls back into Show and WaitForEvents. Each Show adds an entry to the
// window's record, so the indexes in a test follow the order of its presents.
DisplayImage Picture(uint16_t width, uint16_t height, uint8_t bits) {
  DisplayImage image;
  image.width = width;
  image.height = height;
  image.bits = bits;
  // Rows are packed without padding, so a 3x40 picture of 24 bits has 9 bytes a row and 360 in
  // all. The cast comes first so that the product is not computed as int.
  image.pixels.assign(static_cast<size_t>(width) * height * (bits / 8), 0);
  return image;
}

TEST(ConvertRows, PutsEachComponentWhereTheLayoutSaysAndWritesOnlyTheRowsAsked) {
  DisplayImage palette = Picture(2, 3, 8);
  palette.palette[1][0] = 0x11;  // red
  palette.palette[1][1] = 0x22;  // green
  palette.palette[1][2] = 0x33;  // blue
  palette.pixels = {0, 1, 1, 0, 1, 1};
  DisplayImage direct = Picture(2, 3, 24);
  // Pixels of 24 bits are stored blue, green, red, so these bytes are the same colour as palette
  // entry 1 above.
  direct.pixels = {0x33, 0x22, 0x11, 0, 0, 0, 0x33, 0x22, 0x11,
                   0,    0,    0,    0, 0, 0, 0x33, 0x22, 0x11};
  // Red at bit 0, green at 8, blue at 16 and no opaque bits: 0x11, 0x22, 0x33 become 0x00332211.
  const PixelLayout bgr{0, 8, 16, 0};
  const struct {
    const char* what;
    const DisplayImage& image;
    PixelLayout layout;
    uint32_t colour;  // pixel 1 of the image in the layout
  } cases[] = {
      {"palette, ARGB", palette, kArgbLayout, 0xff112233u},
      {"palette, RGBA bytes", palette, kRgbaBytesLayout, 0xff332211u},
      {"24 bits, ARGB", direct, kArgbLayout, 0xff112233u},
      {"24 bits, no alpha, blue high", direct, bgr, 0x00332211u},
  };
  for (const auto& c : cases) {
    // Black has no component bits, so only the layout's opaque bits remain.
    const uint32_t black = c.layout.opaque;
    std::vector<uint32_t> out(6, 0xdeadbeefu);
    // Converts from row 1 up to but not including row 2. The output is addressed as a whole
    // picture, so the row lands at indexes 2 and 3 and the filler around it must survive.
    ConvertRows(c.image, c.layout, 1, 2, out.data());
    const std::vector<uint32_t> expected = {0xdeadbeefu, 0xdeadbeefu, c.colour, black,
                                            0xdeadbeefu, 0xdeadbeefu};
    EXPECT_EQ(out, expected) << c.what;
  }
}

TEST(ChangedRows, GroupsChangedRowsIntoBandsAcrossShortGaps) {
  const struct {
    std::vector<int> rows;  // rows that differ
    int gap;
    std::vector<std::pair<int, int>> bands;  // first, count
  } cases[] = {
      {{}, 8, {}},
      {{0}, 8, {{0, 1}}},
      {{2, 3, 7, 30, 39}, 8, {{2, 6}, {30, 1}, {39, 1}}},
      {{2, 3, 7, 30, 37}, 8, {{2, 6}, {30, 8}}},
      {{2, 4}, 1, {{2, 1}, {4, 1}}},
      {{38, 39}, 8, {{38, 2}}},
  };
  for (const auto& c : cases) {
    const DisplayImage before = Picture(3, 40, 24);
    DisplayImage after = before;
    // Changing only the last byte catches a comparison that stops short of the row's end.
    for (const int row : c.rows) after.pixels[row * 9 + 8] = 1;  // the last byte of the row
    std::vector<std::pair<int, int>> bands;
    for (const RowBand& band : ChangedRows(before, after, c.gap))
      bands.emplace_back(band.first, band.count);
    EXPECT_EQ(bands, c.bands) << c.rows.size() << " rows, gap " << c.gap;
  }
}

TEST(ScaleMap, EveryViewPixelShowsThePicturePixelUnderItsCentre) {
  const struct {
    int picture_w, picture_h, view_w, view_h;
  } cases[] = {
      {320, 200, 320, 200}, {320, 200, 960, 720}, {320, 200, 1024, 768},
      {320, 200, 1000, 751}, {640, 480, 320, 240}, {640, 400, 7, 5}, {320, 200, 1, 1},
  };
  for (const auto& c : cases) {
    ScaleMap map;
    map.Make(c.picture_w, c.picture_h, c.view_w, c.view_h);
    const std::string what = std::to_string(c.picture_w) + "x" + std::to_string(c.picture_h) +
                             " in " + std::to_string(c.view_w) + "x" + std::to_string(c.view_h);
    ASSERT_EQ(map.columns.size(), static_cast<size_t>(c.view_w)) << what;
    // View rows row_start[r] up to but not including row_start[r + 1] show picture row r; the
    // additional entry closes the last range.
    ASSERT_EQ(map.row_start.size(), static_cast<size_t>(c.picture_h) + 1) << what;
    // The column and row of the picture at the centre of each view pixel.
    for (int x = 0; x < c.view_w; ++x)
      EXPECT_EQ(map.columns[x], static_cast<int>((x + 0.5) * c.picture_w / c.view_w))
          << what << ", column " << x;
    EXPECT_EQ(map.row_start[0], 0) << what;
    // Together with the first entry at 0, this makes the ranges cover the whole height of the
    // view.
    EXPECT_EQ(map.row_start[c.picture_h], c.view_h) << what;
    for (int row = 0; row < c.picture_h; ++row) {
      for (int y = map.row_start[row]; y < map.row_start[row + 1]; ++y)
        EXPECT_EQ(static_cast<int>((y + 0.5) * c.picture_h / c.view_h), row)
            << what << ", view row " << y;
      // Enlarged, every picture row is shown, on as many view rows as its neighbours or one
      // more.
      const int count = map.row_start[row + 1] - map.row_start[row];
      // For 200 rows in 751 the bounds are 3 and 4. A shrunken view has fewer rows than the
      // picture, so some ranges are empty and the bounds do not apply.
      if (c.view_h >= c.picture_h) {
        EXPECT_GE(count, c.view_h / c.picture_h) << what << ", row " << row;
        EXPECT_LE(count, (c.view_h + c.picture_h - 1) / c.picture_h) << what << ", row " << row;
      }
    }
  }
}

// A backend that records what it was asked to show and runs `on_wait` while it waits.
class RecordingWindow : public WindowCore {
 public:
  RecordingWindow() : WindowCore(SessionOptions{}) {}

  // The clock stands still and sleeping returns at once, so the tests take no real time.
  uint64_t NowMicros() override { return 0; }
  void SleepUntilMicros(uint64_t) override {}

  struct Shown {
    int width, height;
    bool whole;
    std::vector<std::pair<int, int>> bands;
    uint32_t first_pixel;
  };
  std::vector<Shown> shown;
  std::function<void(RecordingWindow&)> on_wait;
  int waits = 0;

  using WindowCore::Present;
  using WindowCore::QueueKey;
  using WindowCore::Redraw;
  using WindowCore::RequestClose;
  using WindowCore::SetPixelLayout;

 protected:
  void Show(const WindowPicture& picture) override {
    // Copies what the tests need, so the record does not depend on the picture or its bands after
    // the call.
    Shown s{picture.width, picture.height, picture.whole, {}, picture.pixels[0]};
    for (const RowBand& band : *picture.bands) s.bands.emplace_back(band.first, band.count);
    shown.push_back(s);
  }
  void WaitForEvents() override {
    // Counted before the callback, so on_wait sees 1 during the first wait.
    ++waits;
    if (on_wait) on_wait(*this);
  }
};

class WindowCoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::ResetMachine(platform::SvgaProfile());
    platform::SetHost(&window_);
  }
  // The platform was given a plain pointer to window_, so it is taken back before the fixture
  // destroys the window.
  void TearDown() override { platform::SetHost(nullptr); }

  RecordingWindow window_;
};

TEST_F(WindowCoreTest, ShowsTheWholePictureFirstThenOnlyTheRowsThatChanged) {
  SetVbeMode(FindMode(320, 200, 8));
  ASSERT_TRUE(window_.Present());
  ASSERT_EQ(window_.shown.size(), 1u);
  EXPECT_TRUE(window_.shown[0].whole);
  EXPECT_EQ(window_.shown[0].bands, (std::vector<std::pair<int, int>>{{0, 200}}));

  // Nothing changed: nothing is shown.
  EXPECT_FALSE(window_.Present());
  EXPECT_EQ(window_.shown.size(), 1u);

  // Pixels on two rows far apart: two bands.
  platform::Window()[50 * 320 + 7] = 15;
  // One byte a pixel: row 150, column 300 is offset 48300, still within the 64 KB window, so no
  // bank switch is needed.
  platform::Window()[150 * 320 + 300] = 15;
  ASSERT_TRUE(window_.Present());
  ASSERT_EQ(window_.shown.size(), 2u);
  EXPECT_FALSE(window_.shown[1].whole);
  EXPECT_EQ(window_.shown[1].bands, (std::vector<std::pair<int, int>>{{50, 1}, {150, 1}}));

  // New colours: every row, but the window keeps its layout.
  platform::OutPort(0x3c8, 0);
  // After the colour's index on port 0x3c8, three writes give its red, green and blue. Each has 6
  // bits, so 63 is full and becomes 0xff.
  for (int i = 0; i < 3; ++i) platform::OutPort(0x3c9, 63);
  ASSERT_TRUE(window_.Present());
  EXPECT_FALSE(window_.shown[2].whole);
  // No pixel byte changed, but the converted colours did, so comparing pixels alone would miss
  // this.
  EXPECT_EQ(window_.shown[2].bands, (std::vector<std::pair<int, int>>{{0, 200}}));
  EXPECT_EQ(window_.shown[2].first_pixel, 0xffffffffu) << "colour 0 is white now";

  // A window that lost its contents, another layout, another size: whole again.
  window_.Redraw();
  ASSERT_TRUE(window_.Present());
  EXPECT_TRUE(window_.shown[3].whole);
  window_.SetPixelLayout(PixelLayout{0, 8, 16, 0});
  ASSERT_TRUE(window_.Present());
  EXPECT_TRUE(window_.shown[4].whole);
  // White again, without the alpha bits, as this layout has no opaque bits.
  EXPECT_EQ(window_.shown[4].first_pixel, 0x00ffffffu);
  SetVbeMode(FindMode(640, 480, 8));
  ASSERT_TRUE(window_.Present());
  EXPECT_TRUE(window_.shown[5].whole);
  EXPECT_EQ(window_.shown[5].width, 640);
  EXPECT_EQ(window_.shown[5].bands, (std::vector<std::pair<int, int>>{{0, 480}}));
}

TEST_F(WindowCoreTest, AWaitForAKeyDeliversUpToTheFirstKeyAndTheRestAtThePolls) {
  SetVbeMode(FindMode(320, 200, 8));
  window_.on_wait = [](RecordingWindow& w) {
    // The first wait ends without a key, so WaitKey has to wait again. The second brings two keys
    // at once, and the polls below must give both in order.
    if (w.waits == 2) {
      w.QueueKey("a");
      w.QueueKey("b");
    }
  };
  platform::WaitKey();
  EXPECT_EQ(window_.waits, 2);
  EXPECT_EQ(window_.shown.size(), 1u) << "the picture is shown once while nothing changes";
  EXPECT_EQ(platform::PollKey(), "a");
  EXPECT_EQ(platform::PollKey(), "b");
  EXPECT_EQ(platform::PollKey(), "");
}

TEST_F(WindowCoreTest, AWindowClosedDuringAWaitEndsTheProgram) {
  window_.on_wait = [](RecordingWindow& w) { w.RequestClose(); };
  EXPECT_THROW(platform::WaitKey(), platform::ProgramEnd);
  // The close ends the first wait; a second one would mean that the request was passed over.
  EXPECT_EQ(window_.waits, 1);
}

}  // namespace
}  // namespace host

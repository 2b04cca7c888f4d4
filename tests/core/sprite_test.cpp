// Sprite capture and blit, the transparent key, and the edges of both.
#include <vector>

#include "core_test_support.h"

namespace {

using namespace core_test;
using core::GetVideoState;

// Checks GetSprite and PutSprite against a per-pixel model of video memory. A test enters a mode,
// usually fills the page with noise, makes the core call, does the same work through Model one
// pixel at a time and then compares the two memories. Records are two 16-bit words, the last
// column and last row counted from 0, followed by the pixels row by row from byte 4. Mode, active
// page, key and clip are global state of the core, so Enter comes first and page, key and clip are
// set before the call that depends on them.
constexpr uint8_t kUntouched = 0xEE;

// Copies the bytes instead of casting the pointer, so the record needs no alignment. Word 0 is the
// width minus one, word 1 the height minus one; the record must hold at least 2 * i + 2 bytes.
uint16_t HeaderWord(const std::vector<uint8_t>& r, int i) {
  uint16_t w;
  std::memcpy(&w, r.data() + 2 * i, 2);
  return w;
}

TEST(GetSprite, SmallCaptureWritesHeaderAndPixelsOnly) {
  Enter(64, k8Packed, 8);
  Model model;
  FillNoise(model, 7);
  // A 3 x 3 capture takes 4 + 9 = 13 bytes. The 7 spare bytes keep their fill unless the capture
  // runs past its end.
  std::vector<uint8_t> record(20, kUntouched);
  core::GetSprite(0, 0, 2, 2, record.data());
  // Both corners belong to the rectangle, so columns 0 to 2 are three pixels and the header holds
  // their difference, 2.
  EXPECT_EQ(HeaderWord(record, 0), 2);
  EXPECT_EQ(HeaderWord(record, 1), 2);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 3; ++x) EXPECT_EQ(record[4 + y * 3 + x], model.Get(x, y));
  }
  for (size_t i = 13; i < record.size(); ++i) EXPECT_EQ(record[i], kUntouched) << i;
}

TEST(GetSprite, CornersInEitherOrderGiveTheSameRecord) {
  Enter(64, k16, 16);
  Model model;
  FillNoise(model, 8);
  // Both buffers start with the same fill, so comparing them whole also catches a byte that only
  // one of the two calls wrote.
  std::vector<uint8_t> a(4 + 36 * 2, kUntouched), b(a);
  core::GetSprite(0, 0, 5, 5, a.data());
  core::GetSprite(5, 5, 0, 0, b.data());
  EXPECT_EQ(a, b);
}

TEST(GetSprite, ColumnBeyondThePageStaysUnwrittenAndPutSpriteClipsIt) {
  Enter(64, k8Wide, 8);  // the bytes after column 319 of each line are off-screen memory
  Model model;
  FillNoise(model, 9);
  // Columns 0 to 320 and rows 0 to 20: 321 x 21 pixels of one byte.
  std::vector<uint8_t> record(4 + 321 * 21, kUntouched);
  core::GetSprite(0, 0, 320, 20, record.data());
  EXPECT_EQ(HeaderWord(record, 0), 320);
  EXPECT_EQ(HeaderWord(record, 1), 20);
  for (int y = 0; y <= 20; ++y) {
    // Rows keep the full 321-byte stride although only 320 pixels lie on the page, so the skipped
    // pixel is the last one of each row and the next row still starts in its place.
    EXPECT_EQ(record[4 + y * 321 + 320], kUntouched) << "row " << y;
    EXPECT_EQ(record[4 + y * 321 + 319], model.Get(319, y)) << "row " << y;
  }
  core::SetActivePage(1);
  model.Sync();
  core::PutSprite(0, 0, record.data());
  for (int y = 0; y <= 20; ++y) {
    // Column 320 is left out of the expected page: the record holds only fill there, and PutSprite
    // has to clip it.
    for (int x = 0; x < 320; ++x) model.Put(x, y, record[4 + y * 321 + x]);
  }
  EXPECT_TRUE(MatchesMachine(model));
}

TEST(GetSprite, RectanglesOffThePage) {
  struct Case {
    const char* name;
    int16_t x1, y1, x2, y2;
    bool header;  // is the header written at all
  };
  // The two sides differ: a rectangle that ends left of or above the page writes nothing at all,
  // while one that starts beyond the right or lower edge still gets its header, without pixels.
  const Case cases[] = {
      {"both x negative", -10, 0, -1, 5, false},
      {"both y negative", 0, -9, 5, -2, false},
      {"x1 beyond the width", 320, 0, 330, 5, true},
      {"y1 beyond the height", 0, 200, 5, 210, true},
  };
  for (const Case& c : cases) {
    Enter(64, k8Packed, 8);
    std::vector<uint8_t> record(4 + 64 * 64, kUntouched);
    core::GetSprite(c.x1, c.y1, c.x2, c.y2, record.data());
    // Without a header the check starts at byte 0, so it covers the four header bytes too.
    const size_t first_pixel = c.header ? 4 : 0;
    if (c.header) {
      // The header holds the size asked for, not the visible part: 330 - 320 = 10 even though no
      // column is on the page.
      EXPECT_EQ(HeaderWord(record, 0), c.x2 - c.x1) << c.name;
      EXPECT_EQ(HeaderWord(record, 1), c.y2 - c.y1) << c.name;
    }
    for (size_t i = first_pixel; i < record.size(); ++i) {
      ASSERT_EQ(record[i], kUntouched) << c.name << ", byte " << i;
    }
  }
}

TEST(GetSprite, PartsOffThePageKeepWhatTheStorageHeld) {
  Enter(64, k32, 32);
  Model model;
  FillNoise(model, 10);
  // 8 x 6 pixels from (-3, -2): the first 3 columns and 2 rows lie off the page.
  std::vector<uint8_t> record(4 + 8 * 6 * 4, kUntouched);
  core::GetSprite(-3, -2, 4, 3, record.data());
  // The header is not clipped: 4 - (-3) = 7 and 3 - (-2) = 5.
  EXPECT_EQ(HeaderWord(record, 0), 7);
  EXPECT_EQ(HeaderWord(record, 1), 5);
  for (int row = 0; row < 6; ++row) {
    for (int col = 0; col < 8; ++col) {
      // Clipping does not shift the pixels in the record. Page pixel (0, 0) is at column 3, row 2,
      // and everything before it keeps the fill.
      const int x = col - 3, y = row - 2;
      const uint32_t got = RecordPixel(record, 8, col, row);
      if (x < 0 || y < 0) {
        EXPECT_EQ(got, 0xEEEEEEEEu) << col << "," << row;
      } else {
        EXPECT_EQ(got, model.Get(x, y)) << col << "," << row;
      }
    }
  }
}

// Capture and blit on lines that cross banks, compared with the per-pixel model.
class Sprites : public testing::TestWithParam<ModeCase> {
 protected:
  // Gives each test a fresh mode. Tests that loop over keys call Enter again themselves, so that
  // one key's drawing does not carry over into the next.
  void SetUp() override { Enter(GetParam().granularity_kb, GetParam().mode, GetParam().bits); }
};

TEST_P(Sprites, CaptureAcrossTheBoundaryMatchesThePage) {
  core::SetActivePage(1);
  Model model;
  FillNoise(model, 11);
  for (int y : CrossingLines()) {
    const int c = CrossingColumn(y);
    const int x1 = std::max(0, c - 7), x2 = std::min(319, c + 6);
    const int w = x2 - x1 + 1, h = std::min(3, 200 - y);
    // Four bytes a pixel is enough for the widest mode; narrower modes leave the tail unused.
    std::vector<uint8_t> record(4 + size_t(w) * h * 4, kUntouched);
    core::GetSprite(int16_t(x1), int16_t(y), int16_t(x2), int16_t(y + h - 1), record.data());
    for (int row = 0; row < h; ++row) {
      for (int col = 0; col < w; ++col) {
        ASSERT_EQ(RecordPixel(record, w, col, row), model.Get(x1 + col, y + row))
            << "line " << y + row << " column " << x1 + col;
      }
    }
  }
}

TEST_P(Sprites, OpaqueAndKeyedBlitsMatchTheModel) {
  // Key -1 hides nothing, so the checks below skip pixels only for keys of 0 and up.
  for (int32_t key : {-1, 0, 0x55}) {
    Enter(GetParam().granularity_kb, GetParam().mode, GetParam().bits);
    core::SetActivePage(1);
    Model model;
    FillNoise(model, 12);
    core::SetTransparentKey(key);
    // Each record gets its own seed. Blits on neighbouring lines may overlap, so the model has to
    // repeat them in the same order for the last one to win.
    uint32_t seed = 100;
    for (int y : CrossingLines()) {
      const int c = CrossingColumn(y);
      const int w = 24, h = 10;
      const std::vector<uint8_t> record = MakeRecord(w, h, ++seed, key < 0 ? 0 : uint32_t(key));
      // Puts the crossing inside the sprite: 11 columns lie left of c and 12 right of it, 4 rows
      // above y and 5 below.
      const int x = c - 11, top = y - 4;
      core::PutSprite(int16_t(x), int16_t(top), record.data());
      for (int row = 0; row < h; ++row) {
        for (int col = 0; col < w; ++col) {
          const uint32_t p = RecordPixel(record, w, col, row);
          if (key >= 0 && p == uint32_t(key)) continue;
          // Coordinates are passed on without a page check; the comparison relies on Put dropping
          // those off the page, as the blit does.
          model.Put(x + col, top + row, p);
        }
      }
    }
    ASSERT_TRUE(MatchesMachine(model)) << "key " << key;
  }
}

// Keyed rows of every width from 1 to 40 pixels (the short-row paths blend overlapping
// blocks), in one bank and across the boundary.
TEST_P(Sprites, KeyedBlitsOfEveryNarrowWidthMatchTheModel) {
  for (int32_t key : {0, 0x55}) {
    Enter(GetParam().granularity_kb, GetParam().mode, GetParam().bits);
    core::SetActivePage(1);
    Model model;
    FillNoise(model, 21);
    core::SetTransparentKey(key);
    const std::vector<int> lines = CrossingLines();
    ASSERT_FALSE(lines.empty());
    uint32_t seed = 300;
    for (int w = 1; w <= 40; ++w) {
      const int y = lines[size_t(w) % lines.size()];
      const int c = CrossingColumn(y);
      // The first place stays near the top and clear of the right edge: w = 38 gives x = 266 and
      // ends at column 303. The second is centred on the crossing column, with y as the middle one
      // of the three rows.
      const int places[2][2] = {{(w * 7) % 270, 4 + (w % 5)}, {std::max(0, c - w / 2), y - 1}};
      for (const auto& at : places) {
        const int x = at[0], top = at[1], h = 3;
        const std::vector<uint8_t> record = MakeRecord(w, h, ++seed, uint32_t(key));
        core::PutSprite(int16_t(x), int16_t(top), record.data());
        for (int row = 0; row < h; ++row) {
          for (int col = 0; col < w; ++col) {
            const uint32_t p = RecordPixel(record, w, col, row);
            // Both keys here are real pixel values, so no test for a negative key is needed.
            if (p != uint32_t(key)) model.Put(x + col, top + row, p);
          }
        }
      }
    }
    ASSERT_TRUE(MatchesMachine(model)) << "key " << key;
  }
}

// Window calls that a row-by-row walk of a w-pixel blit at (x, top) makes: one pair for
// each change of bank, from the bank the window shows before.
uint32_t RowByRowWindowCalls(int x, int top, int w, int h) {
  const auto& v = GetVideoState();
  // The window position counts granularity units; the shift turns it into a 64 KB bank number that
  // compares with at >> 16.
  int64_t bank = v.WindowPosition >> v.GranularityShift;
  uint32_t calls = 0;
  for (int row = top; row < top + h; ++row) {
    // The line number wraps at 16 bits before it is multiplied; the product is taken in 64 bits.
    const uint64_t start = (uint64_t(uint16_t(row + v.ActiveFirstLine))) * v.BytesPerLine +
                           uint64_t(x) * v.BytesPerPixel;
    // A row here is far shorter than 64 KB, so its first and last byte name every bank it touches.
    // The - 1 matters: 8 bytes from 65528 end at 65535 and stay in bank 0, while 8 bytes from
    // 65530 reach bank 1.
    for (const uint64_t at : {start, start + uint64_t(w) * v.BytesPerPixel - 1}) {
      if (int64_t(at >> 16) != bank) calls += 2, bank = int64_t(at >> 16);
    }
  }
  return calls;
}

// Tall blits of narrow and short rows over bank boundaries, at the right edge of the page
// (where a row's end is followed by the next line) and on the boundary's column: the
// pixels as the model puts them, nothing beside them changed, the banks selected as a
// row-by-row walk selects them. The records are exactly as large as their headers say.
TEST_P(Sprites, TallBlitsMatchTheModelAndSelectEachBankOnce) {
  for (int32_t key : {-1, 0, 0x55}) {
    Enter(GetParam().granularity_kb, GetParam().mode, GetParam().bits);
    core::SetActivePage(1);
    Model model;
    FillNoise(model, 31);
    core::SetTransparentKey(key);
    const std::vector<int> lines = CrossingLines();
    ASSERT_FALSE(lines.empty());
    uint32_t seed = 500;
    for (int w : {1, 2, 3, 7, 8, 9, 15, 16, 17, 24, 33}) {
      const int y = lines[size_t(w) % lines.size()];
      const int h = std::min(60, 200 - std::max(0, y - 30));
      const int places[3][2] = {{320 - w, std::max(0, y - 30)},
                                {std::max(0, CrossingColumn(y) - w / 2), std::max(0, y - 30)},
                                {(w * 13) % 200, 200 - h}};
      for (const auto& at : places) {
        const int x = at[0], top = at[1];
        const std::vector<uint8_t> record =
            MakeRecord(w, h, ++seed, key < 0 ? 0 : uint32_t(key));
        core::SelectBank(15);  // none of the page's banks
        // Must come after SelectBank and before PutSprite, because it starts from the bank the
        // window shows now. The counter is also read after SelectBank, so that call's own window
        // changes are not counted.
        const uint32_t expected = RowByRowWindowCalls(x, top, w, h);
        const uint32_t before = platform::Counters().set_window;
        core::PutSprite(int16_t(x), int16_t(top), record.data());
        EXPECT_EQ(platform::Counters().set_window - before, expected)
            << "key " << key << ", " << w << " wide at " << x << "," << top;
        for (int row = 0; row < h; ++row) {
          for (int col = 0; col < w; ++col) {
            const uint32_t p = RecordPixel(record, w, col, row);
            if (key >= 0 && p == uint32_t(key)) continue;
            model.Put(x + col, top + row, p);
          }
        }
      }
    }
    ASSERT_TRUE(MatchesMachine(model)) << "key " << key;
  }
}

TEST_P(Sprites, ClippedOnAllFourSides) {
  struct Place {
    int16_t x, y;
  };
  // Corners, edges, just outside and far outside.
  const Place places[] = {{-3, -3},   {315, -3},  {-3, 195},   {315, 195},    {150, -8},
                          {150, 197}, {-20, 100}, {310, 100},  {-24, 50},     {320, 50},
                          {100, -10}, {100, 200}, {-32000, 0}, {32000, 32000}};
  for (int32_t key : {-1, 0}) {
    Enter(GetParam().granularity_kb, GetParam().mode, GetParam().bits);
    core::SetActivePage(2);
    core::SetTransparentKey(key);
    Model model;
    FillNoise(model, 13);
    const std::vector<uint8_t> record = MakeRecord(24, 10, 5, 0);
    // For a 24 x 10 record, (-3, -3) leaves 21 x 7 pixels, while (-24, 50) ends at column -1 and
    // (100, -10) at row -1, so these two draw nothing.
    for (const Place& p : places) {
      core::PutSprite(p.x, p.y, record.data());
      for (int row = 0; row < 10; ++row) {
        for (int col = 0; col < 24; ++col) {
          const uint32_t v = RecordPixel(record, 24, col, row);
          if (key == 0 && v == 0) continue;
          model.Put(p.x + col, p.y + row, v);
        }
      }
    }
    ASSERT_TRUE(MatchesMachine(model)) << "key " << key;
  }
}

TEST_P(Sprites, AClipRectangleCutsTheBlit) {
  core::SetClipRect(10, 10, 20, 15);
  Model model;
  const std::vector<uint8_t> record = MakeRecord(24, 10, 6, 0);
  core::PutSprite(5, 8, record.data());
  for (int row = 0; row < 10; ++row) {
    for (int col = 0; col < 24; ++col)
      model.Put(5 + col, 8 + row, RecordPixel(record, 24, col, row));
  }
  EXPECT_TRUE(MatchesMachine(model));
}

// Runs each TEST_P above once for every entry of AllModes().
INSTANTIATE_TEST_SUITE_P(Core, Sprites, testing::ValuesIn(AllModes()), CaseName);

TEST(PutSprite, DrawsTheLowerRightPartOfARecordAtMinusThree) {
  Enter(64, k8Packed, 8);
  std::vector<uint8_t> record = MakeRecord(10, 10, 3, 0);
  // The page outside the sprite is expected to be 0, so a drawn pixel must differ from 0 to be
  // told from one that was not drawn.
  for (size_t i = 4; i < record.size(); ++i) record[i] |= 1;  // no zero pixels
  core::PutSprite(-3, -3, record.data());
  for (int y = 0; y < 12; ++y) {
    for (int x = 0; x < 12; ++x) {
      // Page (0, 0) shows record pixel (3, 3), byte 4 + 3 * 10 + 3 = 37; page (6, 6) shows the
      // last one, byte 103. Video memory is read directly here, without the model.
      const uint8_t expected = x < 7 && y < 7 ? record[4 + (y + 3) * 10 + (x + 3)] : 0;
      EXPECT_EQ(platform::VideoMemory()[y * 320 + x], expected) << x << "," << y;
    }
  }
}

// The key in each pixel form: what SetTransparentColor keeps and which pixels it hides.
TEST(TransparentKey, ConvertedPerPixelFormWithAllBitsKept) {
  struct Case {
    const char* name;
    uint16_t mode;
    int bits;
    int32_t colour;
    int32_t key;
    uint32_t hidden;  // a record pixel the key hides (or kNone)
    uint32_t shown;   // a record pixel it does not hide
  };
  // Compared with the hidden field only, so the last case may still use the same value as its
  // shown pixel.
  constexpr uint32_t kNone = 0xFFFFFFFF;
  // The key is compared in full. 0x1FFFFF is wider than a 16-bit pixel and so hides none, and in
  // 15-bit mode key 0x7FFF leaves 0xFFFF visible because the top bit counts too.
  const Case cases[] = {
      {"8-bit black", k8Packed, 8, 0, 0, 0, 1},
      {"8-bit wider than a byte", k8Packed, 8, 0xFFFFFF, 0xFFFFFF, kNone, 0xFF},
      {"8-bit 255", k8Packed, 8, 0xFF, 0xFF, 0xFF, 0xFE},
      {"15-bit white", k15, 15, 0x1F1F1F, 0x7FFF, 0x7FFF, 0xFFFF},
      {"15-bit minus one", k15, 15, -1, 0x1FFFFF, kNone, 0xFFFF},
      {"16-bit white", k16, 16, 0x1F3F1F, 0xFFFF, 0xFFFF, 0x7FFF},
      {"16-bit minus one", k16, 16, -1, 0x1FFFFF, kNone, 0xFFFF},
      {"32-bit colour", k32, 32, 0x00123456, 0x00123456, 0x00123456, 0x00123457},
      {"32-bit minus one", k32, 32, -1, -1, kNone, 0xFFFFFFFF},
  };
  for (const Case& c : cases) {
    Enter(64, c.mode, c.bits);
    core::SetTransparentColor(c.colour);
    EXPECT_EQ(GetVideoState().TransparentKey, c.key) << c.name;
    core::SetActivePage(1);  // lines that cross banks
    Model model;
    FillNoise(model, 14);
    const int bytes = GetVideoState().BytesPerPixel;
    // A 3 x 1 record: shown, hidden (or shown again), shown.
    std::vector<uint8_t> record(4 + 3 * bytes);
    // The header holds size minus one: 2 and 0 for 3 x 1 pixels.
    const uint16_t w0 = 2, h0 = 0;
    std::memcpy(record.data(), &w0, 2);
    std::memcpy(record.data() + 2, &h0, 2);
    // With nothing to hide, the middle pixel repeats the shown one and is expected on the page as
    // well.
    const uint32_t middle = c.hidden == kNone ? c.shown : c.hidden;
    std::memcpy(record.data() + 4, &c.shown, bytes);
    std::memcpy(record.data() + 4 + bytes, &middle, bytes);
    std::memcpy(record.data() + 4 + 2 * bytes, &c.shown, bytes);
    for (int y : {0, CrossingLines().front()}) {
      const int x = y == 0 ? 5 : CrossingColumn(y) - 1;
      core::PutSprite(int16_t(x), int16_t(y), record.data());
      model.Put(x, y, c.shown);
      if (c.hidden == kNone) model.Put(x + 1, y, c.shown);
      // A hidden middle pixel gets no Put, so the model keeps the noise there and the blit must
      // have kept it too.
      model.Put(x + 2, y, c.shown);
    }
    EXPECT_TRUE(MatchesMachine(model)) << c.name;
  }
}

TEST(TransparentKey, KeptAcrossModeSets) {
  Enter(64, k8Packed, 8);
  core::SetTransparentColor(0);
  // The key is set before the mode change and read after it; a mode set that reset it to -1 would
  // fail here.
  core::SetVideoMode(k16);
  EXPECT_EQ(GetVideoState().TransparentKey, 0);
}

}  // namespace

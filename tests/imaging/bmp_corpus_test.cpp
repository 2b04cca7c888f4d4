// Third-party bitmaps against their authors' reference pictures, in every pixel kind.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/imaging/bmp_test_support.h"

namespace bmp_test {
namespace {

using SuitePictures = ReaderTest;

struct SuiteCase {
  const char* bmp;        // under bmpsuite/g
  const char* reference;  // under bmpsuite/html
  Source source;
};

// The suite's good files that this reader handles as the format intends: uncompressed 1,
// 4, 8 and 24 bits with a 40-byte header and bottom-up rows. Their colour tables may be
// shorter than 256 entries; the entries read beyond them come from the pixel data, which
// no pixel of these files points at.
const SuiteCase kSuite[] = {
    {"pal1.bmp", "pal1.png", Source::kMono},
    {"pal1wb.bmp", "pal1.png", Source::kMono},
    {"pal1bg.bmp", "pal1bg.png", Source::kMono},
    {"pal4.bmp", "pal4.png", Source::kIndexed},
    {"pal4gs.bmp", "pal4gs.png", Source::kIndexed},
    {"pal8.bmp", "pal8.png", Source::kIndexed},
    {"pal8-0.bmp", "pal8.png", Source::kIndexed},
    {"pal8gs.bmp", "pal8gs.png", Source::kIndexed},
    {"pal8nonsquare.bmp", "pal8nonsquare-e.png", Source::kIndexed},
    {"pal8w124.bmp", "pal8w124.png", Source::kIndexed},
    {"pal8w125.bmp", "pal8w125.png", Source::kIndexed},
    {"pal8w126.bmp", "pal8w126.png", Source::kIndexed},
    {"rgb24.bmp", "rgb24.png", Source::kTrueColour},
    {"rgb24pal.bmp", "rgb24.png", Source::kTrueColour},
};

TEST_F(SuitePictures, GoodFilesMatchTheirReferenceInEveryKind) {
  for (const SuiteCase& c : kSuite) {
    const std::string bmp = CorpusPath(std::string("bmpsuite/g/") + c.bmp);
    const std::string png = CorpusPath(std::string("bmpsuite/html/") + c.reference);
    if (!HaveTestData(bmp) || !HaveTestData(png)) continue;
    const Bytes bytes = ReadFileBytes(bmp);
    ASSERT_GT(bytes.size(), 62u) << bmp;
    std::filesystem::copy_file(bmp, "suite.bmp", std::filesystem::copy_options::overwrite_existing);
    Picture reference = PillowPicture(png);
    ASSERT_GT(reference.width, 0) << c.reference;
    if (c.source == Source::kMono) reference = AsDrawnInMono(reference, bytes);
    // One-bit rows go out in runs of 16 pixels: 127 pixels cover 128 columns.
    const int drawn = c.source == Source::kMono ? (reference.width + 15) / 16 * 16 : -1;
    const ReservedBytes reserved = TableReservedBytes(bytes);
    for (int16_t kind = 0; kind < 4; ++kind) {
      if (c.source == Source::kTrueColour && kind == 0) continue;
      struct Place {
        int16_t x, y;
      };
      for (const Place at : {Place{0, 0}, Place{-7, -10}, Place{250, 150}}) {
        SCOPED_TRACE(testing::Message()
                     << c.bmp << ", kind " << kind << " at " << at.x << "," << at.y);
        const uint32_t background = SetModeAndFill(kind);
        std::string name = "suite.bmp";
        imaging::LoadBmp(name, at.x, at.y);
        EXPECT_TRUE(PageShows(reference, at.x, at.y, kind, c.source, background, drawn, &reserved));
      }
    }
  }
}

// Files the reader takes in its own way, with what it must draw.
TEST_F(SuitePictures, TopDownFilesDrawNothing) {
  const std::string bmp = CorpusPath("bmpsuite/g/pal8topdown.bmp");
  if (!HaveTestData(bmp)) return;
  for (int16_t kind = 0; kind < 4; ++kind) {
    SCOPED_TRACE(kind);
    const uint32_t background = SetModeAndFill(kind);
    std::filesystem::copy_file(bmp, "suite.bmp",
                               std::filesystem::copy_options::overwrite_existing);
    std::string name = "suite.bmp";
    imaging::LoadBmp(name, 0, 0);
    for (uint32_t pixel : ReadScreen().pixels) ASSERT_EQ(pixel, background);
  }
}

// Larger information headers push the real colour table back; the reader still takes its
// 256 entries from offset 54. The indexes reach the screen unchanged, and the DAC holds
// whatever lies at 54 + 4 x index.
TEST_F(SuitePictures, LargerHeadersTakeTheTableFromOffsetFiftyFour) {
  for (const char* file : {"pal8v4.bmp", "pal8v5.bmp"}) {
    SCOPED_TRACE(file);
    const std::string bmp = CorpusPath(std::string("bmpsuite/g/") + file);
    const std::string png = CorpusPath("bmpsuite/html/pal8.png");
    if (!HaveTestData(bmp) || !HaveTestData(png)) continue;
    const Bytes bytes = ReadFileBytes(bmp);
    ASSERT_GT(bytes.size(), 54u + 4 * 256) << bmp;
    const uint32_t header_size = bytes[14] | bytes[15] << 8;
    const size_t real_table = 14 + header_size;
    ASSERT_LE(real_table + 4 * 256, bytes.size()) << bmp;
    const Picture reference = PillowPicture(png);
    ASSERT_EQ(reference.width, 127);
    SetModeAndFill(0);
    std::filesystem::copy_file(bmp, "suite.bmp", std::filesystem::copy_options::overwrite_existing);
    std::string name = "suite.bmp";
    imaging::LoadBmp(name, 0, 0);
    const Screen screen = ReadScreen();
    const uint8_t* dac = platform::DacRegisters();
    for (int y = 0; y < reference.height; ++y) {
      for (int x = 0; x < reference.width; ++x) {
        const uint32_t index = screen.at(x, y);
        ASSERT_LT(index, 256u);
        const uint8_t* real = bytes.data() + real_table + 4 * index;
        ASSERT_EQ((Rgb{real[2], real[1], real[0]}), reference.at(x, y)) << x << "," << y;
        const uint8_t* read = bytes.data() + 54 + 4 * index;
        ASSERT_EQ(dac[3 * index], (read[2] & 0xF8) / 4);
        ASSERT_EQ(dac[3 * index + 1], (read[1] & 0xF8) / 4);
        ASSERT_EQ(dac[3 * index + 2], (read[0] & 0xF8) / 4);
      }
    }
  }
}

}  // namespace
}  // namespace bmp_test

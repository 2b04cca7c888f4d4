// Files that lie: every header field out of range, cut files, and third-party bad files.
// Each either draws or takes a fatal path; under the sanitizers nothing may read or write
// outside a buffer.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "tests/imaging/bmp_test_support.h"

namespace bmp_test {
namespace {

using MalformedFiles = ReaderTest;

enum class Outcome { kReturns, kEnds };

struct MalformedCase {
  const char* what;
  BmpFile file;
  Outcome outcome;
  int16_t x = 0, y = 0;
};

// A well-formed 8 x 4 picture of each depth, for the cases below to spoil.
BmpFile Base(uint16_t bits) {
  BmpFile file;
  file.bits = bits;
  file.width = 8;
  file.height = 4;
  const uint32_t table = bits == 8 ? 1024 : bits == 4 ? 64 : bits == 1 ? 8 : 0;
  file.table.assign(table, 0x55);
  file.pixel_offset = 54 + table;
  const uint32_t stride = bits == 24 ? 24 : bits == 8 ? 8 : 4;
  for (uint32_t i = 0; i < 4 * stride; ++i) file.pixels.push_back(static_cast<uint8_t>(i * 7));
  return file;
}

BmpFile With(BmpFile file, void (*change)(BmpFile&)) {
  change(file);
  return file;
}

std::vector<MalformedCase> Cases() {
  std::vector<MalformedCase> cases;
  for (uint16_t bits : {1, 4, 8, 24}) {
    const BmpFile base = Base(bits);
    const auto add = [&](const char* what, void (*change)(BmpFile&), Outcome outcome, int16_t x = 0,
                         int16_t y = 0) {
      cases.push_back(MalformedCase{what, With(base, change), outcome, x, y});
    };
    add(
        "as written", [](BmpFile&) {}, Outcome::kReturns);
    add(
        "cut inside the header", [](BmpFile& f) { f.cut_to = 20; }, Outcome::kEnds);
    add(
        "cut after the signature", [](BmpFile& f) { f.cut_to = 2; }, Outcome::kEnds);
    // A table cut short, or no pixel row left in the file, is a bad header (24-bit
    // pictures have no table: their rows begin at 54 and are merely short).
    add(
        "cut inside the table", [](BmpFile& f) { f.cut_to = 60; },
        bits == 24 ? Outcome::kReturns : Outcome::kEnds);
    add(
        "cut at the start of the rows", [](BmpFile& f) { f.cut_to = f.pixel_offset; },
        Outcome::kEnds);
    add(
        "cut inside the rows", [](BmpFile& f) { f.cut_to = f.pixel_offset + 5; },
        Outcome::kReturns);
    add(
        "width 32767", [](BmpFile& f) { f.width = 32767; }, Outcome::kReturns);
    add(
        "width 32767 far left", [](BmpFile& f) { f.width = 32767; }, Outcome::kReturns, -32000, 0);
    add(
        "width 32767 near the right end of coordinates", [](BmpFile& f) { f.width = 32767; },
        Outcome::kReturns, 32760, 0);
    add(
        "width 2^31 - 1 (low half -1)", [](BmpFile& f) { f.width = 0x7FFFFFFF; },
        Outcome::kReturns);
    add(
        "width 65541 (low half 5)", [](BmpFile& f) { f.width = 65541; }, Outcome::kReturns);
    add(
        "width 0", [](BmpFile& f) { f.width = 0; }, Outcome::kReturns);
    add(
        "width -8", [](BmpFile& f) { f.width = static_cast<uint32_t>(-8); }, Outcome::kReturns);
    add(
        "height 0", [](BmpFile& f) { f.height = 0; }, Outcome::kReturns);
    add(
        "height -4", [](BmpFile& f) { f.height = static_cast<uint32_t>(-4); }, Outcome::kReturns);
    add(
        "height 32767", [](BmpFile& f) { f.height = 32767; }, Outcome::kReturns);
    add(
        "height 32767 from above", [](BmpFile& f) { f.height = 32767; }, Outcome::kReturns, 0,
        -32768);
    add(
        "height 2^31 - 1 (low half -1)", [](BmpFile& f) { f.height = 0x7FFFFFFF; },
        Outcome::kReturns);
    add(
        "height 65540 (low half 4, stride 0)", [](BmpFile& f) { f.height = 65540; },
        Outcome::kReturns);
    add(
        "height -65532 (low half 4, negative stride)",
        [](BmpFile& f) { f.height = static_cast<uint32_t>(-65532); }, Outcome::kReturns);
    add(
        "offset beyond the file",
        [](BmpFile& f) {
          f.pixel_offset = 0x7FFFFFF0;
          f.pixels.clear();
        },
        Outcome::kEnds);
    add(
        "offset 2^31 (negative)",
        [](BmpFile& f) {
          f.pixel_offset = 0x80000000u;
          f.pixels.clear();
        },
        Outcome::kReturns);
    add(
        "offset FFFFFFFFh",
        [](BmpFile& f) {
          f.pixel_offset = 0xFFFFFFFFu;
          f.pixels.clear();
        },
        Outcome::kReturns);
    add(
        "offset 0",
        [](BmpFile& f) {
          f.pixel_offset = 0;
          f.pixels.clear();
        },
        Outcome::kReturns);
    add(
        "huge stride from trailing data",
        [](BmpFile& f) {
          f.height = 1;
          f.pixels.resize(200000, 0xAB);
        },
        Outcome::kReturns);
    add(
        "300 colours used", [](BmpFile& f) { f.colours_used = 300; }, Outcome::kReturns);
    add(
        "colours used FFFFFFFFh", [](BmpFile& f) { f.colours_used = 0xFFFFFFFFu; },
        Outcome::kReturns);
    add(
        "bits per pixel 0", [](BmpFile& f) { f.bits = 0; }, Outcome::kEnds);
    add(
        "compression FFFFFFFFh", [](BmpFile& f) { f.compression = 0xFFFFFFFFu; }, Outcome::kEnds);
    add(
        "off the bottom", [](BmpFile&) {}, Outcome::kReturns, 0, 32767);
    add(
        "off the right", [](BmpFile&) {}, Outcome::kReturns, 32767, 0);
    add(
        "off the top left", [](BmpFile&) {}, Outcome::kReturns, -32768, -32768);
  }
  return cases;
}

TEST_F(MalformedFiles, EachFileDrawsOrEndsInEveryKind) {
  for (const MalformedCase& c : Cases()) {
    for (int16_t kind = 0; kind < 4; ++kind) {
      SCOPED_TRACE(testing::Message() << c.file.bits << " bits, " << c.what << ", kind " << kind);
      SetModeAndFill(kind);
      c.file.Write("bad.bmp");
      const bool ended = LoadEnds("bad.bmp", c.x, c.y);
      EXPECT_EQ(ended, c.outcome == Outcome::kEnds);
      if (!ended) {
        EXPECT_EQ(platform::FreeFile(), 1) << "the file stays open";
      }
    }
  }
}

// A file that cannot hold what its header announces ends through "Unknown type." as a bad
// header does: the message on the screen, exit code 1, the file named, the file closed.
TEST_F(MalformedFiles, FilesTooShortForTheirHeaderTableOrRowsEndAsUnknownType) {
  struct ShortCase {
    const char* what;
    BmpFile file;
  };
  const ShortCase cases[] = {
      {"rows beyond the end", With(Base(8), [](BmpFile& f) {
         f.pixel_offset = 5000;
         f.pixels.clear();
       })},
      {"8-bit table cut", With(Base(8), [](BmpFile& f) { f.cut_to = 54 + 1000; })},
      {"4-bit table cut", With(Base(4), [](BmpFile& f) { f.cut_to = 54 + 60; })},
      {"header cut", With(Base(24), [](BmpFile& f) { f.cut_to = 40; })},
      {"empty", With(Base(24), [](BmpFile& f) { f.cut_to = 0; })},
  };
  for (const ShortCase& c : cases) {
    SCOPED_TRACE(c.what);
    SetModeAndFill(0);
    c.file.Write("short.bmp");
    std::string name = "short.bmp";
    platform::ProgramEnd end;
    bool ended = false;
    try {
      imaging::LoadBmp(name, 0, 0);
    } catch (const platform::ProgramEnd& caught) {
      end = caught;
      ended = true;
    }
    ASSERT_TRUE(ended);
    EXPECT_EQ(end.exit_code, 1);
    EXPECT_EQ(end.message, "Unknown type.");
    EXPECT_EQ(end.file, "short.bmp");
    EXPECT_EQ(platform::FreeFile(), 1) << "the file is closed";
  }
}

// A file merely short at the end still draws: the rows it lacks read as 0.
TEST_F(MalformedFiles, AFileShortAtTheEndDrawsItsMissingRowsBlack) {
  SetModeAndFill(3);
  BmpFile file = Base(24);
  file.cut_to = file.pixel_offset + 24;  // the bottom row only
  file.Write("cut.bmp");
  std::string name = "cut.bmp";
  imaging::LoadBmp(name, 0, 0);
  const Screen screen = ReadScreen();
  // Red, green and blue only: the fourth byte is the reader's own.
  EXPECT_EQ(screen.at(1, 3) & 0xFFFFFFu, 0x231C15u);  // bytes 3, 4, 5 of the rows: 21, 28, 35
  EXPECT_EQ(screen.at(1, 0) & 0xFFFFFFu, 0u);  // the top row lies past the end
}

// Tall 24-bit pictures cut anywhere in their rows draw as a reader of one row at a time
// would: rows past the end keep the buffer's bytes (0 at first), a row cut inside takes
// what the file still holds over the bytes of the row drawn just before it, and every
// row wholly in the file is drawn from the file, however many rows are read at once.
TEST_F(MalformedFiles, TallPicturesCutAnywhereDrawAsRowByRow) {
  constexpr int kWidth = 5, kHeight = 60, kStride = 16;  // 15 bytes of pixels, 1 of padding
  for (const size_t kept_bytes : {size_t{1}, size_t{7}, size_t{16 * 25 + 4}, size_t{16 * 59 + 15},
                                  size_t{16 * 60}}) {
    SCOPED_TRACE(kept_bytes);
    BmpFile file;
    file.bits = 24;
    file.width = kWidth;
    file.height = kHeight;
    for (int i = 0; i < kStride * kHeight; ++i) file.pixels.push_back(static_cast<uint8_t>(i * 13 + 1));
    file.cut_to = file.pixel_offset + kept_bytes;
    SetModeAndFill(3);
    file.Write("tall.bmp");
    std::string name = "tall.bmp";
    imaging::LoadBmp(name, 0, 0);
    const Screen screen = ReadScreen();
    // The model: one buffer of a row's 15 bytes, filled by each row's read from the file.
    uint8_t buffer[3 * kWidth] = {};
    for (int y = 0; y < kHeight; ++y) {
      const size_t start = size_t(kHeight - 1 - y) * kStride;  // the row's place in the pixels
      for (size_t b = 0; b < sizeof buffer; ++b) {
        if (start + b < kept_bytes) buffer[b] = file.pixels[start + b];
      }
      for (int x = 0; x < kWidth; ++x) {
        const uint32_t want = 0x20000000u | uint32_t{buffer[3 * x + 2]} << 16 |
                              uint32_t{buffer[3 * x + 1]} << 8 | buffer[3 * x];
        ASSERT_EQ(screen.at(x, y), want) << x << "," << y;
      }
    }
  }
}

// A row longer than one DOS read can move (CX is 16 bits) arrives whole: a 24-bit row of
// 30000 pixels is 90000 bytes, and the part at its right end is the one on the screen.
TEST_F(MalformedFiles, RowsLongerThanOneDosReadArriveWhole) {
  const int width = 30000;
  BmpFile file;
  file.bits = 24;
  file.width = width;
  file.height = 2;
  for (int row = 0; row < 2; ++row) {
    for (int k = 0; k < width; ++k) {
      file.pixels.insert(file.pixels.end(), {static_cast<uint8_t>(k), static_cast<uint8_t>(k >> 8),
                                             static_cast<uint8_t>(row + 1)});
    }
  }
  SetModeAndFill(3);
  file.Write("wide.bmp");
  std::string name = "wide.bmp";
  const int16_t x = -(width - 320), y = 0;
  imaging::LoadBmp(name, x, y);
  const Screen screen = ReadScreen();
  for (int row = 0; row < 2; ++row) {
    for (int sx = 0; sx < 320; ++sx) {
      const uint32_t k = static_cast<uint32_t>(sx - x);
      const uint32_t want = 0x20000000u | (2u - row) << 16 | ((k >> 8) & 0xFF) << 8 | (k & 0xFF);
      ASSERT_EQ(screen.at(sx, row), want) << sx << "," << row;
    }
  }
}

TEST_F(MalformedFiles, OneBitRunsNearTheEndOfCoordinatesStayOnTheScreen) {
  // x + X + 15 passes 32767 for the last run; nothing may wrap round to the left edge.
  const uint32_t background = SetModeAndFill(0);
  BmpFile file = Base(1);
  file.width = 32767;
  file.Write("mono.bmp");
  std::string name = "mono.bmp";
  imaging::LoadBmp(name, 32760, 0);
  for (uint32_t pixel : ReadScreen().pixels) ASSERT_EQ(pixel, background);
}

// Third-party files: the bad ones, the odd one, and the good ones outside this reader's
// reach, plus the fuzzing seeds. Each must draw or end, in every kind.
std::vector<std::filesystem::path> ThirdPartyFiles() {
  std::vector<std::filesystem::path> files;
  for (const char* folder : {"bmpsuite/b", "bmpsuite/x", "bmpsuite/g", "fuzz/bmp/corpus"}) {
    const std::filesystem::path dir = CorpusPath(folder);
    if (!HaveTestData(dir.string(), DataKind::kFolder)) continue;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
      if (entry.is_regular_file()) files.push_back(entry.path());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

TEST_F(MalformedFiles, ThirdPartyFilesDrawOrEnd) {
  const auto files = ThirdPartyFiles();
  if (files.empty()) return;
  ASSERT_GT(files.size(), 40u) << "the third-party pictures are not all there";
  for (const auto& path : files) {
    for (int16_t kind = 0; kind < 4; ++kind) {
      SCOPED_TRACE(testing::Message() << path.string() << ", kind " << kind);
      SetModeAndFill(kind);
      std::filesystem::copy_file(path, "corpus.bmp",
                                 std::filesystem::copy_options::overwrite_existing);
      LoadEnds("corpus.bmp", 3, -2);
    }
  }
}

// What the bad files of the suite must give, by the reader's rules.
TEST_F(MalformedFiles, BadSuiteFilesTakeTheirPath) {
  struct Case {
    const char* file;
    const char* message;  // nullptr: the call returns
  };
  const Case cases[] = {
      {"b/badbitcount.bmp", "Bit type not supported"},
      {"b/badrle.bmp", "Unknown type."},
      {"b/badrle4.bmp", "Unknown type."},
      {"b/rgb16-880.bmp", "Unknown type."},
      {"b/rletopdown.bmp", "Unknown type."},
      {"x/ba-bm.bmp", "Unknown type."},
      {"g/rgb16.bmp", "Bit type not supported"},
      {"g/rgb32.bmp", "Bit type not supported"},
      {"g/rgb32bf.bmp", "Unknown type."},
      {"g/pal8rle.bmp", "Unknown type."},
      {"g/pal4rle.bmp", "Unknown type."},
      {"b/reallybig.bmp", nullptr},
      {"b/badwidth.bmp", nullptr},
      {"b/shortfile.bmp", nullptr},
      {"b/pal8badindex.bmp", nullptr},
      {"b/badpalettesize.bmp", nullptr},
      {"b/badfilesize.bmp", nullptr},
      {"b/badheadersize.bmp", nullptr},
      {"b/badplanes.bmp", nullptr},
      {"b/badbitssize.bmp", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    WatchHost host;
    platform::SetHost(&host);
    SetModeAndFill(0);
    const std::string bmp = CorpusPath(std::string("bmpsuite/") + c.file);
    if (!HaveTestData(bmp)) continue;
    std::filesystem::copy_file(bmp, "suite.bmp",
                               std::filesystem::copy_options::overwrite_existing);
    const bool ended = LoadEnds("suite.bmp");
    EXPECT_EQ(ended, c.message != nullptr);
    if (ended && c.message) {
      EXPECT_TRUE(ShowsMessage(host.screen_at_wait, c.message, 0));
    }
    platform::SetHost(nullptr);
  }
}

// Widths whose low 16 bits are negative draw nothing, and the huge header of
// reallybig.bmp asks for no memory beyond what the screen needs.
TEST_F(MalformedFiles, NegativeWidthsDrawNothing) {
  for (const char* file : {"b/badwidth.bmp", "b/reallybig.bmp"}) {
    SCOPED_TRACE(file);
    const uint32_t background = SetModeAndFill(3);
    const std::string bmp = CorpusPath(std::string("bmpsuite/") + file);
    if (!HaveTestData(bmp)) continue;
    std::filesystem::copy_file(bmp, "suite.bmp",
                               std::filesystem::copy_options::overwrite_existing);
    std::string name = "suite.bmp";
    imaging::LoadBmp(name, 0, 0);
    for (uint32_t pixel : ReadScreen().pixels) ASSERT_EQ(pixel, background);
  }
}

}  // namespace
}  // namespace bmp_test

// Pictures written at test time by two independent BMP writers, Pillow and ImageMagick, at
// awkward widths and positions, compared with what each writer reads back.
#include <gtest/gtest.h>

#include <string>

#include "tests/imaging/bmp_test_support.h"

namespace bmp_test {
namespace {

using WrittenPictures = ReaderTest;

struct Writer {
  const char* what;
  uint16_t bits;  // the depth the writer is asked for
  // Writes `path` as a width x height BMP; returns the shell's status.
  int (*write)(const std::string& path, int width, int height);
  // The writer's own reading of the file.
  Picture (*read)(const std::string& path);
};

std::string Size(int width, int height) {
  return std::to_string(width) + " " + std::to_string(height);
}

// ImageMagick draws a smooth, swirled gradient with plenty of colours, then quantises it.
int Magick(const std::string& path, int width, int height, const std::string& options) {
  const std::string source = path + ".src.ppm";
  const std::string size = std::to_string(width) + "x" + std::to_string(height);
  if (Run("/usr/bin/convert -seed 7 -size " + size + " plasma:fractal -swirl 120 '" + source +
          "'") != 0) {
    return 1;
  }
  return Run("/usr/bin/convert '" + source + "' " + options + " 'BMP3:" + path + "'");
}

const Writer kWriters[] = {
    {"Pillow 1 bit", 1,
     [](const std::string& p, int w, int h) {
       return Run(PillowTool() + " pattern 1 " + Size(w, h) + " '" + p + "'");
     },
     PillowPicture},
    {"Pillow 8-bit palette", 8,
     [](const std::string& p, int w, int h) {
       return Run(PillowTool() + " pattern P " + Size(w, h) + " '" + p + "'");
     },
     PillowPicture},
    {"Pillow 8-bit grey", 8,
     [](const std::string& p, int w, int h) {
       return Run(PillowTool() + " pattern L " + Size(w, h) + " '" + p + "'");
     },
     PillowPicture},
    {"Pillow 24 bits", 24,
     [](const std::string& p, int w, int h) {
       return Run(PillowTool() + " pattern RGB " + Size(w, h) + " '" + p + "'");
     },
     PillowPicture},
    {"ImageMagick 1 bit", 1,
     [](const std::string& p, int w, int h) { return Magick(p, w, h, "-monochrome"); },
     MagickPicture},
    {"ImageMagick 4 bits", 4,
     [](const std::string& p, int w, int h) { return Magick(p, w, h, "-colors 16"); },
     MagickPicture},
    {"ImageMagick 8 bits", 8,
     [](const std::string& p, int w, int h) {
       return Magick(p, w, h, "-colors 200 -compress none");
     },
     MagickPicture},
    {"ImageMagick 24 bits", 24,
     [](const std::string& p, int w, int h) { return Magick(p, w, h, "-type TrueColor"); },
     MagickPicture},
};

TEST_F(WrittenPictures, OddSizesAndEveryEdgeMatchTheWriter) {
  struct Size2 {
    int width, height;
  };
  // Widths that leave every kind of row padding and a part-filled 16-pixel run.
  const Size2 sizes[] = {{1, 1}, {5, 3}, {17, 9}, {37, 23}, {61, 40}};
  for (const Writer& writer : kWriters) {
    for (const Size2 size : sizes) {
      std::string path = "w";  // built in steps: GCC 12 at -O2 warns falsely on "w" + text
      path += std::to_string(size.width);
      path += ".bmp";
      ASSERT_EQ(writer.write(path, size.width, size.height), 0) << writer.what;
      const Bytes bytes = ReadFileBytes(path);
      ASSERT_GE(bytes.size(), 54u);
      // The reader needs 40-byte headers and uncompressed rows; say so if a writer changes.
      ASSERT_EQ(bytes[14], 40) << writer.what;
      ASSERT_EQ(bytes[30], 0) << writer.what;
      // A writer may pick a smaller depth for a picture of few colours; the larger
      // pictures must come at the depth asked for, so that every path is taken.
      const uint16_t bits = static_cast<uint16_t>(bytes[28] | bytes[29] << 8);
      if (size.width >= 37) {
        ASSERT_EQ(bits, writer.bits) << writer.what;
      }
      const Source source = bits == 1    ? Source::kMono
                            : bits == 24 ? Source::kTrueColour
                                         : Source::kIndexed;
      Picture reference = writer.read(path);
      ASSERT_EQ(reference.width, size.width) << writer.what;
      if (source == Source::kMono) reference = AsDrawnInMono(reference, bytes);
      const int drawn = source == Source::kMono ? (size.width + 15) / 16 * 16 : -1;
      // Pillow fills the reserved byte of a grey table with the grey value itself.
      const ReservedBytes reserved = TableReservedBytes(bytes);
      struct Place {
        int16_t x, y;
      };
      const Place places[] = {
          {0, 0},
          {3, -10},                                           // rows from image row 10
          {static_cast<int16_t>(-size.width + 1), 7},         // one column left
          {static_cast<int16_t>(320 - size.width / 2), 100},  // off the right edge
          {40, static_cast<int16_t>(200 - size.height / 2)},  // off the bottom edge
          {-3, static_cast<int16_t>(-size.height + 1)},       // one row left at the top
      };
      for (int16_t kind = 0; kind < 4; ++kind) {
        if (source == Source::kTrueColour && kind == 0) continue;
        for (const Place at : places) {
          SCOPED_TRACE(testing::Message() << writer.what << " " << size.width << "x" << size.height
                                          << ", kind " << kind << " at " << at.x << "," << at.y);
          const uint32_t background = SetModeAndFill(kind);
          std::string name = path;
          imaging::LoadBmp(name, at.x, at.y);
          EXPECT_TRUE(PageShows(reference, at.x, at.y, kind, source, background, drawn, &reserved));
        }
      }
    }
  }
}

}  // namespace
}  // namespace bmp_test

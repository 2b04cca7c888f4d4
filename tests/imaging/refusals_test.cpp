// What the three readers refuse, in one table: each bad or missing file takes the fatal
// sequence of its reader (the message on the graphics page, the file closed, a key waited
// for and taken, the text screen, the end of the program), and a missing file is not made.
// One GIF message ends the program at once instead, on the graphics screen.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "imaging/imaging.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/video_memory.h"
#include "svga/svga.h"
#include "tests/imaging/bmp_test_support.h"
#include "tests/imaging/gif_file.h"
#include "tests/imaging/pcx_file.h"
#include "tests/support/reader_harness.h"

namespace {

using namespace reader_test;
using bmp_test::BmpFile;
using bmp_test::SmallEightBit;

// Runs broken and missing picture files through the three loaders and checks how each one ends the
// program. A table of cases pairs file bytes with the expected message, and small builders make
// those bytes by spoiling a file that is otherwise well formed. The single test plays each case
// twice, under two mode kinds, on a machine reset each time. It writes the file, lets the loader
// end the program, then compares what a watching host recorded with the case.
enum class Reader { kBmp, kGif, kPcx };

struct Refusal {
  Reader reader;
  const char* what;
  // When false, nothing is written to disk and `bytes` is ignored. An empty file is a different
  // case: true, with no bytes.
  bool exists;                       // the file is there, holding `bytes`
  Bytes bytes;
  std::string message;
  bool waits_for_key;                // then also returns to the text screen
  std::vector<const char*> not_made;  // names that must not exist afterwards
};

// The position and size limits are the same for every case, so the outcome depends only on the
// file and the mode kind.
void Load(Reader reader, const std::string& file) {
  std::string name = file;
  const int16_t x = 0, y = 0, limit_x = 320, limit_y = 200;
  switch (reader) {
    case Reader::kBmp: imaging::LoadBmp(name, x, y); break;
    case Reader::kGif: imaging::LoadGif(name, limit_x, limit_y); break;
    case Reader::kPcx: imaging::LoadPcx(name, x, y); break;
  }
}

// Starts from a small 8-bit picture and builds the bytes only after `change` has run, so fields
// that `change` leaves alone keep their values.
Refusal BadBmp(const char* what, const std::function<void(BmpFile&)>& change,
               const char* message) {
  BmpFile file = SmallEightBit();
  change(file);
  return {Reader::kBmp, what, true, file.Build(), message, true, {}};
}

// The palette and data are filled in after `change`, so a case can spoil the signature, screen
// descriptor, flags or blocks, but anything it sets in those two is overwritten.
Refusal BadGif(const char* what, const std::function<void(GifFile&)>& change,
               const std::string& message, bool waits_for_key = true) {
  GifFile gif;
  change(gif);
  gif.palette = DistinctPalette();
  gif.data = PackCodes(EncodeLzw({1, 2, 3}, 8, false));
  return {Reader::kGif, what, true, gif.Build(), message, waits_for_key, {}};
}

// As with the GIF builder, `row_bytes` and `data` set in `change` are lost; `cut_to` survives.
Refusal BadPcx(const char* what, const std::function<void(PcxFile&)>& change,
               const char* message) {
  PcxFile pcx;
  change(pcx);
  pcx.row_bytes = 4;
  pcx.data = {1, 2, 3, 4};
  return {Reader::kPcx, what, true, pcx.Build(), message, true, {}};
}

// The two cut PCX lengths probe different limits. A palette takes 768 bytes, so at 700 it would
// start 68 bytes before the file. At 895 it would start at byte 127, inside the 128-byte header:
// one byte short of 128 + 768 = 896.
std::vector<Refusal> AllRefusals() {
  return {
      BadBmp("compression 1", [](BmpFile& f) { f.compression = 1; }, "Unknown type."),
      BadBmp("16 bits", [](BmpFile& f) { f.bits = 16; }, "Bit type not supported"),
      // Compression is checked first.
      BadBmp("16 bits, bitfields", [](BmpFile& f) { f.bits = 16, f.compression = 3; },
             "Unknown type."),
      BadBmp("2 bits", [](BmpFile& f) { f.bits = 2; }, "Bit type not supported"),
      BadBmp("32 bits", [](BmpFile& f) { f.bits = 32; }, "Bit type not supported"),
      BadBmp("signature BA", [](BmpFile& f) { f.signature = "BA"; }, "Unknown type."),
      BadBmp("signature bm", [](BmpFile& f) { f.signature = "bm"; }, "Unknown type."),
      {Reader::kBmp, "missing", false, {}, "Unknown type.", true, {"nothere.bmp", "nothere"}},

      BadGif("GIF89a signature", [](GifFile& g) { g.signature = "GIF89a"; },
             "Not a GIF87a file.(GIF89a)"),
      BadGif("signature in lower case", [](GifFile& g) { g.signature = "gif87a"; },
             "Not a GIF87a file.(gif87a)"),
      BadGif("reserved byte set", [](GifFile& g) { g.reserved = 1; }, "Bad screen descriptor."),
      BadGif("trailer instead of an image", [](GifFile& g) { g.blocks = {0x3B}; },
             "Unknown extension type."),
      BadGif("unknown block", [](GifFile& g) { g.blocks = {0x2A}; }, "Unknown extension type."),
      BadGif("local colour table", [](GifFile& g) { g.image_flags = 0x80; },
             "Can't handle local colormaps.", false),
      // The six signature bytes read as zeros, and the message's text stops at the first.
      {Reader::kGif, "missing", false, {}, "Not a GIF87a file.(", true, {"absent.GIF", "absent"}},

      BadPcx("first byte not 10", [](PcxFile& p) { p.manufacturer = 5; }, "Unknown type."),
      BadPcx("4 bits per pixel", [](PcxFile& p) { p.bits = 4; }, "Not an 8 bit image."),
      BadPcx("three planes of 8 bits", [](PcxFile& p) { p.planes = 3; }, "Not an 8 bit image."),
      // The header is fine; the palette would start before the file.
      BadPcx("shorter than a palette", [](PcxFile& p) { p.cut_to = 700; },
             "File too short to hold a palette."),
      BadPcx("shorter than header and palette", [](PcxFile& p) { p.cut_to = 895; },
             "File too short to hold a palette."),
      {Reader::kPcx, "empty file", true, {}, "Unknown type.", true, {}},
      {Reader::kPcx, "missing", false, {}, "Unknown type.", true, {"absent.PCX", "absent"}},
  };
}

const char* FileName(const Refusal& c) {
  // Missing files are asked for without an extension, and `not_made` lists the name both with and
  // without one.
  if (!c.exists) return c.reader == Reader::kBmp ? "nothere" : "absent";
  switch (c.reader) {
    case Reader::kBmp: return "bad.bmp";
    case Reader::kGif: return "bad.gif";
    default: return "bad.pcx";
  }
}

class Refusals : public ReaderTest {};

TEST_F(Refusals, EveryReaderEndsOnABadOrMissingFileWithItsMessage) {
  for (const Refusal& c : AllRefusals()) {
    for (int16_t kind : {int16_t{0}, int16_t{3}}) {
      SCOPED_TRACE(testing::Message() << FileName(c) << ", " << c.what << ", kind " << kind);
      // The whole table runs inside one test, so the fixture's own setup does not come between
      // cases. These resets keep one round's ended program from affecting the next.
      platform::ResetMachine(platform::SvgaProfile());
      svga::ResetGraphics();
      imaging::ResetReaders();
      WatchHost host;
      platform::SetHost(&host);
      SetMode(kind);
      if (c.exists) WriteFileBytes(FileName(c), c.bytes);
      // An EXPECT, not an ASSERT: after a failure the round still detaches the host and removes
      // its file.
      EXPECT_TRUE(Ends([&] { Load(c.reader, FileName(c)); }));
      // `host` is local to this round, so it must be detached before it goes out of scope. Its
      // records stay readable below.
      platform::SetHost(nullptr);
      if (c.waits_for_key) {
        EXPECT_EQ(host.waits, 1);
        EXPECT_EQ(host.free_file_at_wait, 1) << "the file is closed before the key wait";
        EXPECT_FALSE(platform::KeyPending()) << "the key is taken";
        EXPECT_TRUE(host.text_mode_at_end);
        // The message is looked for on the screen as it was at the key wait, because by the end
        // the text screen has replaced the graphics page. Without a wait, the final screen is
        // used.
        EXPECT_TRUE(ShowsMessage(host.screen_at_wait, c.message, kind));
      } else {
        EXPECT_EQ(host.waits, 0);
        EXPECT_FALSE(host.text_mode_at_end);
        EXPECT_TRUE(ShowsMessage(host.screen_at_end, c.message, kind));
      }
      for (const char* name : c.not_made) EXPECT_FALSE(std::filesystem::exists(name)) << name;
      // Cases of one reader share a file name, such as bad.bmp, so each round clears its own away.
      if (c.exists) std::filesystem::remove(FileName(c));
    }
  }
}

}  // namespace

// The front door to the readers: what a picture is, and drawing it only when its reader
// takes it. Both go through the readers' own header checks, so they refuse exactly what
// the readers refuse, in the same words, without ever reaching a reader's fatal path.
#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>
#include <string>

#include "imaging/detail/header.h"
#include "imaging/detail/reader.h"
#include "imaging/imaging.h"
#include "platform/console.h"
#include "platform/files.h"
#include "svga/svga.h"

namespace imaging {
namespace {

enum class Format : uint8_t { kNone, kBmp, kGif, kPcx };

// The reader that the name's extension chooses.
Format FormatOf(const std::string& name) {
  if (EndsWithIgnoringCase(name, ".bmp")) return Format::kBmp;
  if (EndsWithIgnoringCase(name, ".gif")) return Format::kGif;
  if (EndsWithIgnoringCase(name, ".pcx")) return Format::kPcx;
  return Format::kNone;
}

PictureDetails Refused(std::string reason) {
  PictureDetails details;
  details.error = std::move(reason);
  return details;
}

// The bytes of a named file from its start, fetched in small blocks as they are read, as
// FileBytes gives those of an open numbered file: a header is read without the file.
class PeekBytes {
 public:
  explicit PeekBytes(const std::string& name) : name_(name) {}
  uint8_t Next() {
    if (pos_ == sizeof block_) Refill();
    return block_[pos_++];
  }
  uint16_t NextWord() {
    const uint8_t low = Next();
    return static_cast<uint16_t>(low | (Next() << 8));
  }
  void Read(uint8_t* out, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) out[i] = Next();
  }
  void Skip(uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) Next();
  }

 private:
  void Refill() {
    platform::PeekFile(name_, next_offset_, block_, sizeof block_);
    next_offset_ += sizeof block_;
    pos_ = 0;
  }

  const std::string& name_;     // the file read from
  int64_t next_offset_ = 0;     // 0-based offset of the next block to fetch
  uint8_t block_[4096];         // the block fetched last
  uint32_t pos_ = sizeof block_;  // next byte of the block; at the end, nothing fetched yet
};

// The reader's check of the named file, whose first bytes are `start`.
PictureDetails Check(Format format, const std::string& name, const uint8_t* start,
                     int64_t length) {
  switch (format) {
    case Format::kBmp:
      return CheckBmpHeader(start, length).details;
    case Format::kGif: {
      PeekBytes in(name);
      return ReadGifHead(in).check.details;
    }
    default:
      return CheckPcxHeader(start, static_cast<int32_t>(length)).details;
  }
}

}  // namespace

PictureDetails PictureInfo(const std::string& name) {
  const Format format = FormatOf(name);
  if (format == Format::kNone) return Refused("Not a .bmp, .gif or .pcx file.");
  // The readers would read a missing file as an empty one and refuse its zeros; the reason
  // that helps is that it is not there.
  if (!platform::FileExists(name)) {
    return Refused(platform::RunErrorText(platform::RunError::kFileNotFound));
  }
  // The BMP and PCX headers, and the file's length.
  uint8_t start[128];
  static_assert(sizeof start >= kBmpHeaderSize);
  const int64_t length = platform::PeekFile(name, 0, start, sizeof start);
  // A file that cannot be opened, or longer than the 31 bits that the file services keep
  // a length in, is one that opening it for the reader would fail on.
  if (length < 0 || length > INT32_MAX) {
    return Refused(platform::RunErrorText(platform::RunError::kPathFileAccess));
  }
  return Check(format, name, start, length);
}

PictureDetails TryShowPicture(const std::string& name, int16_t x, int16_t y) {
  PictureDetails details = PictureInfo(name);
  if (!details.ok()) return details;
  try {
    // The reader needs a file number; without one it would end the program.
    platform::FreeFile();
  } catch (const platform::RunErrorRaised& raised) {
    return Refused(platform::RunErrorText(raised.error));
  }
  std::string reader_name = name;  // the readers may change the name they are given
  switch (FormatOf(name)) {
    case Format::kBmp:
      LoadBmp(reader_name, x, y);
      break;
    case Format::kGif: {
      // The picture's background fills its own logical screen, as far as the screen goes.
      const auto right =
          static_cast<int16_t>(std::clamp<int32_t>(details.width, 0, svga::ScreenWidth()));
      const auto bottom =
          static_cast<int16_t>(std::clamp<int32_t>(details.height, 0, svga::ScreenHeight()));
      LoadGif(reader_name, right, bottom);
      break;
    }
    default:
      LoadPcx(reader_name, x, y);
      break;
  }
  return details;
}

}  // namespace imaging

namespace imaging {

void LoadBmp(const std::string& name, const int16_t& x, const int16_t& y) {
  std::string copy = name;
  LoadBmp(copy, x, y);
}

void LoadGif(const std::string& name, const int16_t& limit_x, const int16_t& limit_y) {
  std::string copy = name;
  LoadGif(copy, limit_x, limit_y);
}

void LoadPcx(const std::string& name, const int16_t& x, const int16_t& y) {
  std::string copy = name;
  LoadPcx(copy, x, y);
}

}  // namespace imaging

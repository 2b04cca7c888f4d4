// The front door to the readers: what a picture is, and drawing it only when its reader
// takes it. Both go through the readers' own header checks, so they refuse exactly what
// the readers refuse, in the same words, without ever reaching a reader's fatal path.
#include <algorithm>
#include <cctype>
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

// The reader's check of the open file.
PictureDetails Check(Format format, int16_t file) {
  switch (format) {
    case Format::kBmp:
      return CheckBmpHeader(file).details;
    case Format::kGif: {
      FileBytes in(file);
      return ReadGifHead(in).check.details;
    }
    default: {
      uint8_t header[128];
      platform::GetBytes(file, 1, header, sizeof header);
      return CheckPcxHeader(header, platform::FileLength(file)).details;
    }
  }
}

}  // namespace

PictureDetails PictureInfo(const std::string& name) {
  const Format format = FormatOf(name);
  if (format == Format::kNone) return Refused("Not a .bmp, .gif or .pcx file.");
  // The readers would read a missing file as an empty one and refuse its zeros; the reason
  // that helps is that it is not there.
  if (!platform::FileExists(name)) return Refused(platform::RunErrorText(platform::RunError::kFileNotFound));
  int16_t file = 0;
  try {
    file = OpenForReading(name);
  } catch (const platform::RunErrorRaised& raised) {
    // No file number free, or a file that cannot be opened.
    return Refused(platform::RunErrorText(raised.error));
  }
  PictureDetails details = Check(format, file);
  platform::CloseFile(file);
  return details;
}

PictureDetails TryShowPicture(const std::string& name, int16_t x, int16_t y) {
  PictureDetails details = PictureInfo(name);
  if (!details.ok()) return details;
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

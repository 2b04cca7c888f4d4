// Internal to imaging/, not installed: each reader's check of a picture's header, shared by
// the reader itself (which ends the program on a refusal) and PictureInfo (which reports
// it), so that both take and refuse exactly the same files.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "imaging/detail/reader.h"
#include "imaging/imaging.h"

namespace imaging {

// What a reader's check found: the picture's details, or the message the reader ends the
// program with.
struct HeaderCheck {
  PictureDetails details;  // format, size, bits and colours; `error` holds the refusal
  bool at_once = false;    // the refusal ends the program at once, without a key wait
};

// The BMP reader's check of a file's 54-byte header and its length.
constexpr uint32_t kBmpHeaderSize = 54;
HeaderCheck CheckBmpHeader(const uint8_t* header, int64_t length);

// A GIF87a file read up to its first image's pixel data: everything the reader needs to
// draw it.
struct GifHead {
  HeaderCheck check;
  uint8_t background = 0;          // the background colour's index
  bool has_global_table = false;   // a global colour table follows the screen descriptor
  uint32_t entries = 0;            // its entries: 2 to 256
  uint8_t global_table[3 * 256]{};  // its colours, 8 bits per component
  int32_t left = 0, top = 0;       // the first image's top-left corner
  int32_t width = 0, height = 0;   // its size in pixels
  bool interlaced = false;         // its rows come in four passes
  int minimum_code_size = 0;       // the LZW minimum code size
};

constexpr uint8_t kGifImageSeparator = 0x2C;
constexpr uint8_t kGifExtensionIntroducer = 0x21;

// Reads the signature, the screen descriptor, the global colour table, the extensions and
// the first image descriptor from `in` (FileBytes, or anything with its Next, NextWord,
// Read and Skip), stopping at the first refusal.
template <typename Bytes>
GifHead ReadGifHead(Bytes& in) {
  GifHead head;
  PictureDetails& details = head.check.details;
  char signature[6];
  in.Read(reinterpret_cast<uint8_t*>(signature), sizeof signature);
  if (std::memcmp(signature, "GIF87a", sizeof signature) != 0) {
    details.error = "Not a GIF87a file.(" + std::string(signature, sizeof signature) + ")";
    return head;
  }

  // Logical screen descriptor: the reader does not use the screen's size.
  const int32_t screen_width = in.NextWord();
  const int32_t screen_height = in.NextWord();
  const uint8_t screen_flags = in.Next();
  head.background = in.Next();
  if (in.Next() != 0) {
    details.error = "Bad screen descriptor.";
    return head;
  }
  head.has_global_table = (screen_flags & 0x80) != 0;
  head.entries = 2u << (screen_flags & 7);
  if (head.has_global_table) in.Read(head.global_table, 3 * head.entries);

  // Extensions before the image are skipped sub-block by sub-block.
  for (;;) {
    const uint8_t introducer = in.Next();
    if (introducer == kGifImageSeparator) break;
    if (introducer != kGifExtensionIntroducer) {
      details.error = "Unknown extension type.";
      return head;
    }
    in.Next();  // the label
    while (const uint8_t length = in.Next()) in.Skip(length);
  }

  head.left = in.NextWord();
  head.top = in.NextWord();
  head.width = in.NextWord();
  head.height = in.NextWord();
  const uint8_t image_flags = in.Next();
  if (image_flags & 0x80) {
    details.error = "Can't handle local colormaps.";
    head.check.at_once = true;
    return head;
  }
  head.interlaced = (image_flags & 0x40) != 0;
  head.minimum_code_size = in.Next();

  details.format = "GIF87a";
  details.width = screen_width;
  details.height = screen_height;
  details.bits = static_cast<int16_t>((screen_flags & 7) + 1);
  details.colours = head.has_global_table ? static_cast<int32_t>(head.entries) : 0;
  return head;
}


// The PCX reader's check: the 128-byte header and the file's length.
HeaderCheck CheckPcxHeader(const uint8_t* header, int32_t length);

}  // namespace imaging

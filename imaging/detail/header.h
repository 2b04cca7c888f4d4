// Internal to imaging/, not installed: each reader's check of a picture's header, shared by
// the reader itself (which ends the program on a refusal) and PictureInfo (which reports
// it), so that both take and refuse exactly the same files.
#pragma once

#include <cstdint>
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

// The BMP reader's check of the open file: its 54-byte header and its length.
HeaderCheck CheckBmpHeader(int16_t file);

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
// Reads the signature, the screen descriptor, the global colour table, the extensions and
// the first image descriptor, stopping at the first refusal.
GifHead ReadGifHead(FileBytes& in);

// The PCX reader's check: the 128-byte header and the file's length.
HeaderCheck CheckPcxHeader(const uint8_t* header, int32_t length);

}  // namespace imaging

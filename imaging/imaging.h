// The image readers: BMP, GIF87a and 256-colour PCX. Each draws its picture on the active
// page and loads its palette; a bad file ends the program with a message.
//
// Pictures are drawn clipped to the clip rectangle; what lies off the page is dropped.
// In 8-bit modes the picture's colours go into the DAC at once, so everything already on
// the screen takes the new palette. A file that the reader refuses ends the program: its
// message is drawn at (0, 0) in colour 15 on colour 0, and after a key the display returns
// to the text screen (a GIF with a local colour table ends it at once, still in graphics).
// A missing file reads as an empty one and is refused the same way; nothing is created.
// Check that a file exists (platform::FileExists) before handing it over.
#pragma once

#include <cstdint>
#include <string>

namespace imaging {

// Back to the state at program start: the readers' own register pair. Part of the reset
// of a program that reads pictures (host::Program's `reset`).
void ResetReaders();

// A name without any "." gets ".bmp" (".GIF", ".PCX") appended in the caller's variable.

// Draws an uncompressed Windows bitmap of 1, 4, 8 or 24 bits per pixel with its top-left
// corner at (x, y). In 8-bit modes 4- and 8-bit pictures load their colours into the DAC
// and draw their indexes; a 24-bit picture draws nothing in an 8-bit mode. In 15-, 16- and
// 32-bit modes every depth is converted to the mode's pixels. 1-bit pictures draw in
// black and white (colours 0 and 15 in 8-bit modes). Except in 1-bit pictures, pixels
// equal to the transparent colour (core::SetTransparentColor) stay undrawn. A name without any "." loses its trailing blanks and gets ".bmp"; an
// empty name does nothing. A top-down bitmap (negative height) draws nothing.
// Refused: a file that does not start with "BM" or is compressed ("Unknown type."), or one
// of another depth ("Bit type not supported").
void LoadBmp(std::string& name, const int16_t& x, const int16_t& y);
// Draws the first image of a GIF87a file where its own descriptor puts it, decoding its
// LZW codes (interlaced or not), after loading the global colour table into the DAC and
// filling the rectangle (1, 1) to (limit_x, limit_y) with the background colour. Pixels
// are drawn only in columns below limit_x, and decoding ends once the rows reach limit_y.
// The pixels are drawn as palette indexes whatever the mode. A name whose last four
// characters are not ".GIF" in any case gets ".GIF" appended. Broken image data stops the
// decoding and keeps what is drawn.
// Refused: another signature (GIF89a too: "Not a GIF87a file.(" + the six bytes + ")"), a
// screen descriptor whose reserved byte is not 0 ("Bad screen descriptor."), a block that
// is neither an image nor an extension ("Unknown extension type."), an image with a local
// colour table ("Can't handle local colormaps.").
void LoadGif(std::string& name, const int16_t& limit_x, const int16_t& limit_y);
// Draws a 256-colour PCX picture (one plane of 8 bits, run-length coded, palette at the
// end of the file) with its top-left corner at (x, y), after loading DAC registers 1 to
// 255 from its palette (register 0 keeps its colour). The pixels are drawn as palette
// indexes whatever the mode. A name without any "." gets ".PCX" appended.
// Refused: a first byte other than 10 ("Unknown type."), a depth other than 8 bits in one
// plane ("Not an 8 bit image."), a file too short for its palette ("File too short to hold
// a palette.").
void LoadPcx(std::string& name, const int16_t& x, const int16_t& y);

}  // namespace imaging

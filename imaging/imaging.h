/// \file
/// The image readers: BMP, GIF87a and 256-colour PCX. Each draws its picture on the active
/// page and loads its palette; a bad file ends the program with a message.
///
/// Pictures are drawn clipped to the clip rectangle; what lies off the page is dropped.
/// In 8-bit modes the picture's colours go into the DAC at once, so everything already on
/// the screen takes the new palette. A file that the reader refuses ends the program: its
/// message is drawn at (0, 0) in colour 15 on colour 0, and after a key the display returns
/// to the text screen (a GIF with a local colour table ends it at once, still in graphics).
/// A missing file reads as an empty one and is refused the same way; nothing is created.
///
/// PictureInfo and TryShowPicture are the front door that never ends the program: the first
/// reads what a picture is from its header alone, the second draws it only when the reader
/// will take it, and otherwise says why in the words the reader would have shown.
#pragma once

#include <cstdint>
#include <string>

namespace imaging {

/// Back to the state at program start: the readers' own register pair. Part of the reset
/// of a program that reads pictures (host::Program's `reset`).
void ResetReaders();

// A name without any "." gets ".bmp" (".GIF", ".PCX") appended in the caller's variable.

/// Draws an uncompressed Windows bitmap of 1, 4, 8 or 24 bits per pixel with its top-left
/// corner at (x, y). In 8-bit modes 4- and 8-bit pictures load their colours into the DAC
/// and draw their indexes; a 24-bit picture draws nothing in an 8-bit mode. In 15-, 16- and
/// 32-bit modes every depth is converted to the mode's pixels. 1-bit pictures draw in
/// black and white (colours 0 and 15 in 8-bit modes). Except in 1-bit pictures, pixels
/// equal to the transparent colour (core::SetTransparentColor) stay undrawn. A name without any "." loses its trailing blanks and gets ".bmp"; an
/// empty name does nothing. A top-down bitmap (negative height) draws nothing.
/// Refused: a file that does not start with "BM" or is compressed ("Unknown type."), or one
/// of another depth ("Bit type not supported").
void LoadBmp(std::string& name, const int16_t& x, const int16_t& y);
/// Draws the first image of a GIF87a file where its own descriptor puts it, decoding its
/// LZW codes (interlaced or not), after loading the global colour table into the DAC and
/// filling the rectangle (1, 1) to (limit_x, limit_y) with the background colour. Pixels
/// are drawn only in columns below limit_x, and decoding ends once the rows reach limit_y.
/// The pixels are drawn as palette indexes whatever the mode. A name whose last four
/// characters are not ".GIF" in any case gets ".GIF" appended. Broken image data stops the
/// decoding and keeps what is drawn.
/// Refused: another signature (GIF89a too: "Not a GIF87a file.(" + the six bytes + ")"), a
/// screen descriptor whose reserved byte is not 0 ("Bad screen descriptor."), a block that
/// is neither an image nor an extension ("Unknown extension type."), an image with a local
/// colour table ("Can't handle local colormaps.").
void LoadGif(std::string& name, const int16_t& limit_x, const int16_t& limit_y);
/// Draws a 256-colour PCX picture (one plane of 8 bits, run-length coded, palette at the
/// end of the file) with its top-left corner at (x, y), after loading DAC registers 1 to
/// 255 from its palette (register 0 keeps its colour). The pixels are drawn as palette
/// indexes whatever the mode. A name without any "." gets ".PCX" appended.
/// Refused: a first byte other than 10 ("Unknown type."), a depth other than 8 bits in one
/// plane ("Not an 8 bit image."), a file too short for its palette ("File too short to hold
/// a palette.").
void LoadPcx(std::string& name, const int16_t& x, const int16_t& y);

/// The three readers for a name the caller keeps as it is (a literal, a constant):
/// `imaging::LoadBmp("title.bmp", 0, 0)`. The extension rules apply to a copy; everything
/// else is as above. Overloads of this library's own.
///@{
void LoadBmp(const std::string& name, const int16_t& x, const int16_t& y);
void LoadGif(const std::string& name, const int16_t& limit_x, const int16_t& limit_y);
void LoadPcx(const std::string& name, const int16_t& x, const int16_t& y);
///@}

/// What a picture's header says, or why the reader would refuse the file.
struct PictureDetails {
  std::string format;   ///< "BMP", "GIF87a" or "PCX"; empty when the file is refused
  int32_t width = 0;    ///< in pixels, as the header gives it (see PictureInfo)
  int32_t height = 0;   ///< in pixels, as the header gives it
  int16_t bits = 0;     ///< bits per pixel: 1, 4, 8 or 24 for BMP, 1 to 8 for GIF, 8 for PCX
  int32_t colours = 0;  ///< colours of its palette; 16777216 for a 24-bit BMP
  std::string error;    ///< the reason it is refused; empty when the reader takes it
  /// Whether the reader takes the file.
  bool ok() const { return error.empty(); }
};

/// Reads what the picture in file `name` is from its header, with nothing drawn, the DAC and
/// the clip rectangle untouched and no file left open. The extension chooses the reader
/// (".bmp", ".gif" or ".pcx", in any case), whose rules decide whether the file is taken.
/// The size is that of a BMP's header fields (their low 16 bits, signed, as the reader takes
/// them: a negative height is a top-down bitmap, which the reader does not draw), of a GIF's
/// logical screen, and of a PCX picture's window (Xmax - Xmin + 1 by Ymax - Ymin + 1). The
/// colours are those of a BMP's table (as many as it says it uses, at most what the bits
/// allow), of a GIF's global colour table (0 without one), or 256 for a PCX file.
/// Refused, with `error` set and `format` empty: a name without one of the three extensions
/// ("Not a .bmp, .gif or .pcx file."), a file that is not there ("File not found") or cannot
/// be opened (the run-time error's words, such as "Path/File access error"), and every file
/// the reader would refuse, in the reader's own words ("Unknown type.", "Bit type not
/// supported", "Not a GIF87a file.(GIF89a)", "Bad screen descriptor.", "Unknown extension
/// type.", "Can't handle local colormaps.", "Not an 8 bit image.", "File too short to hold
/// a palette.").
PictureDetails PictureInfo(const std::string& name);

/// Draws the picture in file `name` as its reader does, or, when PictureInfo refuses it,
/// draws nothing, changes no colour and returns with the reason in `error`: the program
/// goes on. A BMP or PCX picture has its top-left corner at (x, y); a GIF picture goes where
/// its own header puts it, its background filling its logical screen as far as the screen
/// reaches (x and y are not used). Returns what PictureInfo found.
PictureDetails TryShowPicture(const std::string& name, int16_t x, int16_t y);

}  // namespace imaging

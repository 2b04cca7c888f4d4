// The video BIOS's ROM fonts: three tables of 256 glyphs, 8 pixels wide and 8, 14 or 16 rows
// high, one byte per row with the leftmost pixel in the most significant bit.
//
// What the codes show, in every size:
// - 32..126: the printable characters, drawn below one string per pixel row ('#' is ink).
//   Glyphs keep the rightmost column blank so that neighbouring letters do not touch;
//   descenders stay inside the cell.
// - 176..178: light, medium and dark shading; 179..218: single and double box-drawing lines;
//   219..223: full block, lower half, left half, right half and upper half, all at their usual
//   PC code points. Their lines and blocks reach the cell's edges so that they join up.
// - 0..31, 127, 128..175 and 224..255: blank cells.
// A real BIOS's 8 x 8 table stops at code 127 and leaves the upper half to a table that the
// program would have to install itself; ours goes on to 255 with the same symbols as the
// taller fonts, so a text with codes above 127 draws the same in every size.
//
// The tables are built at compile time from the drawings in data/rom_fonts.inc; a malformed
// drawing (a row that is not eight '.' or '#', a missing row, a code drawn twice) stops the
// build.

#include "platform/rom_fonts.h"

#include <array>
#include <cstddef>
#include <string_view>

namespace platform {
namespace {

constexpr int kGlyphCount = 256;

// One drawn glyph: its code and one string per pixel row, top to bottom.
template <int Rows>
struct GlyphArt {
  char code;
  std::string_view rows[Rows];
};

// A box-drawing glyph, drawn once for every height: the row pattern above the horizontal
// lines, the three rows that hold them (a single line uses the middle one, a double line the
// outer two), and the row pattern below. The patterns above and below repeat to fill the cell.
struct BoxArt {
  unsigned char code;
  std::string_view above;
  std::string_view bandTop;
  std::string_view bandMiddle;
  std::string_view bandBottom;
  std::string_view below;
};

// A shading or block glyph: even and odd rows of the upper half, then of the lower half.
struct FillArt {
  unsigned char code;
  std::string_view upperEven;
  std::string_view upperOdd;
  std::string_view lowerEven;
  std::string_view lowerOdd;
};

#include "platform/data/rom_fonts.inc"

// Turns one row drawing into its byte; anything but eight '.' or '#' is a drawing error.
constexpr uint8_t ParseRow(std::string_view row) {
  if (row.size() != 8) throw "a glyph row must be eight characters of '.' or '#'";
  uint8_t bits = 0;
  for (char c : row) {
    if (c != '.' && c != '#') throw "a glyph row must be eight characters of '.' or '#'";
    bits = static_cast<uint8_t>((bits << 1) | (c == '#' ? 1 : 0));
  }
  return bits;
}

// Stores one row of a glyph.
template <int Rows>
constexpr void PutRow(std::array<uint8_t, kGlyphCount * Rows>& table, int code, int row, std::string_view art) {
  table[static_cast<std::size_t>(code * Rows + row)] = ParseRow(art);
}

// Marks a code as drawn; a second drawing of the same code is a mistake in the drawings.
constexpr void Claim(std::array<bool, kGlyphCount>& drawn, int code) {
  if (drawn[static_cast<std::size_t>(code)]) throw "a code is drawn twice";
  drawn[static_cast<std::size_t>(code)] = true;
}

template <int Rows, std::size_t Count>
constexpr std::array<uint8_t, kGlyphCount * Rows> BuildFont(const GlyphArt<Rows> (&art)[Count]) {
  // Every byte starts blank, so codes that nothing draws are empty cells.
  std::array<uint8_t, kGlyphCount * Rows> table{};
  std::array<bool, kGlyphCount> drawn{};

  for (const GlyphArt<Rows>& glyph : art) {
    const int code = static_cast<unsigned char>(glyph.code);
    Claim(drawn, code);
    for (int r = 0; r < Rows; ++r) PutRow<Rows>(table, code, r, glyph.rows[r]);
  }

  // The lines of the box-drawing glyphs sit on the rows around the cell's middle.
  constexpr int middle = Rows / 2 - 1;
  for (const BoxArt& box : kBoxArt) {
    Claim(drawn, box.code);
    for (int r = 0; r < Rows; ++r) {
      const std::string_view row = r < middle - 1   ? box.above
                                   : r == middle - 1 ? box.bandTop
                                   : r == middle     ? box.bandMiddle
                                   : r == middle + 1 ? box.bandBottom
                                                     : box.below;
      PutRow<Rows>(table, box.code, r, row);
    }
  }

  for (const FillArt& fill : kFillArt) {
    Claim(drawn, fill.code);
    for (int r = 0; r < Rows; ++r) {
      const bool upper = r < Rows / 2;
      const bool even = r % 2 == 0;
      const std::string_view row = upper ? (even ? fill.upperEven : fill.upperOdd)
                                         : (even ? fill.lowerEven : fill.lowerOdd);
      PutRow<Rows>(table, fill.code, r, row);
    }
  }
  return table;
}

// The tables live in static storage for the whole run; building them here makes a malformed
// drawing a compile error rather than a wrong glyph.
constexpr std::array<uint8_t, kGlyphCount * 8> kFont8x8 = BuildFont(kArt8x8);
constexpr std::array<uint8_t, kGlyphCount * 14> kFont8x14 = BuildFont(kArt8x14);
constexpr std::array<uint8_t, kGlyphCount * 16> kFont8x16 = BuildFont(kArt8x16);

}  // namespace

const uint8_t* RomFont8x8() { return kFont8x8.data(); }
const uint8_t* RomFont8x14() { return kFont8x14.data(); }
const uint8_t* RomFont8x16() { return kFont8x16.data(); }

}  // namespace platform

/// \file
/// The video BIOS's ROM fonts, as INT 10h function 1130h hands them out.
#pragma once

#include <cstdint>

namespace platform {

///@{
/// Glyph tables for codes 0..255, one byte per pixel row, most significant bit leftmost.
/// They never change and stay valid for the whole run. Programs select them for text with
/// core::SelectBiosFont.
const uint8_t* RomFont8x8();   ///< 256 x 8 bytes
const uint8_t* RomFont8x14();  ///< 256 x 14 bytes
const uint8_t* RomFont8x16();  ///< 256 x 16 bytes
///@}

}  // namespace platform

// The SVGA layer: mode discovery and mode set, the drawing calls that take ordinary
// variables, the mouse settings, and the BMP screenshot writer.
//
// Integers are 16-bit signed and passed by reference, as the callers hold them; the ones
// this layer may change (a depth rewritten to 8, swapped range corners, a name that gets
// an extension) are non-const.
#pragma once

#include <cstdint>
#include <string>

namespace platform {
struct Registers;
}

namespace svga {

// Back to the state at program start.
void ResetSvga();

// Mode discovery and mode set.
void SetVesaMode(const int16_t& width, const int16_t& height, int16_t& depth);
void SetMode320x200(int16_t& depth);
void SetMode320x240(int16_t& depth);
void SetMode320x400(int16_t& depth);
void SetMode320x480(int16_t& depth);
void SetMode400x300(int16_t& depth);
void SetMode512x384(int16_t& depth);
void SetMode640x350(int16_t& depth);
void SetMode640x400(int16_t& depth);
void SetMode640x480(int16_t& depth);
void SetMode800x600(int16_t& depth);
void SetMode1024x768(int16_t& depth);
void SetMode1152x864(int16_t& depth);
void SetMode1280x1024(int16_t& depth);
void SetMode1600x1200(int16_t& depth);
std::string ModeDescription(const int16_t& n);
void SetPixelKind(const int16_t& depth);
int16_t GetPixelKind();
void RestoreTextMode();

// The layer's state: the resolution of the mode last set and its pixel kind
// (0 = 8-bit palette, 1 = 15-bit, 2 = 16-bit, 3 = 32-bit).
int16_t ScreenWidth();
int16_t ScreenHeight();
int16_t PixelKind();

// Drawing calls. A sprite array is caller-owned storage for one sprite record, used from
// its first element; it must be as large as core::GetSprite and core::PutSprite state
// (core/core.h): CaptureSprite writes the record of the rectangle asked for, DrawSprite
// reads the record its header describes.
void CaptureSprite(const int16_t& x1, const int16_t& y1, const int16_t& x2, const int16_t& y2,
                   void* sprite);
void DrawSprite(const int16_t& x, const int16_t& y, const void* sprite);
void PrintAt(const int16_t& x, const int16_t& y, const std::string& text,
             const int32_t& foreground, const int32_t& background);
void LoadFontFile(const std::string& name);

// Mouse settings.
void SetMouseRange(int16_t& x1, int16_t& y1, int16_t& x2, int16_t& y2);
void SetMouseSpeed(const int16_t& horizontal, const int16_t& vertical);

// Saves the active page as an 8-bit (palette modes) or 24-bit BMP file.
void SaveScreenBmp(std::string& name);

// For the layer's own files: the one pair of interrupt register records that the mode
// search, the mouse settings and the screenshot writer's DOS writes share.
namespace detail {
struct RegisterPair {
  platform::Registers& in;
  platform::Registers& out;
};
RegisterPair SharedRegisters();
}  // namespace detail

}  // namespace svga

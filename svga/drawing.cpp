// The drawing calls that take the game's ordinary variables: sprite arrays, text and font
// files, handed to the graphics core.
#include <string>

#include "core/core.h"
#include "platform/files.h"
#include "svga/svga.h"

namespace svga {

void CaptureSprite(const int16_t& x1, const int16_t& y1, const int16_t& x2, const int16_t& y2,
                   void* sprite) {
  core::GetSprite(x1, y1, x2, y2, sprite);
}

void DrawSprite(const int16_t& x, const int16_t& y, const void* sprite) {
  core::PutSprite(x, y, sprite);
}

void PrintAt(const int16_t& x, const int16_t& y, const std::string& text,
             const int32_t& foreground, const int32_t& background) {
  // The string's own terminating zero ends the text; a zero byte inside it ends the drawn
  // part there, as the core reads up to the first zero.
  core::DrawText(x, y, text.c_str(), foreground, background);
}

void LoadFontFile(const std::string& name) {
  // Opened for reading only, so a mistyped name leaves no empty file behind. A missing or
  // empty file would make a font of width 0 and height 0 current and every later text
  // invisible; the font that was current stays so instead.
  const int16_t number = platform::FreeFile();
  platform::OpenBinaryForReading(name, number);
  if (platform::FileLength(number) > 0) core::LoadFont(platform::FileHandle(number));
  platform::CloseFile(number);
}

}  // namespace svga

namespace svga {

void SaveScreenBmp(const std::string& name) {
  std::string copy = name;
  SaveScreenBmp(copy);
}

}  // namespace svga

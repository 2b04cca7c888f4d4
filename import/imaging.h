// The image readers: BMP, GIF87a and 256-colour PCX. Each draws its picture on the active
// page and loads its palette; a bad file ends the program with a message.
#pragma once

#include <cstdint>
#include <string>

namespace imaging {

// A name without any "." gets ".bmp" (".GIF", ".PCX") appended in the caller's variable.
void LoadBmp(std::string& name, const int16_t& x, const int16_t& y);
void LoadGif(std::string& name, const int16_t& limit_x, const int16_t& limit_y);
void LoadPcx(std::string& name, const int16_t& x, const int16_t& y);

}  // namespace imaging

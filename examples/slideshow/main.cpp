// slideshow: the BMP, GIF87a and PCX pictures named on the command line, one after the
// other, each in the mode that shows it as it is, on black. Each picture brings its own
// palette.
//
// The mode is the one kardo-view picks by itself (svga::ModeForPicture): the smallest
// resolution of at least 320 x 200 that holds the picture (the largest when none does),
// with 256 colours for palette pictures and in the deepest depth of that resolution for
// 24-bit BMP files. The program sets no reset: RunMain resets every module it links.
//
// Keys: space, enter, right or page down for the next picture; backspace, left or page up
// for the one before; q or esc to quit. The last picture goes on to the end. A picture
// that its reader refuses is skipped with a line on standard error that says why.
//
//   slideshow one.bmp two.gif three.pcx
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "core/core.h"
#include "host/program.h"
#include "imaging/imaging.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "svga/svga.h"

namespace {

std::vector<std::string> pictures;  // the files named on the command line, made absolute
std::vector<std::string> names;     // the same as they were typed, for messages

// The file's extension in lower case: ".bmp", ".gif", ".pcx" or anything else.
std::string Extension(const std::string& name) {
  const size_t dot = name.rfind('.');
  std::string extension = dot == std::string::npos ? "" : name.substr(dot);
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension;
}

// Every argument that is not an option is a picture.
host::OptionResult TakePicture(const std::string& argument, host::ArgumentReader&,
                               std::string& error) {
  if (argument.size() > 1 && argument[0] == '-') return host::OptionResult::kUnknown;
  const std::string extension = Extension(argument);
  if (extension != ".bmp" && extension != ".gif" && extension != ".pcx") {
    error = "\"" + argument + "\" is not a .bmp, .gif or .pcx file";
    return host::OptionResult::kBad;
  }
  pictures.push_back(host::Absolute(argument));
  names.push_back(argument);
  return host::OptionResult::kTaken;
}

// Before anything starts: there is something to show, and every picture is there. (The
// readers would create a missing file empty before refusing it.)
int CheckPictures(host::StandardOptions&, std::string& error) {
  if (pictures.empty()) {
    error = "no picture to show";
    return 2;
  }
  for (const std::string& name : pictures) {
    if (!platform::FileExists(name)) {
      error = name + ": no such file";
      return 1;
    }
  }
  return 0;
}

// Sets one palette entry, in the DAC's 6-bit components.
void SetPaletteEntry(int index, uint8_t red, uint8_t green, uint8_t blue) {
  const uint8_t rgb[3] = {red, green, blue};
  svga::SetPalette(index, 1, rgb);
}

// In a palette mode the screen around a picture would show the picture's colour 0: paint
// it with a colour the picture does not use, made black. Only when the picture uses all
// 256 does it get the darkest of its own colours instead.
void BlackenAround(int width, int height) {
  const int screen_width = svga::ScreenWidth(), screen_height = svga::ScreenHeight();
  width = std::min(width, screen_width);
  height = std::min(height, screen_height);
  if (width >= screen_width && height >= screen_height) return;
  int32_t black = 0;
  if (svga::GetPixelKind() == 0) {
    bool used[256] = {};
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        used[core::GetPixel(static_cast<int16_t>(x), static_cast<int16_t>(y)) & 0xFF] = true;
    int darkest = 0, darkest_sum = 3 * 63 + 1, free = -1;
    uint8_t palette[256 * 3];
    svga::GetPalette(0, 256, palette);
    for (int i = 255; i >= 0; --i) {
      const int sum = palette[3 * i] + palette[3 * i + 1] + palette[3 * i + 2];
      if (!used[i] && (free < 0 || sum == 0)) free = i;
      if (used[i] && sum <= darkest_sum) {
        darkest = i;
        darkest_sum = sum;
      }
    }
    if (free >= 0) SetPaletteEntry(free, 0, 0, 0);
    black = free >= 0 ? free : darkest;
  }
  const auto right = static_cast<int16_t>(screen_width - 1);
  const auto bottom = static_cast<int16_t>(screen_height - 1);
  if (width < screen_width && height > 0)
    core::FillBox(static_cast<int16_t>(width), 0, right, static_cast<int16_t>(height - 1), black);
  if (height < screen_height) core::FillBox(0, static_cast<int16_t>(height), right, bottom, black);
}

// One line on standard error for a picture that cannot be shown.
void SaySkipped(size_t picture, const std::string& reason) {
  std::fprintf(stderr, "slideshow: %s; skipped\n",
               platform::Printable(names[picture] + ": " + reason).c_str());
}

// Shows one picture at the top left of a black screen, in its mode. A picture that cannot
// be read (it changed since the start) leaves the screen black.
void ShowPicture(size_t picture, svga::ModeInfo& current) {
  const imaging::PictureDetails details = imaging::PictureInfo(pictures[picture]);
  const int32_t width = std::max(details.width, 0), height = std::max(details.height, 0);
  const svga::ModeInfo mode = svga::ModeForPicture(width, height, details.bits);
  if (mode.width != current.width || mode.height != current.height || mode.bits != current.bits) {
    // A mode set clears the screen and loads the default palette, where colour 0 is black.
    // The mode was chosen among those the adapter has, so the mode set cannot refuse.
    if (!svga::TrySetMode(mode.width, mode.height, mode.bits)) {
      SaySkipped(picture, svga::LastModeError());
      return;
    }
    current = mode;
  } else {
    // Colour 0 is black again: a PCX picture leaves it as it was, which would otherwise be
    // whatever the picture before made it.
    SetPaletteEntry(0, 0, 0, 0);
    core::ClearScreen(0);
  }
  // A GIF picture places itself, its background filling no more than its own screen.
  const imaging::PictureDetails shown = imaging::TryShowPicture(pictures[picture], 0, 0);
  if (!shown.ok()) {
    SaySkipped(picture, shown.error);
    return;
  }
  BlackenAround(width, height);
}

namespace keys = platform::key;

// Whether the key is one of `wanted`.
bool Is(const std::string& key, std::initializer_list<std::string_view> wanted) {
  for (const std::string_view k : wanted)
    if (key == k) return true;
  return false;
}

void Slideshow() {
  // The pictures that their readers refuse are left out, each with a line that says why;
  // with none left, the show ends at once with exit code 1.
  std::vector<std::string> readable, readable_names;
  for (size_t i = 0; i < pictures.size(); ++i) {
    const imaging::PictureDetails details = imaging::PictureInfo(pictures[i]);
    if (!details.ok()) {
      SaySkipped(i, details.error);
      continue;
    }
    readable.push_back(pictures[i]);
    readable_names.push_back(names[i]);
  }
  pictures = readable;
  names = readable_names;
  if (pictures.empty()) platform::EndProgram(1);
  svga::ModeInfo current{};  // the mode set last; none yet
  size_t shown = 0;
  for (;;) {
    ShowPicture(shown, current);
    for (;;) {
      platform::WaitKey();
      const std::string key = platform::PollKey();
      if (Is(key, {"q", "Q", keys::kEscape})) {
        svga::RestoreTextMode();
        platform::EndProgram();
      }
      if (Is(key, {keys::kSpace, keys::kEnter, keys::kRight, keys::kPageDown})) {
        if (++shown == pictures.size()) {
          svga::RestoreTextMode();
          platform::EndProgram();
        }
        break;
      }
      if (Is(key, {keys::kBackspace, keys::kLeft, keys::kPageUp}) && shown > 0) {
        --shown;
        break;
      }
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  host::Program program;
  program.info.name = "slideshow";
  program.info.summary = "Shows BMP, GIF87a and PCX pictures one after the other.";
  program.info.synopsis = "PICTURE... [options]";
  program.info.more_help =
      "keys:\n  space, enter, right, page down   next picture\n"
      "  backspace, left, page up         picture before\n  q, esc                           quit\n";
  program.parse = TakePicture;
  program.check = CheckPictures;
  program.main = Slideshow;
  return host::RunMain(argc, argv, program);
}

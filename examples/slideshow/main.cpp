// slideshow: the BMP, GIF87a and PCX pictures named on the command line, one after the
// other, each in the mode that shows it as it is, on black. Each picture brings its own
// palette.
//
// The mode is the one kardo-view picks by itself: the smallest listed resolution of at
// least 320 x 200 that holds the picture (the largest when none does), with 256 colours for
// palette pictures and in the deepest depth of that resolution for 24-bit BMP files.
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
#include <sstream>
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
#include "platform/ports.h"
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

// A mode as the adapter lists it.
struct Mode {
  int width = 0, height = 0, bits = 0;
};

// What a picture needs of a mode: its size and whether its colours are a palette.
struct Needs {
  int width = 0, height = 0;
  bool palette = true;
};

// The size and colour kind that the library reads from the picture's header.
Needs ReadNeeds(const imaging::PictureDetails& details) {
  Needs needs;
  needs.width = std::max(details.width, 0);
  needs.height = std::max(details.height, 0);
  needs.palette = details.bits != 24;
  return needs;
}

// The modes of the adapter, from their descriptions ("640x480 8 Bits (101h)"), that a mode
// set by resolution and depth can choose.
std::vector<Mode> ListModes() {
  std::vector<Mode> modes;
  for (int16_t n = 0;; ++n) {
    const std::string text = svga::ModeDescription(n);
    if (text.empty()) break;
    Mode mode;
    char x = 0;
    std::istringstream in(text);
    if (in >> mode.width >> x >> mode.height >> mode.bits && x == 'x' &&
        (mode.bits == 8 || mode.bits == 15 || mode.bits == 16 || mode.bits == 32))
      modes.push_back(mode);
  }
  return modes;
}

// The smallest resolution of at least 320 x 200 that holds the picture (the largest when
// none does), in 8 bits for a palette picture, in its deepest depth for a 24-bit one. The
// BIOS's 320 x 200 x 8 is always there.
Mode ChooseMode(const Needs& needs, const std::vector<Mode>& modes) {
  std::vector<Mode> candidates = {{320, 200, 8}};
  for (const Mode& mode : modes) {
    if (mode.width < 320 || mode.height < 200 || (needs.palette && mode.bits != 8)) continue;
    auto same = std::find_if(candidates.begin(), candidates.end(), [&](const Mode& c) {
      return c.width == mode.width && c.height == mode.height;
    });
    if (same == candidates.end())
      candidates.push_back(mode);
    else
      same->bits = std::max(same->bits, mode.bits);
  }
  const auto smaller = [](const Mode& a, const Mode& b) {
    const int64_t area_a = int64_t{a.width} * a.height, area_b = int64_t{b.width} * b.height;
    return area_a != area_b ? area_a < area_b : a.width < b.width;
  };
  const Mode* best = nullptr;
  const Mode* largest = &candidates.front();
  for (const Mode& candidate : candidates) {
    if (smaller(*largest, candidate)) largest = &candidate;
    if (candidate.width >= needs.width && candidate.height >= needs.height &&
        (best == nullptr || smaller(candidate, *best)))
      best = &candidate;
  }
  return best != nullptr ? *best : *largest;
}

void SetDacEntry(uint8_t index, uint8_t red, uint8_t green, uint8_t blue) {
  platform::OutPort(platform::kDacWriteIndex, index);
  platform::OutPort(platform::kDacData, red);
  platform::OutPort(platform::kDacData, green);
  platform::OutPort(platform::kDacData, blue);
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
    for (int i = 255; i >= 0; --i) {
      platform::OutPort(platform::kDacReadIndex, static_cast<uint8_t>(i));
      const int sum = platform::InPort(platform::kDacData) + platform::InPort(platform::kDacData) +
                      platform::InPort(platform::kDacData);
      if (!used[i] && (free < 0 || sum == 0)) free = i;
      if (used[i] && sum <= darkest_sum) {
        darkest = i;
        darkest_sum = sum;
      }
    }
    if (free >= 0) SetDacEntry(static_cast<uint8_t>(free), 0, 0, 0);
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
void ShowPicture(size_t picture, const std::vector<Mode>& modes, Mode& current) {
  const imaging::PictureDetails details = imaging::PictureInfo(pictures[picture]);
  const Needs needs = ReadNeeds(details);
  const Mode mode = ChooseMode(needs, modes);
  if (mode.width != current.width || mode.height != current.height || mode.bits != current.bits) {
    // A mode set clears the screen and loads the default palette, where colour 0 is black.
    int16_t depth = static_cast<int16_t>(mode.bits);
    svga::SetVesaMode(static_cast<int16_t>(mode.width), static_cast<int16_t>(mode.height), depth);
    current = mode;
  } else {
    // Colour 0 is black again: a PCX picture leaves it as it was, which would otherwise be
    // whatever the picture before made it.
    SetDacEntry(0, 0, 0, 0);
    core::ClearScreen(0);
  }
  // A GIF picture places itself, its background filling no more than its own screen.
  const imaging::PictureDetails shown = imaging::TryShowPicture(pictures[picture], 0, 0);
  if (!shown.ok()) {
    SaySkipped(picture, shown.error);
    return;
  }
  BlackenAround(needs.width, needs.height);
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
  const std::vector<Mode> modes = ListModes();
  Mode current;  // the mode set last; none yet
  size_t shown = 0;
  for (;;) {
    ShowPicture(shown, modes, current);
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
  program.reset = [] {
    svga::ResetGraphics();
    imaging::ResetReaders();
  };
  program.main = Slideshow;
  return host::RunMain(argc, argv, program);
}

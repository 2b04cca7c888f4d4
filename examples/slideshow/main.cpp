// slideshow: the BMP, GIF87a and PCX pictures named on the command line, one after the
// other, in a 640 x 480 mode with 256 colours. Each picture brings its own palette.
//
// Keys: space, enter, right or page down for the next picture; backspace, left or page up
// for the one before; q or esc to quit. The last picture goes on to the end.
//
//   slideshow one.bmp two.gif three.pcx
#include <cctype>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "core/core.h"
#include "host/program.h"
#include "imaging/imaging.h"
#include "platform/files.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/ports.h"
#include "svga/svga.h"

namespace {

std::vector<std::string> pictures;  // the files named on the command line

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

// Draws one picture on a cleared screen, at the top left.
void ShowPicture(const std::string& file) {
  // Colour 0, the cleared screen, is black again: a PCX picture leaves it as it was, which
  // would otherwise be whatever the picture before made it.
  platform::OutPort(platform::kDacWriteIndex, 0);
  for (int i = 0; i < 3; ++i) platform::OutPort(platform::kDacData, 0);
  core::ClearScreen(0);
  std::string name = file;  // the readers may add an extension to the name they are given
  const int16_t x = 0, y = 0;
  const std::string extension = Extension(name);
  if (extension == ".gif") {
    // A GIF picture places itself; the reader takes only the right and bottom limits.
    const int16_t right = svga::ScreenWidth(), bottom = svga::ScreenHeight();
    imaging::LoadGif(name, right, bottom);
  } else if (extension == ".pcx") {
    imaging::LoadPcx(name, x, y);
  } else {
    imaging::LoadBmp(name, x, y);
  }
}

namespace keys = platform::key;

// Whether the key is one of `wanted`.
bool Is(const std::string& key, std::initializer_list<std::string_view> wanted) {
  for (const std::string_view k : wanted)
    if (key == k) return true;
  return false;
}

void Slideshow() {
  int16_t depth = 8;
  svga::SetVesaMode(640, 480, depth);
  size_t shown = 0;
  for (;;) {
    ShowPicture(pictures[shown]);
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

// kardo-view: shows BMP, GIF87a and PCX pictures in any mode of the emulated adapter.
#include <cctype>
#include <iostream>

#include "app/app_options.h"
#include "app/app_run.h"
#include "import/imaging.h"
#include "platform/files.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "svga/svga.h"

namespace {

std::string Extension(const std::string& name) {
  const size_t dot = name.rfind('.');
  std::string extension = dot == std::string::npos ? "" : name.substr(dot);
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension;
}

// Sets the mode, draws each picture and waits for a key after each, saves the screen after
// the last one if asked, and returns to the text screen.
[[noreturn]] void View(const app::ViewOptions& options) {
  int16_t depth = options.depth;
  svga::SetVesaMode(options.width, options.height, depth);
  for (size_t i = 0; i < options.files.size(); ++i) {
    std::string name = options.files[i];
    const std::string extension = Extension(name);
    if (extension == ".gif") {
      const int16_t limit_x = svga::ScreenWidth();
      const int16_t limit_y = svga::ScreenHeight();
      imaging::LoadGif(name, limit_x, limit_y);
    } else if (extension == ".pcx") {
      imaging::LoadPcx(name, options.x, options.y);
    } else {
      imaging::LoadBmp(name, options.x, options.y);
    }
    if (i + 1 == options.files.size() && !options.save.empty()) {
      std::string save = options.save;
      svga::SaveScreenBmp(save);
    }
    platform::WaitKey();
    platform::PollKey();
  }
  svga::RestoreTextMode();
  platform::EndProgram();
}

}  // namespace

int main(int argc, char** argv) {
  app::ViewOptions options;
  std::string error;
  if (!app::ParseViewOptions(app::Arguments(argc, argv), options, error)) {
    std::cerr << "kardo-view: " << error << "\n" << app::ViewUsage();
    return 2;
  }
  if (options.help) {
    std::cout << app::ViewUsage();
    return 0;
  }
  // A missing picture is reported before anything starts, so that viewing it never creates
  // a file of that name.
  for (const std::string& file : options.files) {
    if (!platform::FileExists(file)) {
      std::cerr << "kardo-view: " << file << ": no such file\n";
      return 1;
    }
  }
  return app::RunProgram("kardo-view", options.host, "kardo-view", nullptr,
                         [&options] { View(options); });
}

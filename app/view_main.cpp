// kardo-view: shows BMP, GIF87a and PCX pictures in any mode of the emulated adapter.
#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

#include "host/program.h"
#include "import/imaging.h"
#include "platform/files.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "svga/svga.h"

namespace {

struct ViewState {
  std::vector<std::string> files;     // the pictures, shown in turn
  int16_t width = 320, height = 200;  // the mode to set
  int16_t depth = 8;
  int16_t x = 0, y = 0;               // where BMP and PCX pictures go
  std::string save;                   // SaveScreenBmp after the last picture
};
ViewState view;

std::string Extension(const std::string& name) {
  const size_t dot = name.rfind('.');
  std::string extension = dot == std::string::npos ? "" : name.substr(dot);
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension;
}

bool ReadMode(const std::string& text) {
  // WxHxD, each a positive whole number.
  const size_t first = text.find('x');
  const size_t second = first == std::string::npos ? first : text.find('x', first + 1);
  if (second == std::string::npos) return false;
  long long w = 0, h = 0, d = 0;
  if (!host::ReadNumber(text.substr(0, first), 1, 32767, w) ||
      !host::ReadNumber(text.substr(first + 1, second - first - 1), 1, 32767, h) ||
      !host::ReadNumber(text.substr(second + 1), 1, 32767, d))
    return false;
  view.width = static_cast<int16_t>(w);
  view.height = static_cast<int16_t>(h);
  view.depth = static_cast<int16_t>(d);
  return true;
}

host::OptionResult ViewOption(const std::string& option, host::ArgumentReader& args,
                              std::string& error) {
  long long number = 0;
  const auto bad = host::OptionResult::kBad;
  if (option == "--mode") {
    std::string mode;
    if (!args.Value(option, mode, error)) return bad;
    if (!ReadMode(mode)) {
      error = "--mode takes WIDTHxHEIGHTxDEPTH, such as 640x480x8, not \"" + mode + "\"";
      return bad;
    }
  } else if (option == "--at") {
    if (!args.Number(option, INT16_MIN, INT16_MAX, number, error)) return bad;
    view.x = static_cast<int16_t>(number);
    if (!args.Number(option, INT16_MIN, INT16_MAX, number, error)) return bad;
    view.y = static_cast<int16_t>(number);
  } else if (option == "--save") {
    if (!args.Value(option, view.save, error)) return bad;
  } else if (option.size() > 1 && option[0] == '-') {
    return host::OptionResult::kUnknown;
  } else {
    const std::string extension = Extension(option);
    if (extension != ".bmp" && extension != ".gif" && extension != ".pcx") {
      error = "\"" + option + "\" is not a .bmp, .gif or .pcx file";
      return bad;
    }
    view.files.push_back(option);
  }
  return host::OptionResult::kTaken;
}

int CheckView(host::StandardOptions&, std::string& error) {
  if (view.files.empty()) {
    error = "no picture to show";
    return 2;
  }
  // A missing picture is reported before anything starts, so that viewing it never creates
  // a file of that name.
  for (const std::string& file : view.files) {
    if (!platform::FileExists(file)) {
      error = file + ": no such file";
      return 1;
    }
  }
  return 0;
}

// Sets the mode, draws each picture and waits for a key after each, saves the screen after
// the last one if asked, and returns to the text screen.
void View() {
  int16_t depth = view.depth;
  svga::SetVesaMode(view.width, view.height, depth);
  for (size_t i = 0; i < view.files.size(); ++i) {
    std::string name = view.files[i];
    const std::string extension = Extension(name);
    if (extension == ".gif") {
      const int16_t limit_x = svga::ScreenWidth();
      const int16_t limit_y = svga::ScreenHeight();
      imaging::LoadGif(name, limit_x, limit_y);
    } else if (extension == ".pcx") {
      imaging::LoadPcx(name, view.x, view.y);
    } else {
      imaging::LoadBmp(name, view.x, view.y);
    }
    if (i + 1 == view.files.size() && !view.save.empty()) {
      std::string save = view.save;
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
  host::Program program;
  program.info.name = "kardo-view";
  program.info.summary =
      "Shows BMP, GIF87a and PCX pictures in any mode of an emulated SVGA adapter.";
  program.info.synopsis = "FILE... [options]";
  program.info.scripted = false;
  program.info.options = {
      {"--mode WxHxD", "the mode to show the pictures in (default 320x200x8)"},
      {"--at X Y", "where BMP and PCX pictures go (default 0 0)"},
      {"--save OUT.bmp", "save the screen after the last picture"},
  };
  program.parse = ViewOption;
  program.check = CheckView;
  program.main = View;
  return host::RunMain(argc, argv, program);
}

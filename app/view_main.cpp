// kardo-view: shows BMP, GIF87a and PCX pictures in any mode of the emulated adapter.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "host/output_failure.h"
#include "host/program.h"
#include "imaging/imaging.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "svga/svga.h"

namespace {

struct ViewState {
  std::vector<std::string> files;     // the pictures, shown in turn
  bool mode_given = false;            // --mode: one mode for all pictures
  int16_t width = 320, height = 200;  // the mode to set
  int16_t depth = 8;
  int16_t x = 0, y = 0;               // where BMP and PCX pictures go
  std::string save;                   // SaveScreenBmp after the last picture
  bool save_to_device = false;        // `save` is a character device or a named pipe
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
  view.mode_given = true;
  return true;
}

// The name that SaveScreenBmp will write: ".bmp" added to a name without a full stop.
std::string SaveName(std::string name) {
  if (name.find('.') == std::string::npos) {
    const size_t last = name.find_last_not_of(' ');
    name.erase(last == std::string::npos ? 0 : last + 1);
    name += ".bmp";
  }
  return name;
}

// The mode that shows the picture as it is, from what the library reads in its header
// (svga::ModeForPicture). A file that its reader refuses needs a size of 0, which the
// smallest mode holds; the reader then says what is wrong with it.
svga::ModeInfo ModeFor(const std::string& name, const std::string& extension) {
  const imaging::PictureDetails details = imaging::PictureInfo(name);
  if (!details.ok()) return svga::ModeForPicture(0, 0, 8);
  // A GIF picture is its logical screen, drawn from the top left; the others go to --at.
  const bool placed = extension != ".gif";
  const int64_t width =
      int64_t{std::max(details.width, 0)} + (placed ? std::max<int>(view.x, 0) : 0);
  const int64_t height =
      int64_t{std::max(details.height, 0)} + (placed ? std::max<int>(view.y, 0) : 0);
  return svga::ModeForPicture(static_cast<int32_t>(std::min<int64_t>(width, INT32_MAX)),
                              static_cast<int32_t>(std::min<int64_t>(height, INT32_MAX)),
                              details.bits);
}

bool SetVesaModeTakes(int bits) { return bits == 8 || bits == 15 || bits == 16 || bits == 32; }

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
    if (!SetVesaModeTakes(view.depth)) {
      error = "--mode: the depth must be 8, 15, 16 or 32, not " + std::to_string(view.depth);
      return bad;
    }
  } else if (option == "--at") {
    if (!args.Number(option, INT16_MIN, INT16_MAX, number, error)) return bad;
    view.x = static_cast<int16_t>(number);
    if (!args.Number(option, INT16_MIN, INT16_MAX, number, error)) return bad;
    view.y = static_cast<int16_t>(number);
  } else if (option == "--save") {
    if (!args.PathValue(option, view.save, error)) return bad;
    // A character device or a named pipe (/dev/null, /dev/stdout, a FIFO) is written as it
    // is, never given ".bmp", so no file is ever made beside it; a block device is refused.
    struct stat st {};
    view.save_to_device = false;
    if (::stat(view.save.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
      if (!S_ISCHR(st.st_mode) && !S_ISFIFO(st.st_mode)) {
        error = option + ": " + view.save +
                " is neither a file nor a character device nor a named pipe";
        return bad;
      }
      if (::access(view.save.c_str(), W_OK) != 0) {
        error = option + ": " + view.save + " cannot be written";
        return bad;
      }
      view.save_to_device = true;
      return host::OptionResult::kTaken;
    }
    // Only the folder: a file that cannot be written there is a run-time error of the
    // screenshot writer, reported on the screen as such.
    if (!host::CheckOutputFolder(option, SaveName(view.save), error)) return bad;
  } else if (option.size() > 1 && option[0] == '-') {
    return host::OptionResult::kUnknown;
  } else {
    std::error_code ignored;
    if (std::filesystem::is_directory(option, ignored)) {
      error = option + " is a folder, not a picture";
      return bad;
    }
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
  svga::ModeInfo current{};  // the mode set last; none yet
  if (view.mode_given) {
    int16_t depth = view.depth;
    svga::SetVesaMode(view.width, view.height, depth);
  }
  for (size_t i = 0; i < view.files.size(); ++i) {
    std::string name = view.files[i];
    const std::string extension = Extension(name);
    if (!view.mode_given) {
      const svga::ModeInfo mode = ModeFor(name, extension);
      if (mode.width != current.width || mode.height != current.height ||
          mode.bits != current.bits) {
        int16_t depth = mode.bits;
        svga::SetVesaMode(mode.width, mode.height, depth);
        current = mode;
      }
    }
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
      // The writer appends ".bmp" to a name without a full stop: the line names the file
      // as written. A picture that was cut short has been removed and reported instead.
      std::string save = view.save;
      const bool failed_before = platform::OutputFailureReported();
      const bool host_failed_before = host::OutputFailed();
      if (view.save_to_device) {
        // The screen as the display shows it, straight into the device or the pipe.
        std::string reason;
        if (!host::WriteDisplayPicture(save, reason))
          host::ReportOutputFailure(save, reason + "; the picture is not saved");
      } else {
        svga::SaveScreenBmp(save);
      }
      if (platform::OutputFailureReported() == failed_before &&
          host::OutputFailed() == host_failed_before)
        std::cerr << "kardo-view: saved " << platform::Printable(save) << "\n";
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
      {"--mode WxHxD", "one mode for all pictures; depth 8, 15, 16 or 32"},
      {"--at X Y", "where BMP and PCX pictures go (default 0 0)"},
      {"--save OUT.bmp", "save the screen after the last picture"},
  };
  program.info.more_help =
      "Without --mode each picture is shown in the smallest mode of at least 320 x 200 that\n"
      "holds it (the largest mode when none does): in 8 bits for GIF, PCX and BMP of 1, 4\n"
      "or 8 bits, in the deepest depth of that resolution for 24-bit BMP.\n";
  program.parse = ViewOption;
  program.check = CheckView;
  program.reset = [] {
    svga::ResetGraphics();
    imaging::ResetReaders();
  };
  program.main = View;
  return host::RunMain(argc, argv, program);
}

// kardo: the brick-breaking game, in a window or headless.
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "app/app_trace.h"
#include "app/data_files.h"
#include "game/game.h"
#include "host/program.h"
#include "imaging/imaging.h"
#include "platform/files.h"
#include "platform/real_files.h"
#include "svga/svga.h"

namespace {

constexpr const char* kKeys =
    "keys:\n"
    "  mouse                moves the paddle\n"
    "  left / right         move the paddle too, faster while held\n"
    "  gamepad              the left stick or the d-pad moves the paddle; A (Cross) is\n"
    "                       space, Start is s, Back held for a second is q\n"
    "  space                on the pause screen: play on\n"
    "  4 / 6                the delay per frame down / up: faster / slower\n"
    "  s                    halt until the next key, which then counts as pressed\n"
    "  q                    quit\n"
    "  F12                  save what the screen shows as kardo0000.bmp, kardo0001.bmp, ...\n"
    "  Alt+Enter            full screen on and off\n"
    "\n"
    "settings: ~/.config/kardo/kardo.conf ($XDG_CONFIG_HOME/kardo/kardo.conf) holds lines\n"
    "of \"option = value\" with the long options' names, such as \"scale = 4\",\n"
    "\"fullscreen = yes\" or \"steer-top = 2000\"; the command line wins over it. The\n"
    "window's last size and full screen are kept in ~/.local/state/kardo/window.\n";

struct KardoState {
  std::string trace;  // where to write the per-frame trace; empty for none
  std::string trace_name;  // the same as the user named it
  std::string level;  // the level file read in place of lv1.txt; empty for lv1.txt
};
KardoState kardo;

}  // namespace

int main(int argc, char** argv) {
  host::Program program;
  program.info.name = "kardo";
  program.info.title = "Kardo";
  program.info.summary = "Kardo, a brick-breaking game on an emulated DOS PC with an SVGA adapter.";
  program.info.takes_dir = true;
  program.info.installed_data = true;
  // The arrow keys and a pad steer the paddle; the game never used those keys.
  program.info.steering = true;
  program.info.options = {{"--trace FILE", "write one CSV line per frame of play"},
                          {"--level FILE", "play the level in FILE instead of lv1.txt"}};
  // The level and the artwork, read from the current folder.
  program.info.data_files = {std::begin(app::kDataFiles), std::end(app::kDataFiles)};
  program.info.more_help = kKeys;
  program.parse = [](const std::string& argument, host::ArgumentReader& args,
                     std::string& error) {
    if (argument == "--trace")
      return args.PathValue(argument, kardo.trace, error) &&
                     host::CheckOutputFile(argument, kardo.trace, error)
                 ? host::OptionResult::kTaken
                 : host::OptionResult::kBad;
    if (argument == "--level")
      return args.PathValue(argument, kardo.level, error) ? host::OptionResult::kTaken
                                                      : host::OptionResult::kBad;
    return host::OptionResult::kUnknown;
  };
  program.check = [](host::StandardOptions& options, std::string& error) {
    kardo.trace_name = kardo.trace;
    kardo.trace = host::Absolute(kardo.trace);
    if (!kardo.level.empty()) {
      // A pipe, a device or a folder is refused here, before the game could wait on one.
      const platform::FileCheck check = platform::CheckFileToRead(kardo.level, kardo.level);
      if (!check.Ok()) {
        error = "--level: " + check.message;
        return 2;
      }
      // The name as the user gave it, so that the game's messages name it that way; made
      // absolute only where --dir moves the current folder away from it.
      if (!options.dir.empty()) kardo.level = host::Absolute(kardo.level);
      // The game reads that file and not lv1.txt, which may then be missing.
      std::erase(options.data_files, std::string(game::kLevelName));
    }
    return 0;
  };
  program.prepare = [](std::string& error) {
    return kardo.trace.empty() || app::OpenTrace(kardo.trace, error, kardo.trace_name);
  };
  // The layers the game runs on, then the game.
  program.reset = [] {
    svga::ResetGraphics();
    imaging::ResetReaders();
    game::ResetGame();
  };
  program.main = [] { game::GameStart(kardo.level.empty() ? game::kLevelName : kardo.level); };
  program.finish = [] { app::CloseTrace(); };
  return host::RunMain(argc, argv, program);
}

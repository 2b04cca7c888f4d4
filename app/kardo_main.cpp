// kardo: the brick-breaking game, in a window or headless.
#include "app/app_trace.h"
#include "game/game.h"
#include "host/program.h"

namespace {

constexpr const char* kKeys =
    "keys:\n"
    "  mouse                moves the paddle\n"
    "  space                on the pause screen: play on\n"
    "  4 / 6                the delay per frame down / up: faster / slower\n"
    "  s                    halt until the next key, which then counts as pressed\n"
    "  q                    quit\n"
    "  F12                  save what the screen shows as kardo0000.bmp, kardo0001.bmp, ...\n"
    "  Alt+Enter            full screen on and off\n";

struct KardoState {
  std::string trace;  // where to write the per-frame trace; empty for none
};
KardoState kardo;

}  // namespace

int main(int argc, char** argv) {
  host::Program program;
  program.info.name = "kardo";
  program.info.title = "Kardo";
  program.info.summary = "Kardo, a brick-breaking game on an emulated DOS PC with an SVGA adapter.";
  program.info.takes_dir = true;
  program.info.options = {{"--trace FILE", "write one CSV line per frame of play"}};
  // The level and the artwork, read from the current folder.
  program.info.data_files = {"lv1.txt",      "scorebar.bmp", "titbalk.bmp",
                             "underbar.bmp", "bALL.bmp",     "block.bmp"};
  program.info.more_help = kKeys;
  program.parse = [](const std::string& argument, host::ArgumentReader& args,
                     std::string& error) {
    if (argument != "--trace") return host::OptionResult::kUnknown;
    return args.Value(argument, kardo.trace, error) &&
                   host::CheckOutputFile(argument, kardo.trace, error)
               ? host::OptionResult::kTaken
               : host::OptionResult::kBad;
  };
  program.check = [](host::StandardOptions&, std::string&) {
    kardo.trace = host::Absolute(kardo.trace);
    return 0;
  };
  program.prepare = [](std::string& error) {
    return kardo.trace.empty() || app::OpenTrace(kardo.trace, error);
  };
  program.main = [] { game::GameStart(); };
  program.finish = [] { app::CloseTrace(); };
  return host::RunMain(argc, argv, program);
}

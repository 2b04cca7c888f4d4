// kardo: the brick-breaking game, in a window or headless.
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>

#include "app/app_options.h"
#include "app/app_run.h"
#include "app/app_trace.h"
#include "game/game.h"

int main(int argc, char** argv) {
  app::KardoOptions options;
  std::string error;
  if (!app::ParseKardoOptions(app::Arguments(argc, argv), options, error)) {
    std::cerr << "kardo: " << error << "\n" << app::KardoUsage();
    return 2;
  }
  if (options.help) {
    std::cout << app::KardoUsage();
    return 0;
  }
  // The files named on the command line are where the user meant them, before --dir.
  app::HostOptions& host = options.host;
  host.script = app::Absolute(host.script);
  host.record = app::Absolute(host.record);
  host.dump = app::Absolute(host.dump);
  const std::string trace = app::Absolute(options.trace);
  if (!options.dir.empty() && ::chdir(options.dir.c_str()) != 0) {
    std::cerr << "kardo: cannot enter " << options.dir << ": " << std::strerror(errno) << "\n"
              << app::KardoUsage();
    return 2;
  }
  const auto prepare = [&trace](std::string& message) {
    return trace.empty() || app::OpenTrace(trace, message);
  };
  const int code = app::RunProgram("kardo", host, "Kardo", prepare, [] { game::GameStart(); });
  app::CloseTrace();
  return code;
}

/*
 * Carries one program run from parsed options to an exit code. RunProgram reads the input script,
 * resets the machine, creates the host, calls prepare and then entry, in that order; a failure in
 * the script, host or prepare step ends the run early with a message on standard error. RunProgram
 * owns the host throughout, and the platform layer holds a bare pointer to it around entry.
 */
#include "app/app_run.h"

#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>

#include "host/session_host.h"
#include "host/window_host.h"
#include "platform/host.h"
#include "platform/machine.h"

namespace app {
namespace {

bool ReadScript(const std::string& path, std::vector<host::InputEvent>& events,
                std::string& error) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    error = "cannot read the script " + path;
    return false;
  }
  std::ostringstream text;
  text << file.rdbuf();
  std::string reason;
  if (!host::ParseScript(text.str(), events, reason)) {
    error = path + ": " + reason;
    return false;
  }
  return true;
}

}  // namespace

std::vector<std::string> Arguments(int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return args;
}

std::string Absolute(const std::string& path) {
  // Empty stands for no file in the option fields, so it has to stay empty.
  if (path.empty()) return path;
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(path, error);
  return error ? path : absolute.string();
}

int RunProgram(const std::string& program, const HostOptions& options, const std::string& title,
               const std::function<bool(std::string&)>& prepare,
               const std::function<void()>& entry) {
  host::SessionOptions session;
  session.record_path = options.record;
  session.dump_path = options.dump;
  session.tick_limit = options.ticks;
  std::string error;
  if (!options.script.empty() && !ReadScript(options.script, session.script, error)) {
    std::cerr << program << ": " << error << "\n";
    return 2;
  }

  platform::AdapterProfile profile;
  // Both parsers refuse unknown adapter names; for options filled in another way the SVGA profile
  // steps in.
  if (!platform::ProfileByName(options.adapter, profile)) profile = platform::SvgaProfile();
  platform::ResetMachine(profile);

  std::unique_ptr<host::SessionHost> session_host;
  if (options.headless) {
    session_host = std::make_unique<host::HeadlessHost>(std::move(session));
    if (!session_host->Open(error)) {
      std::cerr << program << ": " << error << "\n";
      return 2;
    }
  } else {
    host::WindowOptions window;
    window.scale = options.scale;
    window.aspect = options.aspect;
    window.fullscreen = options.fullscreen;
    window.grab = options.grab;
    window.title = title;
    session_host = host::CreateWindowHost(std::move(session), window, error);
    if (session_host == nullptr) {
      std::cerr << program << ": " << error << "\n";
      return 1;
    }
  }
  if (prepare && !prepare(error)) {
    std::cerr << program << ": " << error << "\n";
    return 2;
  }

  // session_host keeps the ownership, so the pointer is set back to null below, before the host is
  // destroyed on return.
  platform::SetHost(session_host.get());
  int exit_code = 0;
  try {
    entry();
  } catch (const platform::ProgramEnd& end) {
    // An end by ProgramEnd carries the program's own code; when entry simply returns, exit_code
    // stays 0.
    exit_code = end.exit_code;
  } catch (const std::exception& failure) {
    std::cerr << program << ": " << failure.what() << "\n";
    exit_code = 1;
  } catch (...) {
    std::cerr << program << ": the program stopped on an unexpected error\n";
    exit_code = 1;
  }
  // The dump shows the display as the program left it, whatever way it ended.
  session_host->Finish();
  platform::SetHost(nullptr);
  // A dump that was not written turns only a 0 into 1, so a nonzero code from the program is kept.
  if (!session_host->DumpWritten() && exit_code == 0) exit_code = 1;
  return exit_code;
}

}  // namespace app

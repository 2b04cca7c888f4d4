#include "host/program.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>

#include "host/detail/places.h"
#include "host/detail/signals.h"
#include "host/detail/terminal_host.h"
#include "host/session_host.h"
#include "host/settings.h"
#include "host/window_host.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/host.h"
#include "platform/keyboard.h"
#include "platform/machine.h"

#ifndef KARDO_VERSION
#define KARDO_VERSION "0.0.0"
#endif

namespace host {
namespace {

struct EntryState {
  StandardOptions options;  // the standard options of the running program
};
EntryState entry;

// The file was checked when the option was read.
bool ReadScript(const std::string& path, std::vector<InputEvent>& events, std::string& error) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    error = "--script: cannot read " + path;
    return false;
  }
  std::ostringstream text;
  text << file.rdbuf();
  std::string reason;
  if (!ParseScript(text.str(), events, reason)) {
    error = path + ": " + reason;
    return false;
  }
  return true;
}

// The module name of the run-time error report for an error that reaches the entry: the
// program's name in capitals, letters and digits only.
std::string ModuleName(const std::string& name) {
  std::string module;
  for (const char c : name)
    if (std::isalnum(static_cast<unsigned char>(c)))
      module += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return module.empty() ? "MAIN" : module;
}

std::string SignalName(int number) {
  switch (number) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    default: return "signal " + std::to_string(number);
  }
}

// The lines on standard error for a fatal end: the program, the file, the screen's text.
std::string FailureLine(const ProgramInfo& info, const platform::ProgramEnd& end) {
  std::string text = info.name + ": ";
  if (!end.file.empty()) text += platform::Printable(end.file) + ": ";
  text += platform::Printable(end.message);
  // The screen shows the report as it always did; the terminal says why in words.
  if (!end.reason.empty()) text += " (" + platform::Printable(end.reason) + ")";
  return text + "\n";
}

// Before the program reads anything: each of its own files that is in none of the folders
// it reads from is named as missing, with those folders and how to start it, so that what
// the program then says of the file (a reader's "Unknown type.") is not taken for a bad one.
void SayMissingDataFiles(const ProgramInfo& info, const StandardOptions& options) {
  std::error_code ignored;
  const std::string here = std::filesystem::current_path(ignored).string();
  const std::string installed =
      options.dir.empty() && info.installed_data ? InstalledDataFolder() : std::string();
  std::vector<std::string> missing;
  for (const std::string& own : options.data_files)
    if (!platform::FileExists(own)) missing.push_back(own);
  if (missing.empty()) return;
  std::string names = missing.front();
  for (size_t i = 1; i < missing.size(); ++i)
    names += (i + 1 == missing.size() ? " and " : ", ") + missing[i];
  const bool one = missing.size() == 1;
  std::cerr << info.name << ": " << platform::Printable(names)
            << (one ? " is missing: it is" : " are missing: they are") << " not in "
            << platform::Printable(here)
            << (installed.empty() ? "" : " nor in " + platform::Printable(installed))
            << "; start " << info.name
            << " in the folder that holds the game's files (as make run does)"
            << (info.takes_dir ? ", or name that folder with --dir DIR\n" : "\n");
}

// Runs the program on a host; gives the exit code.
int RunOnHost(const Program& program, platform::Host& host, SessionHost* session_host) {
  const std::string& name = program.info.name;
  SayMissingDataFiles(program.info, CurrentOptions());
  if (program.prepare) {
    std::string error;
    bool prepared = false;
    try {
      prepared = program.prepare(error);
    } catch (const std::exception& failure) {
      error = failure.what();
    }
    if (!prepared) {
      std::cerr << name << ": " << platform::Printable(error) << "\n";
      if (program.finish) program.finish();
      return 2;
    }
  }
  platform::SetHost(&host);
  int exit_code = 0;
  std::string failure_line;
  try {
    try {
      if (program.main) program.main();
      platform::EndProgram();
    } catch (const platform::RunErrorRaised& raised) {
      // A run-time error that the program did not handle: the report, as for any other.
      platform::ReportUnhandledError(raised.error, ModuleName(name), 0);
    }
  } catch (const platform::ProgramEnd& end) {
    exit_code = end.exit_code;
    if (!end.message.empty()) failure_line = FailureLine(program.info, end);
  } catch (const std::exception& failure) {
    failure_line = name + ": " + platform::Printable(failure.what()) + "\n";
    exit_code = 1;
  } catch (...) {
    failure_line = name + ": the program stopped on an unexpected error\n";
    exit_code = 1;
  }
  std::fflush(stdout);
  std::cerr << failure_line;
  // The dump shows the display as the program left it, whatever way it ended.
  if (session_host != nullptr) session_host->Finish();
  platform::SetHost(nullptr);
  if (program.finish) program.finish();
  // An output that failed on the way (a trace, a recording, the dump, a picture) has said
  // so already; the run counts as failed.
  if (exit_code == 0 && (OutputFailed() || platform::OutputFailureReported()))
    exit_code = 1;
  if (exit_code > 128 && exit_code == 128 + EndSignal())
    std::cerr << name << ": ended by " << SignalName(EndSignal()) << "\n";
  std::cerr.flush();
  return exit_code;
}

// The line for a bad command line, and the help; gives its exit code.
int BadCommandLine(const ProgramInfo& info, const std::string& error) {
  std::cerr << info.name << ": " << platform::Printable(error) << "\n" << HelpText(info);
  return 2;
}

// The command line into `options` and the program's own options; an exit code when the
// run ends here (help, version, a bad command line).
std::optional<int> ReadCommandLine(const std::vector<std::string>& list, const Program& program,
                                   StandardOptions& options, std::vector<std::string>& given) {
  const ProgramInfo& info = program.info;
  ArgumentReader args(list);
  std::string error;
  bool help = false, version = false;
  while (!args.Done()) {
    const std::string argument = args.Next();
    if (argument == "--help" || argument == "-h") {
      help = true;
      continue;
    }
    if (argument == "--version") {
      version = true;
      continue;
    }
    OptionResult result = ReadStandardOption(argument, args, info, options, error);
    if (result == OptionResult::kTaken && argument.rfind("--", 0) == 0)
      given.push_back(argument.substr(2));
    if (result == OptionResult::kUnknown && program.parse)
      result = program.parse(argument, args, error);
    if (result == OptionResult::kBad) return BadCommandLine(info, error);
    if (result == OptionResult::kUnknown) {
      error = argument.size() > 1 && argument[0] == '-'
                  ? "unknown option \"" + argument + "\""
                  : "unexpected argument \"" + argument + "\"";
      return BadCommandLine(info, error);
    }
  }
  if (help) {
    std::cout << HelpText(info);
    return 0;
  }
  if (version) {
    std::cout << VersionText(info);
    return 0;
  }
  return std::nullopt;
}

// The settings file under the command line: the one --config names, or for a window the
// usual one when it is there; none with --no-config. An exit code when the run ends here.
std::optional<int> ReadSettingsFile(const ProgramInfo& info, StandardOptions& options,
                                    std::vector<std::string>& given) {
  if (info.terminal || options.no_config) return std::nullopt;
  std::string path = options.config, shown = options.config;
  if (path.empty()) {
    // Scripted and headless runs never depend on the player's own file.
    if (options.headless) return std::nullopt;
    path = SettingsFile();
    shown = ShownPath(path);
    std::error_code ec;
    if (path.empty() || !std::filesystem::exists(std::filesystem::symlink_status(path, ec)))
      return std::nullopt;
  }
  const auto fail = [&](const std::string& where, const std::string& error) {
    std::cerr << info.name << ": " << where << ": " << error << "\n";
    return 2;
  };
  std::string text, error;
  if (!ReadTextFile(path, shown, text, error)) {
    std::cerr << info.name << ": " << error << "\n";
    return 2;
  }
  std::vector<Setting> settings;
  int line = 0;
  if (!ParseSettings(text, settings, line, error))
    return fail(shown + ":" + std::to_string(line), error);
  const std::vector<std::string> command_line = given;
  for (const Setting& setting : settings) {
    if (ApplySetting(setting, info, command_line, options, error) != OptionResult::kTaken)
      return fail(shown + ":" + std::to_string(setting.line), error);
    given.push_back(setting.name);
  }
  return std::nullopt;
}

// The window as the last run left it, where neither the command line nor the settings
// say otherwise; and where this run leaves its own.
void UseWindowState(const ProgramInfo& info, StandardOptions& options,
                    const std::vector<std::string>& given) {
  if (info.terminal || options.headless) return;
  const std::string path = WindowStateFile();
  options.window.state_file = path;
  WindowState state;
  std::string problem;
  if (!ReadWindowState(path, state, problem)) {
    if (!problem.empty())
      std::cerr << info.name << ": " << ShownPath(path) << ": " << problem
                << "; the window's last size is not used\n";
    return;
  }
  const auto set = [&given](const char* name) {
    return std::find(given.begin(), given.end(), name) != given.end();
  };
  if (!set("scale")) {
    options.window.width = state.width;
    options.window.height = state.height;
  }
  if (!set("fullscreen")) options.window.fullscreen = state.fullscreen;
}

// Where the run's files are: those named on the command line, the program's own check of
// them, the folder it reads from, its script and its folder (--dir). Fills `session`; an
// exit code when the run ends here.
std::optional<int> ResolvePlaces(const Program& program, StandardOptions& options,
                                 SessionOptions& session) {
  const ProgramInfo& info = program.info;
  const std::string& name = info.name;
  std::string error;
  // The files named on the command line are where the user meant them, before --dir; the
  // messages name them as the user did.
  options.session.record_name = options.session.record_path;
  options.session.dump_name = options.session.dump_path;
  options.script = Absolute(options.script);
  options.session.record_path = Absolute(options.session.record_path);
  options.session.dump_path = Absolute(options.session.dump_path);
  if (program.check) {
    const int code = program.check(options, error);
    if (code == 2) return BadCommandLine(info, error);
    if (code != 0) {
      std::cerr << name << ": " << platform::Printable(error) << "\n";
      return code;
    }
  }

  // With --dir that folder alone is the program's; otherwise an installed program reads
  // what the current folder lacks from its data folder, and saves pictures elsewhere when
  // the current folder cannot take them.
  options.session.screenshots_elsewhere = options.dir.empty();
  session = options.session;
  platform::SetReadFallbackFolder(options.dir.empty() && info.installed_data
                                      ? InstalledDataFolder()
                                      : std::string());
  session.scripted = !options.script.empty();
  if (session.scripted && !ReadScript(options.script, session.script, error)) {
    std::cerr << name << ": " << platform::Printable(error) << "\n";
    return 2;
  }
  if (!options.dir.empty() && ::chdir(options.dir.c_str()) != 0) {
    error = "cannot enter " + options.dir + ": " + std::strerror(errno);
    return BadCommandLine(info, error);
  }
  return std::nullopt;
}

// A fresh machine with the adapter asked for, and the program's own state reset.
void ResetMachine(const Program& program, const StandardOptions& options) {
  platform::AdapterProfile profile;
  if (!platform::ProfileByName(options.adapter, profile)) profile = platform::SvgaProfile();
  platform::ResetMachine(profile);
  // A program that names no reset gets every linked module's.
  if (program.reset)
    program.reset();
  else
    platform::ResetRegisteredModules();
}

// Runs the program on the host it asks for: the terminal, the headless host or a window;
// gives the exit code.
int RunOnChosenHost(const Program& program, const StandardOptions& options,
                    SessionOptions session) {
  const std::string& name = program.info.name;
  if (program.info.terminal) {
    TerminalHost terminal;
    return RunOnHost(program, terminal, nullptr);
  }
  std::string error;
  std::unique_ptr<SessionHost> session_host;
  if (options.headless) {
    session_host = std::make_unique<HeadlessHost>(std::move(session));
    if (!session_host->Open(error)) {
      std::cerr << name << ": " << platform::Printable(error) << "\n";
      return 2;
    }
  } else {
    session_host = CreateWindowHost(std::move(session), options.window, error);
    if (session_host == nullptr) {
      std::cerr << name << ": " << platform::Printable(error) << "\n";
      return 1;
    }
  }
  return RunOnHost(program, *session_host, session_host.get());
}

}  // namespace

std::string VersionText(const ProgramInfo& info) {
  return info.name + " " + KARDO_VERSION + "\n";
}

const StandardOptions& CurrentOptions() { return entry.options; }

std::string Absolute(const std::string& path) {
  if (path.empty()) return path;
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(path, error);
  return error ? path : absolute.string();
}

int RunMain(int argc, char** argv, const Program& program) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return RunMain(args, program);
}

int RunMain(const std::vector<std::string>& list, const Program& program) {
  // From the start: a signal that comes while the window opens ends the run at its first
  // poll, with the dump, rather than killing the process on the spot.
  CatchEndSignals();
  struct SignalRelease {
    ~SignalRelease() { ReleaseEndSignals(); }
  } release;
  const ProgramInfo& info = program.info;
  StandardOptions& options = entry.options;
  options = StandardOptions{};
  options.data_files = info.data_files;
  StartOutputs(info.name);
  options.session.program_name = info.name;
  options.window.title = info.title.empty() ? info.name : info.title;

  options.window.steering = info.steering;
  std::vector<std::string> given;  // the options set so far, by name
  if (const std::optional<int> code = ReadCommandLine(list, program, options, given)) return *code;
  if (const std::optional<int> code = ReadSettingsFile(info, options, given)) return *code;
  UseWindowState(info, options, given);
  SessionOptions session;
  if (const std::optional<int> code = ResolvePlaces(program, options, session)) return *code;
  ResetMachine(program, options);
  return RunOnChosenHost(program, options, std::move(session));
}

}  // namespace host

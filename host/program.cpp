#include "host/program.h"

#include <unistd.h>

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
#include <sstream>

#include "host/detail/places.h"
#include "host/detail/signals.h"
#include "host/session_host.h"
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

// Keys are the bytes of standard input, one per wait; console lines go to standard output.
// Time is virtual: nothing here waits on the clock.
class TerminalHost : public platform::Host {
 public:
  bool AwaitInput(uint32_t /*tick*/) override {
    CheckSignal();
    const int byte = std::fgetc(stdin);
    // A signal breaks off the read.
    CheckSignal();
    if (byte == EOF) return false;
    // The Enter key of a line-buffered terminal arrives as a line feed; the PC's Enter key
    // gives a carriage return.
    const char key = byte == '\n' ? '\r' : static_cast<char>(byte);
    platform::PushKey(std::string(1, key));
    return true;
  }

  void BeforePoll(uint32_t /*tick*/) override { CheckSignal(); }

  uint64_t NowMicros() override { return now_; }
  void SleepUntilMicros(uint64_t deadline) override {
    if (deadline > now_) now_ = deadline;
  }

  void OutputFailed(const std::string& file, const std::string& text) override {
    ReportOutputFailure(file, text);
  }

  void ConsoleLine(const std::string& line) override {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
  }

 private:
  static void CheckSignal() {
    if (const int number = EndSignal()) platform::EndSession(128 + number);
  }

  uint64_t now_ = 0;  // virtual microseconds
};

// The options every program shares. kUnknown when `option` is not one of them.
OptionResult StandardOption(const std::string& option, ArgumentReader& args,
                            const ProgramInfo& info, StandardOptions& options,
                            std::string& error) {
  long long number = 0;
  if (option == "--adapter") {
    if (!args.Value(option, options.adapter, error)) return OptionResult::kBad;
    platform::AdapterProfile profile;
    if (!platform::ProfileByName(options.adapter, profile)) {
      error = "unknown adapter \"" + options.adapter + "\" (svga, vga or novbe)";
      return OptionResult::kBad;
    }
    return OptionResult::kTaken;
  }
  if (info.terminal) return OptionResult::kUnknown;
  if (option == "--headless") {
    options.headless = true;
  } else if (option == "--dump") {
    if (!args.PathValue(option, options.dump, error)) return OptionResult::kBad;
    if (!CheckOutputFile(option, options.dump, error)) return OptionResult::kBad;
  } else if (option == "--scale") {
    if (!args.Number(option, 1, 16, number, error)) return OptionResult::kBad;
    options.scale = static_cast<int>(number);
  } else if (option == "--no-aspect") {
    options.aspect = false;
  } else if (option == "--fullscreen") {
    options.fullscreen = true;
  } else if (option == "--grab") {
    options.grab = true;
  } else if (info.takes_dir && option == "--dir") {
    if (!args.PathValue(option, options.dir, error, true)) return OptionResult::kBad;
  } else if (info.scripted && option == "--script") {
    if (!args.PathValue(option, options.script, error)) return OptionResult::kBad;
    if (!CheckInputFile(option, options.script, error)) return OptionResult::kBad;
  } else if (info.scripted && option == "--record") {
    if (!args.PathValue(option, options.record, error)) return OptionResult::kBad;
    if (!CheckOutputFile(option, options.record, error)) return OptionResult::kBad;
  } else if (info.scripted && option == "--ticks") {
    if (!args.Number(option, 0, UINT32_MAX, number, error)) return OptionResult::kBad;
    options.ticks = static_cast<uint32_t>(number);
  } else {
    return OptionResult::kUnknown;
  }
  return OptionResult::kTaken;
}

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

// The help lines of the standard options that the program takes.
std::vector<OptionHelp> StandardHelp(const ProgramInfo& info) {
  std::vector<OptionHelp> lines;
  if (info.takes_dir)
    lines.push_back({"--dir DIR", "run with DIR as the current folder"});
  lines.push_back({"--adapter NAME", "the display adapter: svga (default), vga or novbe"});
  if (info.terminal) return lines;
  lines.push_back({"--headless",
                   info.scripted ? "no window, virtual time; input only from --script"
                                 : "no window and no input"});
  if (info.scripted) {
    lines.push_back({"--script FILE", "play the input events of FILE"});
    lines.push_back({"--record FILE", "write every input event delivered to FILE"});
    lines.push_back({"--ticks N", "end once the program has made N keyboard polls"});
  }
  lines.push_back({"--dump FILE", "write what the display shows at the end as BMP"});
  lines.push_back({"--scale N", "initial window size, N times 320 x 240 (default 3)"});
  lines.push_back({"--no-aspect", "square pixels instead of 4:3"});
  lines.push_back({"--fullscreen", "start in desktop full screen (Alt+Enter toggles)"});
  lines.push_back({"--grab", "capture the mouse pointer"});
  return lines;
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

bool SameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// The lines on standard error for a fatal end: the program, the file, the screen's text;
// then, when the file is one of the program's own and missing, how to start it.
std::string FailureLine(const ProgramInfo& info, const platform::ProgramEnd& end) {
  std::string text = info.name + ": ";
  if (!end.file.empty()) text += end.file + ": ";
  text += end.message;
  // The screen shows the report as it always did; the terminal says why in words.
  if (!end.reason.empty()) text += " (" + end.reason + ")";
  text += "\n";
  if (end.file.empty() || platform::FileExists(end.file)) return text;
  for (const std::string& own : info.data_files) {
    if (!SameName(std::filesystem::path(end.file).filename().string(), own)) continue;
    std::error_code ignored;
    const std::string here = std::filesystem::current_path(ignored).string();
    text += info.name + ": " + end.file + " is not in " + here + "; start " + info.name +
            " in the folder that holds the game's files (as make run does)";
    text += info.takes_dir ? ", or name that folder with --dir DIR\n" : "\n";
    break;
  }
  return text;
}

void AppendOptions(std::string& text, const std::vector<OptionHelp>& lines) {
  for (const OptionHelp& line : lines) {
    std::string flags = "  " + line.flags;
    if (flags.size() < 23)
      flags.resize(23, ' ');
    else
      flags += "\n" + std::string(23, ' ');
    text += flags + line.text + "\n";
  }
}

// Runs the program on a host; gives the exit code.
int RunOnHost(const Program& program, platform::Host& host, SessionHost* session_host) {
  const std::string& name = program.info.name;
  if (program.prepare) {
    std::string error;
    bool prepared = false;
    try {
      prepared = program.prepare(error);
    } catch (const std::exception& failure) {
      error = failure.what();
    }
    if (!prepared) {
      std::cerr << name << ": " << error << "\n";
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
    failure_line = name + ": " + failure.what() + "\n";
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

}  // namespace

bool CheckOutputFile(const std::string& option, const std::string& path, std::string& error) {
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) {
    error = option + ": " + path + " is a folder";
    return false;
  }
  // A file that is there (a device such as /dev/stdout, a pipe) needs no folder that can
  // take new files, only to be writable itself.
  if (!path.empty() && std::filesystem::exists(path, ec)) {
    if (::access(path.c_str(), W_OK) == 0) return true;
    error = option + ": " + path + " cannot be written";
    return false;
  }
  return CheckOutputFolder(option, path, error);
}

bool CheckOutputFolder(const std::string& option, const std::string& path, std::string& error) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (path.empty()) {
    error = option + " needs a file name";
    return false;
  }
  fs::path folder = fs::path(path).parent_path();
  if (folder.empty()) folder = ".";
  if (!fs::is_directory(folder, ec)) {
    error = option + ": the folder " + folder.string() + " does not exist";
    return false;
  }
  if (::access(folder.c_str(), W_OK | X_OK) != 0) {
    error = option + ": the folder " + folder.string() + " cannot be written";
    return false;
  }
  return true;
}

bool CheckInputFile(const std::string& option, const std::string& path, std::string& error) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (fs::is_directory(path, ec)) {
    error = option + ": " + path + " is a folder";
    return false;
  }
  if (!fs::exists(path, ec)) {
    error = option + ": " + path + " does not exist";
    return false;
  }
  if (::access(path.c_str(), R_OK) != 0) {
    error = option + ": " + path + " cannot be read";
    return false;
  }
  return true;
}

bool ReadNumber(const std::string& text, long long low, long long high, long long& value) {
  if (text.empty() || text.size() > 12) return false;
  size_t i = text[0] == '-' ? 1 : 0;
  if (i == text.size()) return false;
  for (size_t j = i; j < text.size(); ++j)
    if (!std::isdigit(static_cast<unsigned char>(text[j]))) return false;
  value = std::strtoll(text.c_str(), nullptr, 10);
  return value >= low && value <= high;
}

bool ArgumentReader::Value(const std::string& option, std::string& value, std::string& error) {
  if (Done()) {
    error = option + " needs a value";
    return false;
  }
  value = Next();
  return true;
}

bool ArgumentReader::PathValue(const std::string& option, std::string& value,
                               std::string& error, bool folder) {
  if (!Value(option, value, error)) return false;
  if (!value.empty()) return true;
  error = option + " takes a " + (folder ? "folder" : "file") + " name, not an empty one";
  return false;
}

bool ArgumentReader::Number(const std::string& option, long long low, long long high,
                            long long& value, std::string& error) {
  std::string text;
  if (!Value(option, text, error)) return false;
  if (!ReadNumber(text, low, high, value)) {
    error = option + " takes a whole number from " + std::to_string(low) + " to " +
            std::to_string(high) + ", not \"" + text + "\"";
    return false;
  }
  return true;
}

std::string HelpText(const ProgramInfo& info) {
  std::string text = "usage: " + info.name + " " + info.synopsis + "\n";
  if (!info.summary.empty()) text += info.summary + "\n";
  text += "\noptions:\n";
  AppendOptions(text, info.options);
  AppendOptions(text, StandardHelp(info));
  AppendOptions(text, {{"--help", "print this help and stop"},
                       {"--version", "print the version and stop"}});
  if (!info.more_help.empty()) text += "\n" + info.more_help;
  return text;
}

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
  const std::string& name = info.name;
  StandardOptions& options = entry.options;
  options = StandardOptions{};
  StartOutputs(name);

  // The command line.
  ArgumentReader args(list);
  std::string error;
  bool help = false, version = false;
  const auto bad_command_line = [&]() {
    std::cerr << name << ": " << error << "\n" << HelpText(info);
    return 2;
  };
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
    OptionResult result = StandardOption(argument, args, info, options, error);
    if (result == OptionResult::kUnknown && program.parse)
      result = program.parse(argument, args, error);
    if (result == OptionResult::kBad) return bad_command_line();
    if (result == OptionResult::kUnknown) {
      error = argument.size() > 1 && argument[0] == '-'
                  ? "unknown option \"" + argument + "\""
                  : "unexpected argument \"" + argument + "\"";
      return bad_command_line();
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
  // The files named on the command line are where the user meant them, before --dir; the
  // messages name them as the user did.
  const std::string record_name = options.record;
  const std::string dump_name = options.dump;
  options.script = Absolute(options.script);
  options.record = Absolute(options.record);
  options.dump = Absolute(options.dump);
  if (program.check) {
    const int code = program.check(options, error);
    if (code == 2) return bad_command_line();
    if (code != 0) {
      std::cerr << name << ": " << error << "\n";
      return code;
    }
  }

  SessionOptions session;
  session.record_path = options.record;
  session.record_name = record_name;
  session.dump_path = options.dump;
  session.dump_name = dump_name;
  session.tick_limit = options.ticks;
  session.program_name = name;
  // With --dir that folder alone is the program's; otherwise an installed program reads
  // what the current folder lacks from its data folder, and saves pictures elsewhere when
  // the current folder cannot take them.
  session.screenshots_elsewhere = options.dir.empty();
  platform::SetReadFallbackFolder(options.dir.empty() && info.installed_data
                                      ? InstalledDataFolder()
                                      : std::string());
  if (!options.script.empty() && !ReadScript(options.script, session.script, error)) {
    std::cerr << name << ": " << error << "\n";
    return 2;
  }
  if (!options.dir.empty() && ::chdir(options.dir.c_str()) != 0) {
    error = "cannot enter " + options.dir + ": " + std::strerror(errno);
    return bad_command_line();
  }

  platform::AdapterProfile profile;
  if (!platform::ProfileByName(options.adapter, profile)) profile = platform::SvgaProfile();
  platform::ResetMachine(profile);
  if (program.reset) program.reset();

  if (info.terminal) {
    TerminalHost terminal;
    return RunOnHost(program, terminal, nullptr);
  }
  std::unique_ptr<SessionHost> session_host;
  if (options.headless) {
    session_host = std::make_unique<HeadlessHost>(std::move(session));
    if (!session_host->Open(error)) {
      std::cerr << name << ": " << error << "\n";
      return 2;
    }
  } else {
    WindowOptions window;
    window.scale = options.scale;
    window.aspect = options.aspect;
    window.fullscreen = options.fullscreen;
    window.grab = options.grab;
    window.title = info.title.empty() ? name : info.title;
    session_host = CreateWindowHost(std::move(session), window, error);
    if (session_host == nullptr) {
      std::cerr << name << ": " << error << "\n";
      return 1;
    }
  }
  return RunOnHost(program, *session_host, session_host.get());
}

}  // namespace host

/*
 * Reads the options that the programs share, from the command line or from a settings file, into
 * one StandardOptions, and builds the help text that lists them. ReadStandardOption draws an
 * option's value from an ArgumentReader, checks it and stores it; ProgramInfo decides which
 * options it recognises. ApplySetting looks a file's entry up in a table, judges yes/no entries
 * itself and sends the rest through ReadStandardOption, so a value meets the same limits in both
 * places. It needs the names already given on the command line, so the command line has to be read
 * first. Failures come back as a result code or false, with the message in `error`.
 */
#include "host/options.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "platform/machine.h"

namespace host {
namespace {

// The help lines of the standard options that the program takes.
std::vector<OptionHelp> StandardHelp(const ProgramInfo& info) {
  std::vector<OptionHelp> lines;
  if (info.takes_dir)
    lines.push_back({"--dir DIR", "run with DIR as the current folder"});
  lines.push_back({"--adapter NAME", "the display adapter: svga (default), vga or novbe"});
  // A terminal program has no window, script or settings, so its list ends with the adapter.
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
  if (info.steering) {
    lines.push_back(
        {"--steer-speed N", "arrow keys and pad: the pointer's first speed (default 160)"});
    lines.push_back({"--steer-top N", "its speed once held 0.6 s (default 1280)"});
    lines.push_back({"--pad-dead-zone N", "percent of the stick that does nothing (default 20)"});
    lines.push_back({"--pad-south KEY", "the key of the pad's A / Cross (default space)"});
    lines.push_back({"--pad-start KEY", "the key of Start (default s)"});
    lines.push_back({"--pad-back KEY", "the key of Back held 1 s (default q)"});
  }
  // The file itself is named in the manual page: where it lies depends on the system and
  // the user, and the help is the same text everywhere.
  lines.push_back({"--config FILE", "read settings from FILE instead of the player's kardo.conf"});
  lines.push_back({"--no-config", "read no settings file"});
  return lines;
}

// The text column starts at 23. Flags of 20 characters make 22 with the indent and are padded by
// one space; flags of 21 make 23, which leaves no gap, so their text goes on the next line,
// indented to the same column.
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

// A key named as input scripts name keys ("space", "enter", "f1") or a printable character.
bool ReadKey(const std::string& option, const std::string& name, std::string& key,
             std::string& error) {
  // Names are tried before single characters. `key` is written only on success, so a bad name
  // leaves the earlier key in place.
  if (const NamedKey* named = FindKeyByName(name); named != nullptr) {
    key = std::string(named->key);
    return true;
  }
  // The range leaves out the space and the control characters, which can be given only by a name.
  // A byte above 0x7e fails as well, whether char is signed or not.
  if (name.size() == 1 && name[0] > 0x20 && name[0] < 0x7f) {
    key = name;
    return true;
  }
  error = option + " takes a key: a character or a name such as space, enter or esc, not \"" +
          name + "\"";
  return false;
}

// The options that a settings file may hold, and which of them take no value.
struct Settable {
  // Written without the leading dashes, as the settings file has it.
  const char* name;
  // On the command line such an option stands alone; in the file it takes yes or no, which
  // ApplySetting reads itself.
  bool flag;
  bool steering;  // only for programs that steer
};
// An option missing here is unknown in a settings file even if the command line takes it: dump,
// script and headless, for example, belong to a single run.
constexpr Settable kSettable[] = {
    {"adapter", false, false},   {"scale", false, false},        {"no-aspect", true, false},
    {"fullscreen", true, false}, {"grab", true, false},          {"steer-speed", false, true},
    {"steer-top", false, true},  {"pad-dead-zone", false, true}, {"pad-south", false, true},
    {"pad-start", false, true},  {"pad-back", false, true},
};

}  // namespace

// Takes the next argument whatever it looks like: in "--dump --headless" the file name is
// "--headless". With no argument left, `value` is unchanged.
bool ArgumentReader::Value(const std::string& option, std::string& value, std::string& error) {
  if (Done()) {
    error = option + " needs a value";
    return false;
  }
  value = Next();
  return true;
}

// `folder` only picks the word in the message; whether the path exists is not looked at here. On
// an empty argument `value` has already been overwritten.
bool ArgumentReader::PathValue(const std::string& option, std::string& value,
                               std::string& error, bool folder) {
  if (!Value(option, value, error)) return false;
  if (!value.empty()) return true;
  error = option + " takes a " + (folder ? "folder" : "file") + " name, not an empty one";
  return false;
}

// Both bounds are included, and `value` changes only on success. With 1 to 16, "16" is taken,
// while "17" fails with a message that quotes the range and the text.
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

// Looks without opening, so an existing file is not emptied by the check. The error_code overloads
// keep the filesystem calls from throwing; a lookup that fails counts as "no".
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
  // Reached for a name that does not exist yet, and for an empty one, which is refused there.
  return CheckOutputFolder(option, path, error);
}

bool CheckOutputFolder(const std::string& option, const std::string& path, std::string& error) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // Has to come before the parent is taken: an empty path has an empty parent, which would turn
  // into "." and pass.
  if (path.empty()) {
    error = option + " needs a file name";
    return false;
  }
  // A bare name such as "out.bmp" has no parent part, so the current folder is checked.
  fs::path folder = fs::path(path).parent_path();
  if (folder.empty()) folder = ".";
  if (!fs::is_directory(folder, ec)) {
    error = option + ": the folder " + folder.string() + " does not exist";
    return false;
  }
  // Creating a file in a folder takes both write and search permission on it.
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
  // Tested before access so that a missing file and an unreadable one get different messages.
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

// kUnknown leaves `error` and the arguments untouched, so the caller can still try the option
// elsewhere. On kBad the target may already hold the refused text, as with an adapter name or a
// path.
OptionResult ReadStandardOption(const std::string& option, ArgumentReader& args,
                                const ProgramInfo& info, StandardOptions& options,
                                std::string& error) {
  long long number = 0;
  if (option == "--adapter") {
    if (!args.Value(option, options.adapter, error)) return OptionResult::kBad;
    // The profile is looked up only to check the name; the name is what is kept.
    platform::AdapterProfile profile;
    if (!platform::ProfileByName(options.adapter, profile)) {
      error = "unknown adapter \"" + options.adapter + "\" (svga, vga or novbe)";
      return OptionResult::kBad;
    }
    return OptionResult::kTaken;
  }
  if (info.terminal) return OptionResult::kUnknown;
  SessionOptions& session = options.session;
  WindowOptions& window = options.window;
  if (option == "--headless") {
    options.headless = true;
  } else if (option == "--dump") {
    if (!args.PathValue(option, session.dump_path, error)) return OptionResult::kBad;
    if (!CheckOutputFile(option, session.dump_path, error)) return OptionResult::kBad;
  } else if (option == "--scale") {
    if (!args.Number(option, 1, 16, number, error)) return OptionResult::kBad;
    window.scale = static_cast<int>(number);
  } else if (option == "--no-aspect") {
    window.aspect = false;
  } else if (option == "--fullscreen") {
    window.fullscreen = true;
  } else if (option == "--grab") {
    window.grab = true;
  } else if (option == "--config") {
    if (!args.PathValue(option, options.config, error)) return OptionResult::kBad;
  } else if (option == "--no-config") {
    options.no_config = true;
  } else if (info.steering && option == "--steer-speed") {
    if (!args.Number(option, 1, 20000, number, error)) return OptionResult::kBad;
    window.steer.speed = static_cast<int>(number);
  } else if (info.steering && option == "--steer-top") {
    if (!args.Number(option, 1, 20000, number, error)) return OptionResult::kBad;
    window.steer.top = static_cast<int>(number);
  } else if (info.steering && option == "--pad-dead-zone") {
    if (!args.Number(option, 0, 90, number, error)) return OptionResult::kBad;
    window.steer.dead_zone = static_cast<int>(number);
  } else if (info.steering &&
             (option == "--pad-south" || option == "--pad-start" || option == "--pad-back")) {
    std::string name;
    if (!args.Value(option, name, error)) return OptionResult::kBad;
    // Binds to the one field that the option sets, so a single ReadKey call serves all three.
    std::string& key = option == "--pad-south"   ? window.steer.south
                       : option == "--pad-start" ? window.steer.start
                                                 : window.steer.back;
    if (!ReadKey(option, name, key, error)) return OptionResult::kBad;
  } else if (info.takes_dir && option == "--dir") {
    if (!args.PathValue(option, options.dir, error, true)) return OptionResult::kBad;
  } else if (info.scripted && option == "--script") {
    if (!args.PathValue(option, options.script, error)) return OptionResult::kBad;
    if (!CheckInputFile(option, options.script, error)) return OptionResult::kBad;
  } else if (info.scripted && option == "--record") {
    if (!args.PathValue(option, session.record_path, error)) return OptionResult::kBad;
    if (!CheckOutputFile(option, session.record_path, error)) return OptionResult::kBad;
  } else if (info.scripted && option == "--ticks") {
    // The upper bound makes the cast below lossless.
    if (!args.Number(option, 0, UINT32_MAX, number, error)) return OptionResult::kBad;
    session.tick_limit = static_cast<uint32_t>(number);
  } else {
    // An option that this kind of program does not take ends here too, such as --script when
    // `scripted` is false.
    return OptionResult::kUnknown;
  }
  return OptionResult::kTaken;
}

// Unlike ReadStandardOption, this fills `error` for an unknown name as well.
OptionResult ApplySetting(const Setting& setting, const ProgramInfo& info,
                          const std::vector<std::string>& given, StandardOptions& options,
                          std::string& error) {
  const Settable* settable = nullptr;
  for (const Settable& entry : kSettable)
    if (setting.name == entry.name) settable = &entry;
  if (settable == nullptr || info.terminal) {
    error = "unknown option \"" + setting.name + "\"";
    return OptionResult::kUnknown;
  }
  // What the command line set stays, and the game's steering means nothing to a program
  // that does not steer (the file is every program's); the line is checked all the same.
  StandardOptions scratch = options;
  // `given` is compared with the bare name, so it must hold "scale", not "--scale".
  const bool overridden = std::find(given.begin(), given.end(), setting.name) != given.end();
  const bool unused = settable->steering && !info.steering;
  StandardOptions& target = overridden || unused ? scratch : options;
  // Without this, a steering entry would come back as unknown from ReadStandardOption in a program
  // that does not steer, instead of having its value checked and dropped.
  ProgramInfo steering_info = info;
  steering_info.steering = true;
  const std::string option = "--" + setting.name;
  if (settable->flag) {
    const std::string& v = setting.value;
    bool on = false;
    if (v == "yes" || v == "true" || v == "on" || v == "1") {
      on = true;
    } else if (!(v == "no" || v == "false" || v == "off" || v == "0")) {
      error = setting.name + " takes yes or no, not \"" + v + "\"";
      return OptionResult::kBad;
    }
    // The setting is worded as a negative: "no-aspect" with yes clears `aspect`, and with no sets
    // it.
    if (setting.name == "no-aspect") target.window.aspect = !on;
    if (setting.name == "fullscreen") target.window.fullscreen = on;
    if (setting.name == "grab") target.window.grab = on;
    return OptionResult::kTaken;
  }
  // The file's value is handed over as a one-argument command line, so the same reader and checks
  // apply.
  const std::vector<std::string> value = {setting.value};
  ArgumentReader reader(value);
  const OptionResult result =
      ReadStandardOption(option, reader, unused ? steering_info : info, target, error);
  // The messages of the command line name "--scale"; the file says "scale".
  if (result == OptionResult::kBad && error.rfind(option, 0) == 0) error.erase(0, 2);
  return result;
}

// The program's own options come first, then the shared ones. --help and --version are only
// listed: ReadStandardOption does not recognise them, so the caller has to handle them.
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

}  // namespace host

/// \file
/// The options of a run: what a session host and a window host are given, the standard
/// options of every program (host/program.h) that hold them, how those are read from the
/// command line and listed by --help. Whole numbers are read as host/numbers.h reads them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/numbers.h"
#include "host/script.h"
#include "host/settings.h"
#include "host/steering.h"

namespace host {

/// What a session host is given (host/session_host.h).
struct SessionOptions {
  std::vector<InputEvent> script;      ///< scripted input, ordered by tick
  bool scripted = false;               ///< --script was given: headless, once its events
                                       ///< are used up and the screen stands still, the
                                       ///< run ends (SessionHost::BeforePoll)
  std::string record_path;             ///< where to record delivered input; empty for none
  std::string record_name;             ///< the recording as the user named it, for messages;
                                       ///< the path when empty
  std::optional<uint32_t> tick_limit;  ///< end the program once it has made this many polls
  std::string dump_path;               ///< where to write the display at the end; empty for none
  std::string dump_name;               ///< the dump as the user named it; the path when empty
  bool screenshots_elsewhere = false;  ///< F12 saves in the pictures folder (or $HOME) when the
                                       ///< current folder cannot take the file
  std::string program_name = "kardo";  ///< starts the lines that say where a screenshot went
};

/// What a window host is given (host/window_host.h).
struct WindowOptions {
  int scale = 3;                ///< initial window size: this many times 320 x 240
  bool aspect = true;           ///< show 320 x 200 (and 640 x 400) at 4:3, as a monitor did
  bool fullscreen = false;      ///< start in desktop full screen
  bool grab = false;            ///< capture the pointer and feed relative motion
  std::string title = "Kardo";  ///< the window's title
  int width = 0;                ///< the width kept from the last run (host/settings.h), in place of
                                ///< scale; 0 for none
  int height = 0;               ///< the height kept from the last run; 0 for none
  /// Where the window's size and full screen are kept when the program ends; empty to keep
  /// nothing.
  std::string state_file;
  bool steering = false;  ///< arrow keys and pads steer the pointer (ProgramInfo::steering)
  SteeringOptions steer;  ///< --steer-speed, --steer-top, --pad-*
};

/// The standard options, as parsed: what sets up the run, and the session's and the
/// window's own options, which go to the host as they are.
struct StandardOptions {
  std::string adapter = "svga";         ///< the adapter profile
  bool headless = false;                ///< no window, virtual time, input only from the script
  std::string script;                   ///< the input script to play; empty for none. Its events go
                                        ///< to the session when the run starts.
  std::string dir;                      ///< the current folder of the run; empty to stay
  SessionOptions session;               ///< --record (record_path), --dump (dump_path), --ticks
                                        ///< (tick_limit)
  WindowOptions window;                 ///< --scale, --no-aspect, --fullscreen, --grab, steering
  std::string config;                   ///< --config FILE: the settings file to read; empty for
                                        ///< the usual one
  bool no_config = false;               ///< --no-config: read no settings file
  std::vector<std::string> data_files;  ///< the program's own files this run reads from its
                                        ///< folder: ProgramInfo::data_files, less those the
                                        ///< program's check leaves out (kardo --level)
};

/// One line of --help: the option as typed ("--trace FILE") and what it does.
struct OptionHelp {
  std::string flags;  ///< the option and its values, as typed: "--trace FILE"
  std::string text;   ///< what it does, in a few words
};

/// What a program says about itself, and which of the standard options it takes.
struct ProgramInfo {
  std::string name = "program";        ///< the command's name; starts every line on standard error
  std::string title;                   ///< the window title; the name when empty
  std::string summary;                 ///< one line: what the program does
  std::string synopsis = "[options]";  ///< the usage line after the name
  std::vector<OptionHelp> options;     ///< the program's own options, for --help
  std::string more_help;               ///< further text of --help after the options (keys, notes)
  bool scripted = true;                ///< takes --script, --record and --ticks
  bool takes_dir = false;              ///< takes --dir DIR: the current folder of the run
  bool installed_data = false;         ///< without --dir, reads what the current folder lacks from
                                       ///< the installed data folder (share/kardo)
  bool terminal = false;               ///< a terminal program: no window; keys from standard input,
                                       ///< console lines to standard output; only --adapter
  /// The left and right arrow keys, held, and a gamepad's stick and d-pad move the mouse
  /// pointer sideways, and the pad's buttons give keys (host/steering.h). The program then
  /// never sees those arrow keys; without this it gets them as any other key.
  bool steering = false;
  /// The files that the program reads from its current folder (kardo: lv1.txt and its
  /// artwork). Before the program runs, each one that is missing is named on standard error,
  /// with the folders looked in and how to start the program in the right one.
  std::vector<std::string> data_files;
};

/// The arguments not yet read, for a program's own option parser.
class ArgumentReader {
 public:
  /// Reads `args`, which must outlive the reader.
  explicit ArgumentReader(const std::vector<std::string>& args) : args_(args) {}
  /// Whether every argument has been read.
  bool Done() const { return next_ >= args_.size(); }
  /// The next argument; only when !Done().
  const std::string& Next() { return args_[next_++]; }
  /// The value of `option`: the next argument. False with a message when there is none.
  bool Value(const std::string& option, std::string& value, std::string& error);
  /// The value of an option that names a file (or, with `folder`, a folder): as Value, and
  /// an empty one is refused too, since it names nothing.
  bool PathValue(const std::string& option, std::string& value, std::string& error,
                 bool folder = false);
  /// A whole decimal number within [low, high] as the next argument. False with a message
  /// naming the option and the range when there is none or it is anything else.
  bool Number(const std::string& option, long long low, long long high, long long& value,
              std::string& error);

 private:
  const std::vector<std::string>& args_;
  size_t next_ = 0;
};

/// What an option parser answers for one argument.
enum class OptionResult : uint8_t {
  ///@{
  /// the argument (and its values) belonged to the parser
  kTaken,
  ///@}
  ///@{
  /// not the parser's: an unknown option
  kUnknown,
  ///@}
  ///@{
  /// the parser's, but wrong; the parser set the message
  kBad,
  ///@}
};

/// Checks a file that the program will write: it is not a folder; a file that is there
/// (a device, a pipe) can be written; for a new one the folder exists and can be written.
/// False with a message that names the option.
bool CheckOutputFile(const std::string& option, const std::string& path, std::string& error);
/// Checks only the folder that is to hold a file: it exists and can be written.
bool CheckOutputFolder(const std::string& option, const std::string& path, std::string& error);
/// Checks a file that the program will read: it exists, is no folder and can be read.
bool CheckInputFile(const std::string& option, const std::string& path, std::string& error);

/// Reads `option` (and its values from `args`) into `options` when it is one of the
/// standard options that the program described by `info` takes; kUnknown otherwise. The
/// files of --dump, --record and --script are checked here.
OptionResult ReadStandardOption(const std::string& option, ArgumentReader& args,
                                const ProgramInfo& info, StandardOptions& options,
                                std::string& error);

/// Applies one line of a settings file to `options`, as the command line's --NAME VALUE
/// would: the options that a player keeps (adapter, scale, no-aspect, fullscreen, grab, the
/// steering speeds and the pad's buttons); "yes" or "no" for the options without a value.
/// Names in `given` (options the command line set, without "--") are checked but left as
/// they are, and so are the steering options for a program that does not steer. kUnknown
/// for any other name; kBad with the value's problem in `error`.
OptionResult ApplySetting(const Setting& setting, const ProgramInfo& info,
                          const std::vector<std::string>& given, StandardOptions& options,
                          std::string& error);

/// The --help text of the program: the usage line, the summary, the program's own options,
/// the standard ones it takes, and more_help.
std::string HelpText(const ProgramInfo& info);

}  // namespace host

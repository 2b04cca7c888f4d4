// The one entry of every program that runs on the emulated PC: kardo, kardo-view,
// kardo-modes, and a program of your own.
//
// RunMain parses the standard options (the adapter, the host, scripts, recordings, the
// tick limit, the dump, the window), handles --help and --version, sets up the machine and
// the host, runs the program's main function on the emulated PC and ends the process the
// same way for every program: exit code 0 when the program ended normally, 1 when it failed
// (a fatal message of a lower layer, the run-time error report, an output that could not
// be written: the dump, the recording, a screenshot, see host/output_failure.h), 2 for a
// bad command line, 128 + N when signal N (SIGINT, SIGTERM, SIGHUP) ended it. A line on
// standard error says what went wrong: the program's name, the file it concerns where there
// is one, and the text the screen shows, with the reason in words where the system gave
// one, as in
//   kardo: lv1.txt: File not found in module KARDO at address 0001:00A4
//   kardo: d.bmp: No space left on device; no dump is written
// A signal ends a run the way closing the window does: the dump is written and the
// recording is complete; a signal that the process ignores when RunMain starts (nohup)
// stays ignored. The files named by --dump and --record must be creatable and a --script
// must be a readable file, and no option that takes a file or a folder may be given an
// empty name, or the command line is refused at once.
//
// The smallest program:
//
//   #include "host/program.h"
//   #include "svga/svga.h"
//   #include "core/core.h"
//   #include "platform/keyboard.h"
//
//   int main(int argc, char** argv) {
//     host::Program program;
//     program.info.name = "hello";
//     program.main = [] {
//       int16_t depth = 8;
//       svga::SetVesaMode(320, 200, depth);
//       core::FillBox(10, 10, 100, 50, 14);
//       platform::WaitKey();
//       svga::RestoreTextMode();
//       platform::EndProgram();
//     };
//     return host::RunMain(argc, argv, program);
//   }
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/output_failure.h"

namespace host {

// One line of --help: the option as typed ("--trace FILE") and what it does.
struct OptionHelp {
  std::string flags;
  std::string text;
};

// What a program says about itself.
struct ProgramInfo {
  std::string name = "program";  // the command's name; starts every line on standard error
  std::string title;             // the window title; the name when empty
  std::string summary;           // one line: what the program does
  std::string synopsis = "[options]";  // the usage line after the name
  std::vector<OptionHelp> options;     // the program's own options, for --help
  std::string more_help;         // further text of --help after the options (keys, notes)
  bool scripted = true;          // takes --script, --record and --ticks
  bool takes_dir = false;        // takes --dir DIR: the current folder of the run
  bool installed_data = false;   // without --dir, reads what the current folder lacks from
                                 // the installed data folder (share/kardo)
  bool terminal = false;         // a terminal program: no window; keys from standard input,
                                 // console lines to standard output; only --adapter
  // The files that the program reads from its current folder (kardo: lv1.txt and its
  // artwork). When the program fails on one of them and it is not there, a second line on
  // standard error says how to start the program in the right folder.
  std::vector<std::string> data_files;
};

// The standard options, as parsed.
struct StandardOptions {
  std::string adapter = "svga";   // the adapter profile
  bool headless = false;          // no window, virtual time, input only from the script
  std::string script;             // input script to play; empty for none
  std::string record;             // where to record delivered input; empty for none
  std::string dump;               // where to write the display at the end; empty for none
  std::optional<uint32_t> ticks;  // end after this many keyboard polls
  std::string dir;                // the current folder of the run; empty to stay
  int scale = 3;                  // initial window size, times 320 x 240
  bool aspect = true;             // 4:3 for 320 x 200
  bool fullscreen = false;        // start in desktop full screen
  bool grab = false;              // capture the pointer
};

// The arguments not yet read, for a program's own option parser.
class ArgumentReader {
 public:
  // Reads `args`, which must outlive the reader.
  explicit ArgumentReader(const std::vector<std::string>& args) : args_(args) {}
  // Whether every argument has been read.
  bool Done() const { return next_ >= args_.size(); }
  // The next argument; only when !Done().
  const std::string& Next() { return args_[next_++]; }
  // The value of `option`: the next argument. False with a message when there is none.
  bool Value(const std::string& option, std::string& value, std::string& error);
  // The value of an option that names a file (or, with `folder`, a folder): as Value, and
  // an empty one is refused too, since it names nothing.
  bool PathValue(const std::string& option, std::string& value, std::string& error,
                 bool folder = false);
  // A whole decimal number within [low, high] as the next argument. False with a message
  // naming the option and the range when there is none or it is anything else.
  bool Number(const std::string& option, long long low, long long high, long long& value,
              std::string& error);

 private:
  const std::vector<std::string>& args_;
  size_t next_ = 0;
};

// Checks a file that the program will write: it is not a folder; a file that is there
// (a device, a pipe) can be written; for a new one the folder exists and can be written.
// False with a message that names the option.
bool CheckOutputFile(const std::string& option, const std::string& path, std::string& error);
// Checks only the folder that is to hold a file: it exists and can be written.
bool CheckOutputFolder(const std::string& option, const std::string& path, std::string& error);
// Checks a file that the program will read: it exists, is no folder and can be read.
bool CheckInputFile(const std::string& option, const std::string& path, std::string& error);

// Reads a whole decimal number within [low, high] (an optional "-", then digits, at most
// 12 characters); false for anything else, `value` then being unspecified.
bool ReadNumber(const std::string& text, long long low, long long high, long long& value);

// What a program's own option parser answers for one argument.
enum class OptionResult : uint8_t {
  kTaken,    // the argument (and its values) belonged to the program
  kUnknown,  // not the program's: an unknown option
  kBad,      // the program's, but wrong; the parser set the message
};

// A program: what it says about itself and its parts, any of which may be left empty.
struct Program {
  ProgramInfo info;
  // The program's own options and operands, called for every argument that is not a
  // standard one. May be empty: then every such argument is unknown.
  std::function<OptionResult(const std::string& argument, ArgumentReader& args,
                             std::string& error)>
      parse;
  // After all arguments are read, before anything starts: checks that need the whole
  // command line. Gives 0 to go on; 2 with a message for a bad command line (the message
  // and the help are printed); any other code ends the process with that code and the
  // message alone. Relative file names that the program will write or read should be made
  // absolute here (Absolute), since --dir changes the current folder afterwards.
  std::function<int(StandardOptions& options, std::string& error)> check;
  // The program's reset: the resets of the modules it runs on, in turn, called right after
  // the machine's reset, before every run. A program on the graphics stack starts it with
  // svga::ResetGraphics, which also adds the mouse's steps to the mode set; one that reads
  // pictures adds imaging::ResetReaders. May be empty for a program on the platform alone.
  std::function<void()> reset;
  // After the machine and the host are set up, before main: opens what the program writes
  // on the side (kardo's trace). False with a message ends with exit code 2.
  std::function<bool(std::string& error)> prepare;
  // The program on the emulated PC. It ends by platform::EndProgram (or a fatal error of a
  // lower layer); returning normally ends it as EndProgram would.
  std::function<void()> main;
  // After the program has ended, whatever way: closes what prepare opened.
  std::function<void()> finish;
};

// Runs the program and gives the process's exit code; main returns it. Reads the options
// (--help and --version print and give 0 without running anything; a bad command line
// prints its message and the help on standard error and gives 2), resets the machine with
// the chosen adapter and then the program's modules (program.reset), opens the window (or, with --headless, none; without a display it
// says so and gives 1), runs program.main on it and ends it as described at the top.
// Options of a kind the program does not take (--script when info.scripted is false,
// everything but --adapter for a terminal program) are unknown options.
int RunMain(int argc, char** argv, const Program& program);
// The same, with the arguments already split off the program's name (for tests).
int RunMain(const std::vector<std::string>& args, const Program& program);

// The --help text of the program: the usage line, the summary, the program's own options,
// the standard ones it takes, and more_help.
std::string HelpText(const ProgramInfo& info);
// The --version line of the program: its name and the library's version.
std::string VersionText(const ProgramInfo& info);

// The standard options as parsed by the last RunMain, for a program's main (defaults
// before any RunMain).
const StandardOptions& CurrentOptions();

// Makes a relative path absolute against the current folder, so that it survives --dir
// (call it from parse or check, before the run enters the folder). An empty path stays
// empty; a path that cannot be made absolute is given back as it was.
std::string Absolute(const std::string& path);

}  // namespace host

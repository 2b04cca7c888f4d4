/// \file
/// The one entry of every program that runs on the emulated PC: kardo, kardo-view,
/// kardo-modes, and a program of your own.
///
/// RunMain parses the standard options (the adapter, the host, scripts, recordings, the
/// tick limit, the dump, the window), handles --help and --version, sets up the machine and
/// the host, runs the program's main function on the emulated PC and ends the process the
/// same way for every program: exit code 0 when the program ended normally, 1 when it failed
/// (a fatal message of a lower layer, the run-time error report, an output that could not
/// be written: the dump, the recording, a screenshot, see host/output_failure.h), 2 for a
/// bad command line, 128 + N when signal N (SIGINT, SIGTERM, SIGHUP) ended it. A line on
/// standard error says what went wrong: the program's name, the file it concerns where there
/// is one, and the text the screen shows, with the reason in words where the system gave
/// one, as in
/// \code
///   kardo: lv1.txt: File not found in module KARDO at address 0001:00A4
///   kardo: d.bmp: No space left on device; no dump is written
/// \endcode
/// A signal ends a run the way closing the window does: the dump is written and the
/// recording is complete; a signal that the process ignores when RunMain starts (nohup)
/// stays ignored. The files named by --dump and --record must be creatable and a --script
/// must be a readable file, and no option that takes a file or a folder may be given an
/// empty name, or the command line is refused at once.
/// The options themselves, and the reader of arguments for a program's own, are in
/// host/options.h.
///
/// The smallest program:
///
/// \code
///   #include "core/core.h"
///   #include "host/program.h"
///   #include "platform/keyboard.h"
///   #include "platform/machine.h"
///   #include "svga/svga.h"
///
///   int main(int argc, char** argv) {
///     host::Program program;
///     program.info.name = "hello";
///     program.main = [] {
///       int16_t depth = 8;
///       svga::SetVesaMode(320, 200, depth);
///       core::FillBox(10, 10, 100, 50, 14);
///       platform::WaitKey();
///       svga::RestoreTextMode();
///       platform::EndProgram();
///     };
///     return host::RunMain(argc, argv, program);
///   }
/// \endcode
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "host/options.h"
#include "host/output_failure.h"

namespace host {

/// A program: what it says about itself and its parts, any of which may be left empty.
struct Program {
  ProgramInfo info;  ///< its name, help and the options it takes
  /// The program's own options and operands, called for every argument that is not a
  /// standard one. May be empty: then every such argument is unknown.
  std::function<OptionResult(const std::string& argument, ArgumentReader& args,
                             std::string& error)>
      parse;
  /// After all arguments are read, before anything starts: checks that need the whole
  /// command line. Gives 0 to go on; 2 with a message for a bad command line (the message
  /// and the help are printed); any other code ends the process with that code and the
  /// message alone. Relative file names that the program will write or read should be made
  /// absolute here (Absolute), since --dir changes the current folder afterwards.
  std::function<int(StandardOptions& options, std::string& error)> check;
  /// The program's reset: the resets of the modules it runs on, in turn, called right after
  /// the machine's reset, before every run. Left empty, every module linked into the
  /// program is reset (platform::ResetRegisteredModules): the graphics stack with the
  /// mouse's steps in the mode set (svga::ResetGraphics), then the picture readers
  /// (imaging::ResetReaders), so the smallest program needs no line for it. A program that
  /// wants no module reset says so with `reset = host::NoReset`; one with modules of its
  /// own calls svga::ResetGraphics and the others itself.
  std::function<void()> reset;
  /// After the machine and the host are set up, before main: opens what the program writes
  /// on the side (kardo's trace). False with a message ends with exit code 2.
  std::function<bool(std::string& error)> prepare;
  /// The program on the emulated PC. It ends by platform::EndProgram (or a fatal error of a
  /// lower layer); returning normally ends it as EndProgram would.
  std::function<void()> main;
  /// After the program has ended, whatever way: closes what prepare opened.
  std::function<void()> finish;
};

/// A reset that resets nothing, for a program that wants the modules as they are
/// (Program's `reset`).
inline void NoReset() {}

/// Runs the program and gives the process's exit code; main returns it. Reads the options
/// (--help and --version print and give 0 without running anything; a bad command line
/// prints its message and the help on standard error and gives 2), resets the machine with
/// the chosen adapter and then the program's modules (program.reset, or every linked module's
/// when it is empty), opens the window (or, with --headless, none; without a display it
/// says so and gives 1), runs program.main on it and ends it as described at the top.
/// Options of a kind the program does not take (--script when info.scripted is false,
/// everything but --adapter for a terminal program) are unknown options.
int RunMain(int argc, char** argv, const Program& program);
/// The same, with the arguments already split off the program's name (for tests).
int RunMain(const std::vector<std::string>& args, const Program& program);

/// The --version line of the program: its name and the library's version.
std::string VersionText(const ProgramInfo& info);

/// The standard options as parsed by the last RunMain, for a program's main (defaults
/// before any RunMain).
const StandardOptions& CurrentOptions();

/// Makes a relative path absolute against the current folder, so that it survives --dir
/// (call it from parse or check, before the run enters the folder). An empty path stays
/// empty; a path that cannot be made absolute is given back as it was.
std::string Absolute(const std::string& path);

/// Writes what the display shows, as --dump writes it, to `path` as the user named it: a
/// file, or a character device or a named pipe written as it is. False, with `reason` in
/// words, when it could not be written whole.
bool WriteDisplayPicture(const std::string& path, std::string& reason);

}  // namespace host

/// \file
/// The emulated PC as a whole: adapter profiles, machine reset, program end.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform {

/// One VBE mode that an adapter offers.
struct ModeEntry {
  uint16_t number = 0;           ///< VBE mode number, 100h..400h
  uint16_t width = 0;            ///< XResolution
  uint16_t height = 0;           ///< YResolution
  uint8_t bits_per_pixel = 8;    ///< BitsPerPixel: 8, 15, 16, 24 or 32
  uint8_t memory_model = 4;      ///< 3 planar, 4 packed pixel, 6 direct colour
  uint8_t red_mask = 0;          ///< RedMaskSize
  uint8_t green_mask = 0;        ///< GreenMaskSize
  uint8_t blue_mask = 0;         ///< BlueMaskSize
  uint16_t granularity_kb = 64;  ///< WinGranularity, in KB
  uint16_t bytes_per_line = 0;   ///< BytesPerScanLine; 0 = width x bytes per pixel
  int16_t image_pages = -1;      ///< NumberOfImagePages; -1 = as many as fit, at most 255
};

/// A display adapter: whether it has a VBE BIOS, its memory and its mode table.
struct AdapterProfile {
  std::string name;                  ///< as --adapter names it: "svga", "vga", "novbe"
  bool vbe = true;                   ///< answers VBE 4F00h with "VESA"
  uint16_t vbe_version = 0x0200;     ///< VbeVersion of 4F00h, BCD (0200h = 2.0)
  uint32_t memory_bytes = 4u << 20;  ///< video memory, a multiple of 64 KB
  std::vector<ModeEntry> modes;      ///< the modes that VBE 4F00h lists
};

/// The adapters a machine can be given.
AdapterProfile SvgaProfile();   ///< VBE 2.0, 4 MB, 64 KB granularity, every mode of the
                                ///< fourteen resolutions at 8, 15, 16 and 32 bits that fits
AdapterProfile VgaProfile();    ///< VBE 1.2, 1 MB, a few standard modes, no 320 x 200 x 8
AdapterProfile NoVbeProfile();  ///< no VBE BIOS, 256 KB: BIOS modes only
/// Looks a profile up by its name ("svga", "vga", "novbe"); false if unknown.
bool ProfileByName(const std::string& name, AdapterProfile& out);

/// Resets every device of the machine to power-on state with the given adapter: open files
/// are closed, the keyboard buffer and the poll count emptied, the display back to the
/// text screen. The installed host stays. The modules above the platform keep their state:
/// each has a reset of its own, which the program's reset calls in turn (host::Program's
/// `reset`). host::RunMain does both before a program runs. The profile is taken as given:
/// a mode table with odd values gives an adapter with odd modes.
void ResetMachine(const AdapterProfile& profile);
/// For the layers above the platform: registers the reset of a module (or of a stack of
/// them), so that a program that names no reset of its own (host::Program's `reset`) still
/// starts on freshly reset modules. The resets run in the order of their rank, lower first
/// (0 the graphics stack, 1 the picture readers); one registered again at the same rank
/// replaces the first. A rank outside 0..7 or a null reset registers nothing. Every
/// module that has a reset registers it by itself when its library is linked.
void RegisterModuleReset(int rank, void (*reset)());
/// Runs every registered reset in rank order; host::RunMain calls it after ResetMachine
/// for a program without a reset of its own.
void ResetRegisteredModules();
/// The adapter of the last ResetMachine (SvgaProfile before any).
const AdapterProfile& CurrentProfile();

/// Thrown when the program ends (a fatal error, the end of the game, a closed window).
/// main() catches it and returns exit_code; tests catch it too.
struct ProgramEnd {
  int exit_code = 0;    ///< 0 done, 1 a fatal error
  std::string message;  ///< on a fatal end: the text the screen shows; empty otherwise
  std::string file;     ///< the file that the fatal end concerns, as the program named it
  std::string reason;   ///< why that file failed, in words, where known (the terminal line
                        ///< adds it; the screen shows only the message)
};

/// Closes every open file, tells the host (Host::ProgramEnding: the dump is taken then),
/// and ends the program by throwing ProgramEnd, which host::RunMain catches: with exit code
/// 0, or with exit code 1 and the failure when one was recorded (RecordFailure). A program
/// calls it when it is done, after svga::RestoreTextMode; code that catches everything must
/// let ProgramEnd through. Inside RunNested it ends only the nested program, the host is
/// not told, and a failure recorded by the nested program is cleared.
[[noreturn]] void EndProgram();
/// The same with an exit code of the caller's (128 + N for signal N); the failure, if one
/// was recorded, still gives its message and file.
[[noreturn]] void EndProgram(int exit_code);

/// Marks the program as ending on a fatal error: from now on every end, however it comes
/// (the key after the message, input that runs out, a closed window), carries exit code 1,
/// the message and the file. The first failure of a run stands; ResetMachine clears it.
void RecordFailure(const std::string& message, const std::string& file = std::string(),
                   const std::string& reason = std::string());
/// The failure recorded since the last ResetMachine; exit_code 0 when there is none.
const ProgramEnd& RecordedFailure();

/// An output that the program writes on the side and could not write completely (a
/// screenshot on a full disk, a picture cut short): `text` says why, in words. The program
/// goes on; the host says so on the terminal at once (Host::OutputFailed), and the run ends
/// with exit code 1 when it ends, unless a fatal error or a signal gives it its own code.
void ReportOutputFailure(const std::string& file, const std::string& text);
/// A remark for the terminal about `file` (may be empty), in words: what the program did
/// not do and why, where the screen shows nothing of it. The program goes on and its exit
/// code stays as it is (Host::Notice; the hosts of host::RunMain write it on standard
/// error as "<program>: <file>: <text>").
void Notice(const std::string& file, const std::string& text);
/// Whether an output failed since the last ResetMachine.
bool OutputFailureReported();

/// Ends the whole session, also from inside a nested program: the window was closed, the
/// tick limit was reached, no input can come any more.
[[noreturn]] void EndSession();
/// The same with an exit code of the caller's (128 + N for signal N).
[[noreturn]] void EndSession(int exit_code);

/// The window's close button, or a script's close: ends the session, unless the program
/// answers closes itself (AnswerCloses). Then the close is only noted, for the program to
/// take with TakeCloseRequest at its next look, and a program that it started (RunNested) is
/// ended, so that the one that asked can answer. Hosts call it; it returns only when the
/// close was noted.
void RequestClose();
/// Whether the running program answers closes itself (an editor that asks about unsaved
/// changes first); false after ResetMachine.
void AnswerCloses(bool answer);
/// Whether a close was noted and not yet taken.
bool CloseRequested();
/// The same, and takes the note.
bool TakeCloseRequest();

/// Thrown by EndProgram inside RunNested; RunNested catches it.
struct NestedProgramEnd {
  int exit_code = 0;  ///< as ProgramEnd's
};

/// Runs `program` as a program started by the running one (an editor's test-play): its
/// EndProgram closes every file and comes back here with the exit code instead of ending
/// the session, and the host is not told that the program ends. EndSession inside it ends
/// everything, and so does anything else it throws.
int RunNested(const std::function<void()>& program);
/// Whether a program started by RunNested is running.
bool InNestedProgram();

}  // namespace platform

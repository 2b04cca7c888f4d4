/// \file
/// The one interface between the emulated PC and whatever shows it and feeds it input
/// (an SDL2 window, a headless script runner, a test).
#pragma once

#include <cstdint>
#include <string>

namespace platform {

/// A host is installed with SetHost before a program runs; host::RunMain does that for a
/// program (host/program.h). The machine calls these on the program's thread only.
class Host {
 public:
  virtual ~Host() = default;
  /// Before keyboard poll number tick + 1: deliver the input events due by then
  /// (PushKey, MouseMoveTo). May end the program (a closed window).
  virtual void BeforePoll(uint32_t tick) = 0;
  /// The program waits for a key and none is pending: deliver input until one is, or
  /// return false when none can come any more (the program then ends).
  virtual bool AwaitInput(uint32_t tick) = 0;
  /// Whether input may still come: false when none can any more (a headless script used
  /// up), so that a program polling for an answer can end as a wait for a key would.
  virtual bool InputCanCome() { return true; }
  /// The machine's clock in microseconds, steady (never going back).
  virtual uint64_t NowMicros() = 0;
  /// Returns once NowMicros has reached the deadline (at once when it has already).
  virtual void SleepUntilMicros(uint64_t deadline) = 0;
  /// The picture may have changed: a mode set, a display start, a text line. The host
  /// presents when it likes; it never has to.
  virtual void DisplayChanged() {}
  /// The program moved the pointer (mouse function 04h).
  virtual void PointerMoved(int16_t /*x*/, int16_t /*y*/) {}
  /// A line the program printed on the console.
  virtual void ConsoleLine(const std::string& line) = 0;
  /// An output of the program could not be written (ReportOutputFailure, platform/machine.h):
  /// `file` as the program named it and why, in words. The program goes on.
  virtual void OutputFailed(const std::string& /*file*/, const std::string& /*text*/) {}
  /// A remark for the terminal that changes nothing for the program, such as why a
  /// picture draws nothing in this mode: `file` as the program named it (may be empty) and
  /// the remark in words (platform::Notice). The program goes on, its exit code unchanged.
  virtual void Notice(const std::string& /*file*/, const std::string& /*text*/) {}
  /// The program is ending: the last moment to look at the display.
  virtual void ProgramEnding() {}
};

/// Installs the host (not owned; it must outlive its use); nullptr installs the built-in
/// null host: no input ever arrives, time is virtual and advances only by sleeping,
/// console lines go to stdout. A machine reset keeps the installed host.
void SetHost(Host* host);
/// The installed host, the null host when none is.
Host& CurrentHost();

}  // namespace platform

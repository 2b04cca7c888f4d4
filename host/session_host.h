/// \file
/// What every host of a run shares: scripted input delivered by tick, the recording of what
/// was delivered, the tick limit, and the dump of the display when the program ends.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/options.h"
#include "host/output_failure.h"
#include "host/script.h"
#include "platform/host.h"

namespace host {

/// The host of one run, with the scripted input, the recording, the tick limit and the
/// dump. host::RunMain makes one (headless or a window) for a program; a program that sets
/// up its own run installs it with platform::SetHost, calls Open, runs, and calls Finish.
class SessionHost : public platform::Host {
 public:
  /// A host for one run; nothing is opened before Open.
  explicit SessionHost(SessionOptions options);
  ~SessionHost() override;
  SessionHost(const SessionHost&) = delete;
  SessionHost& operator=(const SessionHost&) = delete;

  /// Opens the recording. One that cannot be created, or that fails later (a full disk, a
  /// pipe whose reader has gone), is reported at once (host::ReportOutputFailure) and stops
  /// there, ending in a whole line where the file allows; the run goes on and ends with exit
  /// code 1. Gives true; the message is kept for callers of an earlier form.
  bool Open(std::string& error);

  /// Ends the program (as a closed window) once the tick limit is reached; delivers the
  /// scripted events due by `tick`, then the live input.
  void BeforePoll(uint32_t tick) override;
  /// Delivers the next scripted events until a key is pending, then waits for live input;
  /// false when neither can give a key. Ends the program at the tick limit too.
  bool AwaitInput(uint32_t tick) override;
  /// Writes the line to standard output.
  void ConsoleLine(const std::string& line) override;
  /// Finish: the dump shows the display as the program leaves it.
  void ProgramEnding() override;

  /// Writes the dump and closes the recording, once; later calls do nothing. Also called by
  /// the programs after the end, whatever way the program ended. A dump that cannot be
  /// written is reported (host::ReportOutputFailure), and none is left half written.
  void Finish();
  /// Says on the terminal which output failed and why (host::ReportOutputFailure).
  void OutputFailed(const std::string& file, const std::string& text) override;
  /// Says the remark on the terminal (host::SayNotice).
  void Notice(const std::string& file, const std::string& text) override { SayNotice(file, text); }
  /// False when the dump was asked for and could not be written.
  bool DumpWritten() const { return dump_ok_; }
  /// The program's name, which starts its lines on standard error.
  const std::string& ProgramName() const { return options_.program_name; }
  /// Where the dump goes; empty for none.
  const std::string& DumpPath() const { return options_.dump_path; }

 protected:
  /// Live input (a window, a page): delivers what is queued (QueueKey and the others)
  /// before a poll. A host that gathers its input here first queues it, then calls this.
  virtual void PumpLive(uint32_t tick);
  /// Waits for live input until a key is pending; false when no input can come.
  virtual bool WaitLive(uint32_t /*tick*/) { return false; }

  /// Applies one event to the emulated PC (a close ends the program) and records it with
  /// the tick of delivery.
  void Deliver(InputEvent event, uint32_t tick);
  /// Relative pointer motion (a captured pointer); recorded as the position it leads to.
  void DeliverMotion(int dx, int dy, uint16_t buttons, uint32_t tick);
  /// The window was closed: records the close and ends the program, or, for a program that
  /// answers closes itself, notes the close for it (platform::RequestClose) and returns.
  void Close(uint32_t tick);
  /// Whether scripted events are still to come.
  bool ScriptLeft() const { return next_ < options_.script.size(); }
  /// The screenshot key, which the host keeps for itself: saves what the display shows and
  /// says on standard error where it went.
  void Screenshot();
  /// After an end signal (host/detail/signals.h): ends the program as a closed window does, with
  /// exit code 128 + the signal's number. Nothing when no signal came.
  void CheckSignal(uint32_t tick);

  /// Live input (a window, a page) waits in a queue for the program's next poll or wait.
  /// A key as the keyboard buffer holds it, with the modifiers held; a release puts nothing
  /// into the buffer (platform::PushKeyEvent).
  void QueueKey(const std::string& key, bool shift = false, bool ctrl = false, bool alt = false,
                bool release = false);
  /// The pointer at `offset_x` across a picture shown `width` wide and `offset_y` down one
  /// `height` high (in any one unit), with the buttons: queued as a position in the
  /// driver's range. A run of moves with the same buttons becomes one.
  void QueuePointer(double offset_x, double width, double offset_y, double height,
                    uint16_t buttons);
  /// Captured pointer motion of (dx, dy) over a picture shown `width` x `height`: queued as
  /// relative motion in driver units, the fractions kept so that slow motion adds up. A
  /// change of the buttons is queued even without motion.
  void QueueMotion(double dx, double dy, double width, double height, uint16_t buttons);
  /// Steering (host/steering.h): `dx` driver units sideways, queued as relative motion with
  /// the buttons as they are, and recorded as the position it leads to.
  void QueueSteering(int dx);
  /// Whether queued input waits to be delivered.
  bool LivePending() const { return !live_.empty(); }
  /// Delivers the oldest queued input; only when LivePending().
  void DeliverLive(uint32_t tick);

 private:
  /// One piece of live input.
  struct Live {
    bool relative = false;  ///< relative pointer motion (a captured pointer)
    InputEvent event;       ///< the key or the absolute pointer position
    ///@{
    /// relative motion, in driver units
    int dx = 0, dy = 0;
    ///@}
  };

  void Record(const InputEvent& event);
  /// Stops the recording after a failure, saying why and where it stops.
  void RecordingFailed(int error);
  const std::string& RecordName() const {
    return options_.record_name.empty() ? options_.record_path : options_.record_name;
  }
  /// The tick limit is reached: records a close and ends the session, whatever the program.
  [[noreturn]] void EndAtLimit(uint32_t tick);
  /// With the script used up and no other input to come: ends the run as the tick limit
  /// does once the display has stood still for kStillPolls polls or kStillMicros of the
  /// program's time, and says so. Looks at the display every few polls only.
  void EndWhenStill(uint32_t tick);
  static constexpr uint32_t kStillPolls = 1000;         ///< polls of a still screen
  static constexpr uint64_t kStillMicros = 2000000;     ///< or its time, in microseconds
  static constexpr uint32_t kStillLookPolls = 16;       ///< polls between looks at it
  static constexpr uint64_t kStillLookMicros = 100000;  ///< or the time between them

  SessionOptions options_;
  size_t next_ = 0;              ///< the next scripted event to deliver
  int record_ = -1;              ///< the open recording, or -1 for none
  int64_t recorded_ = 0;         ///< bytes of whole lines in the recording so far
  bool recorded_event_ = false;  ///< an event's line is in the recording
  uint32_t recorded_tick_ = 0;   ///< the tick of the last one
  std::deque<Live> live_;        ///< live input waiting for the next poll or wait
  ///@{
  /// captured motion not yet queued, in driver units
  double motion_x_ = 0, motion_y_ = 0;
  ///@}
  uint16_t motion_buttons_ = 0;  ///< the buttons of the last captured motion
  bool finished_ = false;        ///< Finish has run
  bool dump_ok_ = true;          ///< the dump, if asked for, was written
  struct Still;
  std::unique_ptr<Still> still_;  ///< the display since the script ran out (EndWhenStill)
};

/// No window and no real time: input only from the script, the clock moves only by sleeping.
/// A wait for a key with the script used up ends the program; a program that only polls
/// runs until the tick limit or a scripted close.
class HeadlessHost : public SessionHost {
 public:
  /// Takes the options as a SessionHost does.
  using SessionHost::SessionHost;
  bool InputCanCome() override { return ScriptLeft(); }
  uint64_t NowMicros() override { return clock_; }
  void SleepUntilMicros(uint64_t deadline) override {
    if (deadline > clock_) clock_ = deadline;
  }

 private:
  uint64_t clock_ = 0;  ///< virtual microseconds since the start
};

}  // namespace host

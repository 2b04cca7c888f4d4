#include "host/session_host.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <iostream>

#include "host/detail/display_image.h"
#include "host/detail/signals.h"
#include "host/output_failure.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/mouse_driver.h"
#include "platform/real_files.h"

namespace host {

struct SessionHost::Still {
  uint32_t ran_out = 0;      // the tick the script ran out at
  uint32_t looked = 0;       // the tick of the last look at the display
  uint64_t looked_us = 0;    // and the clock then
  uint32_t since = 0;        // the tick since which the display is the same
  uint64_t since_us = 0;     // and the clock then
  DisplayImage shown, next;  // the display as it stands, and the latest look
};

SessionHost::SessionHost(SessionOptions options) : options_(std::move(options)) {}

// Closes the recording when Finish has not; -1 stands for no open recording throughout.
SessionHost::~SessionHost() {
  if (record_ >= 0) ::close(record_);
}

// A recording that cannot be started is reported, yet the result is still true, so the run goes on
// without it. A second call leaves an open recording alone instead of truncating it.
bool SessionHost::Open(std::string& /*error*/) {
  if (options_.record_path.empty() || record_ >= 0) return true;
  // The file the user named, opened as named (a link followed): writing it is the job. A
  // device or a pipe is written as it is; no other file is ever made beside it.
  record_ = ::open(options_.record_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (record_ < 0) {
    host::ReportOutputFailure(RecordName(),
                              std::string(std::strerror(errno)) + "; nothing is recorded");
    return true;
  }
  const std::string header = "# input delivered to the program: tick, event\n";
  if (platform::WriteFully(record_, header.data(), header.size()) != header.size()) {
    RecordingFailed(errno);
    return true;
  }
  // Counts the bytes of whole lines written so far, the length RecordingFailed cuts the file back
  // to.
  recorded_ = static_cast<int64_t>(header.size());
  return true;
}

// The caller passes errno in because the calls made here before the report can overwrite it.
void SessionHost::RecordingFailed(int error) {
  // Where the file allows it, it ends with the last whole line.
  struct stat info {};
  // Only a regular file can be cut back. With 46 bytes of whole lines and 5 bytes of a broken one,
  // the file goes from 51 back to 46.
  if (::fstat(record_, &info) == 0 && S_ISREG(info.st_mode)) {
    if (::ftruncate(record_, recorded_) != 0) {
      // The line cut short stays; the message says the recording stopped all the same.
    }
  }
  ::close(record_);
  // From here on Record returns at once, and neither Finish nor the destructor closes the
  // descriptor again.
  record_ = -1;
  host::ReportOutputFailure(
      RecordName(), std::string(std::strerror(error)) +
                        (recorded_event_ ? "; the recording stops at tick " +
                                               std::to_string(recorded_tick_)
                                         : std::string("; the recording stops before its "
                                                       "first event")));
}

void SessionHost::BeforePoll(uint32_t tick) {
  CheckSignal(tick);
  if (options_.tick_limit && tick >= *options_.tick_limit) EndAtLimit(tick);
  while (next_ < options_.script.size() && options_.script[next_].tick <= tick)
    Deliver(options_.script[next_++], tick);
  PumpLive(tick);
  if (options_.scripted && !ScriptLeft() && !InputCanCome()) EndWhenStill(tick);
}

// Script ticks are ignored here, but delivery stops at the first pending key, which leaves later
// events for later polls or waits.
bool SessionHost::AwaitInput(uint32_t tick) {
  CheckSignal(tick);
  if (options_.tick_limit && tick >= *options_.tick_limit) EndAtLimit(tick);
  // The program does not poll while it waits, so the next events are due at once.
  while (!platform::KeyPending() && next_ < options_.script.size())
    Deliver(options_.script[next_++], tick);
  if (platform::KeyPending()) return true;
  return WaitLive(tick);
}

void SessionHost::ConsoleLine(const std::string& line) { std::cout << line << std::endl; }

void SessionHost::ProgramEnding() { Finish(); }

void SessionHost::OutputFailed(const std::string& file, const std::string& text) {
  host::ReportOutputFailure(file, text);
}

void SessionHost::Finish() {
  if (finished_) return;
  // Set before the work, so a further call does not write the dump again.
  finished_ = true;
  if (!options_.dump_path.empty()) {
    int error = 0;
    dump_ok_ = WriteBmp(options_.dump_path, CaptureDisplay(), false, &error);
    if (!dump_ok_) {
      host::ReportOutputFailure(
          options_.dump_name.empty() ? options_.dump_path : options_.dump_name,
          std::string(std::strerror(error)) + "; no dump is written");
    }
  }
  if (record_ >= 0) {
    // Closing can bring up a write error that was held back until now, so its result is checked
    // too.
    const int closed = ::close(record_);
    record_ = -1;
    if (closed != 0) {
      host::ReportOutputFailure(RecordName(), std::string(std::strerror(errno)) +
                                                  "; the recording may be incomplete");
    }
  }
}

void SessionHost::Deliver(InputEvent event, uint32_t tick) {
  event.tick = tick;
  Record(event);
  switch (event.kind) {
    case InputEvent::Kind::kKey:
      // F12 from a script is the screenshot key, as it is in the window; the program
      // never sees it.
      if (event.key == platform::key::kF12) {
        if (!event.release) Screenshot();
        break;
      }
      platform::PushKeyEvent(event.key, event.shift, event.ctrl, event.alt, event.release);
      break;
    case InputEvent::Kind::kMouse:
      platform::MouseMoveTo(event.x, event.y, event.buttons);
      break;
    case InputEvent::Kind::kClose:
      // A closed window ends everything, also a program that another one started, unless
      // the program answers closes itself.
      platform::RequestClose();
      break;
  }
}

void SessionHost::DeliverMotion(int dx, int dy, uint16_t buttons, uint32_t tick) {
  // Moves first and records afterwards, unlike Deliver: the recording holds the absolute position
  // the driver ended at, not the step.
  platform::MouseMoveBy(dx, dy, buttons);
  InputEvent event;
  event.kind = InputEvent::Kind::kMouse;
  event.tick = tick;
  event.x = platform::MouseDriver().x;
  event.y = platform::MouseDriver().y;
  event.buttons = buttons;
  Record(event);
}

void SessionHost::Close(uint32_t tick) {
  InputEvent event;
  event.kind = InputEvent::Kind::kClose;
  Deliver(event, tick);
}

void SessionHost::EndAtLimit(uint32_t tick) {
  InputEvent event;
  event.kind = InputEvent::Kind::kClose;
  event.tick = tick;
  Record(event);
  // Ends the session directly, where a delivered close goes through RequestClose.
  platform::EndSession();
}

void SessionHost::EndWhenStill(uint32_t tick) {
  const uint64_t now = NowMicros();
  if (!still_) {
    still_ = std::make_unique<Still>();
    Still& s = *still_;
    s.ran_out = s.looked = s.since = tick;
    s.looked_us = s.since_us = now;
    CaptureDisplay(s.shown);
    return;
  }
  Still& s = *still_;
  if (tick - s.looked < kStillLookPolls && now - s.looked_us < kStillLookMicros) return;
  s.looked = tick;
  s.looked_us = now;
  CaptureDisplay(s.next);
  if (s.next.width != s.shown.width || s.next.height != s.shown.height ||
      s.next.bits != s.shown.bits ||
      std::memcmp(s.next.palette, s.shown.palette, sizeof s.next.palette) != 0 ||
      s.next.pixels != s.shown.pixels) {
    std::swap(s.shown, s.next);
    s.since = tick;
    s.since_us = now;
    return;
  }
  if (tick - s.since < kStillPolls && now - s.since_us < kStillMicros) return;
  std::cerr << options_.program_name << ": the script ran out at tick " << s.ran_out
            << " and the screen has not changed since tick " << s.since
            << ": the program waits for input that cannot come, so the run ends at tick "
            << tick << "\n";
  EndAtLimit(tick);
}

void SessionHost::Screenshot() {
  std::string failures;
  const std::string name = SaveScreenshotForUser(options_.screenshots_elsewhere, &failures);
  const std::string line = "cannot save a screenshot in " + failures;
  // A folder that failed is named with its reason; when another folder took the picture
  // the run has lost nothing.
  if (name.empty()) {
    host::ReportOutputFailure("", line);
    return;
  }
  if (!failures.empty())
    std::cerr << options_.program_name << ": " << platform::Printable(line) << "\n";
  // Named in full: the folder is not always the one the user thinks of.
  std::error_code ignored;
  std::cerr << options_.program_name << ": saved "
            << platform::Printable(std::filesystem::absolute(name, ignored).string()) << "\n";
}

void SessionHost::CheckSignal(uint32_t tick) {
  const int number = EndSignal();
  if (number == 0) return;
  // Recorded as a close, so that playing the recording back ends where this run ended.
  InputEvent event;
  event.kind = InputEvent::Kind::kClose;
  event.tick = tick;
  Record(event);
  // The shell's convention for a run ended by a signal: signal 15 gives exit code 143.
  platform::EndSession(128 + number);
}

void SessionHost::Record(const InputEvent& event) {
  if (record_ < 0) return;
  const std::string line = FormatEvent(event) + "\n";
  if (platform::WriteFully(record_, line.data(), line.size()) != line.size()) {
    RecordingFailed(errno);
    return;
  }
  // Grows only after a whole line is written, so a failed write leaves it at the end of the line
  // before.
  recorded_ += static_cast<int64_t>(line.size());
  recorded_event_ = true;
  recorded_tick_ = event.tick;
}

void SessionHost::QueueKey(const std::string& key, bool shift, bool ctrl, bool alt, bool release) {
  Live live;
  live.event.kind = InputEvent::Kind::kKey;
  live.event.key = key;
  live.event.shift = shift;
  live.event.ctrl = ctrl;
  live.event.alt = alt;
  live.event.release = release;
  live_.push_back(live);
}

// Scales an offset within the picture to the driver's range, whose two ends are both included,
// hence the + 1. With a range of 0 to 639 and a width of 960, offset 480 gives 320; offset 960
// gives 640 and is clamped to 639.
void SessionHost::QueuePointer(double offset_x, double width, double offset_y, double height,
                               uint16_t buttons) {
  if (width <= 0 || height <= 0) return;
  const platform::MouseDriverState& driver = platform::MouseDriver();
  const int span_x = driver.max_x - driver.min_x + 1;
  const int span_y = driver.max_y - driver.min_y + 1;
  const int x = driver.min_x + static_cast<int>(std::floor(offset_x * span_x / width));
  const int y = driver.min_y + static_cast<int>(std::floor(offset_y * span_y / height));
  Live live;
  live.event.kind = InputEvent::Kind::kMouse;
  live.event.x = static_cast<int16_t>(std::clamp<int>(x, driver.min_x, driver.max_x));
  live.event.y = static_cast<int16_t>(std::clamp<int>(y, driver.min_y, driver.max_y));
  live.event.buttons = buttons;
  // A newer position replaces the last one while the buttons are the same. A key or button change
  // in between starts a new entry, which keeps the order of events.
  if (!live_.empty() && !live_.back().relative &&
      live_.back().event.kind == InputEvent::Kind::kMouse &&
      live_.back().event.buttons == buttons) {
    live_.back() = live;
  } else {
    live_.push_back(live);
  }
}

void SessionHost::QueueMotion(double dx, double dy, double width, double height,
                              uint16_t buttons) {
  int mx = 0, my = 0;
  if (width > 0 && height > 0) {
    const platform::MouseDriverState& driver = platform::MouseDriver();
    // Fractions are carried over to the next call, so slow motion is not lost. With a span of 640
    // and a width of 960, a step of 1 adds 0.67 and moves nothing; the second makes 1.33, moves 1
    // and keeps 0.33.
    motion_x_ += dx * (driver.max_x - driver.min_x + 1) / width;
    motion_y_ += dy * (driver.max_y - driver.min_y + 1) / height;
    mx = static_cast<int>(motion_x_);
    my = static_cast<int>(motion_y_);
    motion_x_ -= mx;
    motion_y_ -= my;
  }
  const bool button_change = buttons != motion_buttons_;
  motion_buttons_ = buttons;
  // A button change is queued even without motion.
  if (mx == 0 && my == 0 && !button_change) return;
  if (!button_change && !live_.empty() && live_.back().relative &&
      live_.back().event.buttons == buttons) {
    // Steps add up where absolute positions replace each other.
    live_.back().dx += mx;
    live_.back().dy += my;
    return;
  }
  Live live;
  live.relative = true;
  live.event.kind = InputEvent::Kind::kMouse;
  live.event.buttons = buttons;
  live.dx = mx;
  live.dy = my;
  live_.push_back(live);
}

void SessionHost::QueueSteering(int dx) {
  if (dx == 0) return;
  // The buttons as the input before it leaves them.
  uint16_t buttons = platform::MouseDriver().buttons;
  if (!live_.empty() && live_.back().event.kind == InputEvent::Kind::kMouse)
    buttons = live_.back().event.buttons;
  if (!live_.empty() && live_.back().relative && live_.back().event.buttons == buttons) {
    live_.back().dx += dx;
    return;
  }
  Live live;
  live.relative = true;
  live.event.kind = InputEvent::Kind::kMouse;
  live.event.buttons = buttons;
  live.dx = dx;
  live_.push_back(live);
}

void SessionHost::PumpLive(uint32_t tick) {
  // A change of the buttons ends this poll's delivery: a press and its release that came
  // together (a tap, a quick click) reach the program as two states, a poll apart.
  while (LivePending()) {
    // Compares the driver's state, not the entries, so keys and plain moves all drain in one poll.
    const uint16_t buttons = platform::MouseDriver().buttons;
    DeliverLive(tick);
    if (platform::MouseDriver().buttons != buttons) break;
  }
}

void SessionHost::DeliverLive(uint32_t tick) {
  // Copied, since pop_front destroys the entry before it is delivered.
  const Live live = live_.front();
  live_.pop_front();
  if (live.relative)
    DeliverMotion(live.dx, live.dy, live.event.buttons, tick);
  else
    Deliver(live.event, tick);
}

}  // namespace host

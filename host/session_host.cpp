#include "host/session_host.h"

#include <iostream>

#include "host/display_image.h"
#include "host/signals.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/mouse_driver.h"

namespace host {
namespace {

// F12 as the keyboard buffer holds it: no character, scan code 86h.
const std::string kScreenshotKey("\0\x86", 2);

}  // namespace

SessionHost::SessionHost(SessionOptions options) : options_(std::move(options)) {}

SessionHost::~SessionHost() {
  if (record_ != nullptr) std::fclose(record_);
}

bool SessionHost::Open(std::string& error) {
  if (options_.record_path.empty()) return true;
  record_ = std::fopen(options_.record_path.c_str(), "w");
  if (record_ == nullptr) {
    error = "cannot create the recording " + options_.record_path;
    return false;
  }
  std::fputs("# input delivered to the program: tick, event\n", record_);
  std::fflush(record_);
  return true;
}

void SessionHost::BeforePoll(uint32_t tick) {
  CheckSignal(tick);
  if (options_.tick_limit && tick >= *options_.tick_limit) Close(tick);
  while (next_ < options_.script.size() && options_.script[next_].tick <= tick)
    Deliver(options_.script[next_++], tick);
  PumpLive(tick);
}

bool SessionHost::AwaitInput(uint32_t tick) {
  CheckSignal(tick);
  if (options_.tick_limit && tick >= *options_.tick_limit) Close(tick);
  // The program does not poll while it waits, so the next events are due at once.
  while (!platform::KeyPending() && next_ < options_.script.size())
    Deliver(options_.script[next_++], tick);
  if (platform::KeyPending()) return true;
  return WaitLive(tick);
}

void SessionHost::ConsoleLine(const std::string& line) { std::cout << line << std::endl; }

void SessionHost::ProgramEnding() { Finish(); }

void SessionHost::Finish() {
  if (finished_) return;
  finished_ = true;
  if (!options_.dump_path.empty()) {
    dump_ok_ = WriteBmp(options_.dump_path, CaptureDisplay());
  }
  if (record_ != nullptr) {
    std::fclose(record_);
    record_ = nullptr;
  }
}

void SessionHost::Deliver(InputEvent event, uint32_t tick) {
  event.tick = tick;
  Record(event);
  switch (event.kind) {
    case InputEvent::Kind::kKey:
      // F12 from a script is the screenshot key, as it is in the window; the program
      // never sees it.
      if (event.key == kScreenshotKey) {
        Screenshot();
        break;
      }
      platform::PushKey(event.key);
      break;
    case InputEvent::Kind::kMouse:
      platform::MouseMoveTo(event.x, event.y, event.buttons);
      break;
    case InputEvent::Kind::kClose:
      // A closed window ends everything, also a program that another one started.
      platform::EndSession();
  }
}

void SessionHost::DeliverMotion(int dx, int dy, uint16_t buttons, uint32_t tick) {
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
  platform::EndSession();  // Deliver already ended it; this keeps the promise to the compiler.
}

void SessionHost::Screenshot() {
  const std::string name = SaveScreenshotForUser(options_.screenshots_elsewhere);
  if (name.empty())
    std::cerr << "kardo: could not save a screenshot\n";
  else
    std::cerr << "kardo: saved " << name << "\n";
}

void SessionHost::CheckSignal(uint32_t tick) {
  const int number = EndSignal();
  if (number == 0) return;
  // Recorded as a close, so that playing the recording back ends where this run ended.
  InputEvent event;
  event.kind = InputEvent::Kind::kClose;
  event.tick = tick;
  Record(event);
  platform::EndSession(128 + number);
}

void SessionHost::Record(const InputEvent& event) {
  if (record_ == nullptr) return;
  std::fputs((FormatEvent(event) + "\n").c_str(), record_);
  std::fflush(record_);
}

}  // namespace host

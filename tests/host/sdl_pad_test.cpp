// Game controllers steer a window's program: SDL's virtual joystick stands in for a pad
// (stick, d-pad, buttons, plugged in and out while the program runs), in a real SDL window
// on SDL's dummy video driver. What the pad did is recorded as ordinary pointer motion and
// keys, and the recording played back headless gives the program the same input.
#include <SDL.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "host/program.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/mouse_driver.h"
#include "platform/timer.h"
#include "tests/support/temp_folder.h"

namespace {

// The SDL that the window loaded, for the calls a player's pad would make.
struct VirtualPads {
  decltype(&SDL_JoystickAttachVirtualEx) attach = nullptr;
  decltype(&SDL_JoystickDetachVirtual) detach = nullptr;
  decltype(&SDL_JoystickOpen) open = nullptr;
  decltype(&SDL_JoystickClose) close = nullptr;
  decltype(&SDL_JoystickSetVirtualAxis) axis = nullptr;
  decltype(&SDL_JoystickSetVirtualButton) button = nullptr;

  bool Find() {
    void* sdl = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_NOLOAD);
    if (sdl == nullptr) return false;
    attach = reinterpret_cast<decltype(attach)>(dlsym(sdl, "SDL_JoystickAttachVirtualEx"));
    detach = reinterpret_cast<decltype(detach)>(dlsym(sdl, "SDL_JoystickDetachVirtual"));
    open = reinterpret_cast<decltype(open)>(dlsym(sdl, "SDL_JoystickOpen"));
    close = reinterpret_cast<decltype(close)>(dlsym(sdl, "SDL_JoystickClose"));
    axis = reinterpret_cast<decltype(axis)>(dlsym(sdl, "SDL_JoystickSetVirtualAxis"));
    button = reinterpret_cast<decltype(button)>(dlsym(sdl, "SDL_JoystickSetVirtualButton"));
    dlclose(sdl);
    return attach && detach && open && close && axis && button;
  }

  // A pad with every button and axis of a game controller, in SDL's order.
  int Plug(SDL_Joystick*& joystick) {
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.axis_mask = (1u << SDL_CONTROLLER_AXIS_MAX) - 1;
    desc.button_mask = (1u << SDL_CONTROLLER_BUTTON_MAX) - 1;
    desc.name = "test pad";
    const int device = attach(&desc);
    joystick = device >= 0 ? open(device) : nullptr;
    return device;
  }
};

using Clock = std::chrono::steady_clock;

// What the program saw: the pointer at every poll, and the keys.
struct Seen {
  std::vector<std::string> polls;  // "TICK X" per poll
  std::vector<std::string> keys;
};

// Polls (noting what it sees) until `done` holds; false after five seconds.
bool PollUntil(Seen& seen, const std::function<bool()>& done) {
  const auto deadline = Clock::now() + std::chrono::seconds(5);
  while (!done()) {
    const std::string key = platform::PollKey();
    seen.polls.push_back(std::to_string(platform::PollCount()) + " " +
                         std::to_string(platform::MouseDriver().x));
    if (!key.empty()) seen.keys.push_back(key);
    if (Clock::now() > deadline) return false;
  }
  return true;
}

// As PollUntil, for a program that paces itself: 10 ms of sleep before each poll, the
// picture unchanged.
bool PollPacedUntil(Seen& seen, const std::function<bool()>& done) {
  return PollUntil(seen, [&] {
    platform::SleepUntilMicros(platform::NowMicros() + 10000);
    return done();
  });
}

// Polls for `ms` of real time: what a pad does in that time.
void PollFor(Seen& seen, int ms) {
  const auto end = Clock::now() + std::chrono::milliseconds(ms);
  PollUntil(seen, [&] { return Clock::now() >= end; });
}

int16_t X() { return platform::MouseDriver().x; }

bool Has(const Seen& seen, const std::string& key) {
  for (const std::string& k : seen.keys)
    if (k == key) return true;
  return false;
}

TEST(SdlPad, APadSteersAndGivesKeysPluggedInAndOutAndItsRecordingReplays) {
  test_support::TempFolder folder("kardo-pad", test_support::TempFolder::kEnter);
  ::setenv("SDL_VIDEODRIVER", "dummy", 1);
  // The dummy driver's window never has the keyboard's focus, without which SDL holds a
  // pad's events back.
  ::setenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1", 1);
  ::setenv("XDG_CONFIG_HOME", (folder.path() / "config").c_str(), 1);
  ::setenv("XDG_STATE_HOME", (folder.path() / "state").c_str(), 1);
  Seen live;
  std::vector<std::string> failures;
  const auto expect = [&failures](bool ok, const std::string& what) {
    if (!ok) failures.push_back(what);
  };
  host::Program program;
  program.info.name = "pad";
  program.info.steering = true;
  program.main = [&] {
    VirtualPads pads;
    if (!pads.Find()) {
      failures.push_back("SDL's virtual joystick is not there");
      return;
    }
    SDL_Joystick* pad = nullptr;
    int device = pads.Plug(pad);
    expect(pad != nullptr, "no virtual pad");
    if (pad == nullptr) return;
    // The stick right: the pointer goes right, and stops when the stick is let go.
    const int16_t start = X();
    pads.axis(pad, SDL_CONTROLLER_AXIS_LEFTX, 32767);
    expect(PollUntil(live, [&] { return X() >= start + 200; }), "the stick does not steer");
    pads.axis(pad, SDL_CONTROLLER_AXIS_LEFTX, 0);
    PollFor(live, 50);
    int16_t rest = X();
    PollFor(live, 150);
    expect(X() == rest, "the pointer moves on with the stick let go");
    // Within the dead zone nothing moves.
    pads.axis(pad, SDL_CONTROLLER_AXIS_LEFTX, -5000);
    PollFor(live, 150);
    expect(X() == rest, "the stick within its dead zone steers");
    pads.axis(pad, SDL_CONTROLLER_AXIS_LEFTX, 0);
    // The d-pad steers too.
    pads.button(pad, SDL_CONTROLLER_BUTTON_DPAD_LEFT, 1);
    expect(PollUntil(live, [&] { return X() <= rest - 100; }), "the d-pad does not steer");
    pads.button(pad, SDL_CONTROLLER_BUTTON_DPAD_LEFT, 0);
    // A is space, Start is s.
    pads.button(pad, SDL_CONTROLLER_BUTTON_A, 1);
    expect(PollUntil(live, [&] { return Has(live, " "); }), "A gives no space");
    pads.button(pad, SDL_CONTROLLER_BUTTON_A, 0);
    pads.button(pad, SDL_CONTROLLER_BUTTON_START, 1);
    expect(PollUntil(live, [&] { return Has(live, "s"); }), "Start gives no s");
    pads.button(pad, SDL_CONTROLLER_BUTTON_START, 0);
    // Back gives q only once it has been held a second.
    const auto pressed = Clock::now();
    pads.button(pad, SDL_CONTROLLER_BUTTON_BACK, 1);
    expect(PollUntil(live, [&] { return Has(live, "q"); }), "Back held gives no q");
    expect(Clock::now() - pressed >= std::chrono::milliseconds(990), "q came before a second");
    pads.button(pad, SDL_CONTROLLER_BUTTON_BACK, 0);
    // Unplugged while pushed right: the pointer stops, and nothing else changes.
    pads.axis(pad, SDL_CONTROLLER_AXIS_LEFTX, 32767);
    rest = X();
    expect(PollUntil(live, [&] { return X() > rest; }), "the stick does not steer again");
    pads.close(pad);
    pads.detach(device);
    PollFor(live, 50);
    rest = X();
    PollFor(live, 150);
    expect(X() == rest, "an unplugged pad steers on");
    // Another plugged in works at once.
    device = pads.Plug(pad);
    expect(pad != nullptr, "no second virtual pad");
    if (pad == nullptr) return;
    pads.axis(pad, SDL_CONTROLLER_AXIS_LEFTX, -32767);
    expect(PollUntil(live, [&] { return X() < rest - 50; }),
           "a pad plugged in later does not steer");
    pads.axis(pad, SDL_CONTROLLER_AXIS_LEFTX, 0);
    PollFor(live, 50);
    // A program at rest, pacing itself over a still picture: the window sleeps long between
    // looks at its events, but a stick held moves the pointer at the frames' pace, in small
    // steps, though the stick itself sends nothing more.
    const auto rest_end = Clock::now() + std::chrono::milliseconds(400);
    PollPacedUntil(live, [&] { return Clock::now() >= rest_end; });
    const int16_t from = X();
    int16_t last = from;
    int largest = 0;
    pads.axis(pad, SDL_CONTROLLER_AXIS_LEFTX, 32767);
    expect(PollPacedUntil(live,
                          [&] {
                            largest = std::max(largest, X() - last);
                            last = X();
                            return X() >= from + 150;
                          }),
           "the stick does not steer a program at rest");
    expect(largest <= 60, "at rest the pointer jumps by " + std::to_string(largest));
    pads.axis(pad, SDL_CONTROLLER_AXIS_LEFTX, -32767);
    expect(PollPacedUntil(live, [&] { return X() <= from; }), "the stick does not steer back");
    pads.axis(pad, SDL_CONTROLLER_AXIS_LEFTX, 0);
    PollFor(live, 50);
    pads.close(pad);
    pads.detach(device);
  };
  testing::internal::CaptureStderr();
  const int code = host::RunMain({"--record", "pad.txt", "--scale", "1"}, program);
  const std::string err = testing::internal::GetCapturedStderr();
  if (code == 1 && err.find("no display") != std::string::npos)
    GTEST_SKIP() << "SDL's dummy video driver is not there: " << err;
  ASSERT_EQ(code, 0) << err;
  for (const std::string& failure : failures) ADD_FAILURE() << failure;
  ASSERT_TRUE(failures.empty());

  // The recording: pointer positions and the keys, nothing of a pad.
  std::ifstream file("pad.txt");
  std::stringstream text;
  text << file.rdbuf();
  const std::string recording = text.str();
  for (const char* line : {" key space\n", " key s\n", " key q\n", " mouse "})
    EXPECT_NE(recording.find(line), std::string::npos) << line << " in\n" << recording;

  // Played back: the same pointer at every poll, the same keys. (An event far ahead keeps
  // the replay polling after the recording's last one, on a screen that stands still.)
  std::ofstream("pad.txt", std::ios::app) << "1000000000 key x\n";
  const size_t polls = live.polls.size();
  Seen replay;
  program.main = [&] {
    while (replay.polls.size() < polls) {
      const std::string key = platform::PollKey();
      replay.polls.push_back(std::to_string(platform::PollCount()) + " " +
                             std::to_string(platform::MouseDriver().x));
      if (!key.empty()) replay.keys.push_back(key);
    }
  };
  ASSERT_EQ(host::RunMain({"--headless", "--script", "pad.txt"}, program), 0);
  EXPECT_EQ(replay.keys, live.keys);
  EXPECT_TRUE(replay.polls == live.polls) << "the replay's pointer differs";
  ::unsetenv("SDL_VIDEODRIVER");
  ::unsetenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS");
  ::unsetenv("XDG_CONFIG_HOME");
  ::unsetenv("XDG_STATE_HOME");
}

}  // namespace

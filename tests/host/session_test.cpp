// Delivery of scripted input by tick, the wait rule, the tick limit and the recording, on
// the real emulated keyboard and mouse driver.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "host/session_host.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/mouse_driver.h"
#include "tests/support/temp_folder.h"

namespace host {
namespace {

std::vector<InputEvent> Parse(const std::string& text) {
  std::vector<InputEvent> events;
  std::string error;
  EXPECT_TRUE(ParseScript(text, events, error)) << error;
  return events;
}

std::string ReadFile(const std::string& path) {
  std::ifstream file(path);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

class SessionTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::ResetMachine(platform::SvgaProfile()); }
  void TearDown() override { platform::SetHost(nullptr); }

  // Installs a headless host that plays `script`.
  HeadlessHost& Start(const std::string& script, std::optional<uint32_t> limit = std::nullopt,
                      bool record = false) {
    SessionOptions options;
    options.script = Parse(script);
    options.tick_limit = limit;
    if (record) options.record_path = RecordPath();
    host_ = std::make_unique<HeadlessHost>(std::move(options));
    std::string error;
    EXPECT_TRUE(host_->Open(error)) << error;
    platform::SetHost(host_.get());
    return *host_;
  }

  // What each poll returns, until the program ends or `polls` polls were made.
  std::vector<std::string> Polls(int polls) {
    std::vector<std::string> keys;
    try {
      for (int i = 0; i < polls; ++i) keys.push_back(platform::PollKey());
    } catch (const platform::ProgramEnd&) {
      keys.push_back("<end>");
    }
    return keys;
  }

  std::string RecordPath() const { return (dir_ / "record.txt").string(); }

  test_support::TempFolder folder_{"kardo-session"};
  const std::filesystem::path dir_ = folder_.path();
  std::unique_ptr<HeadlessHost> host_;
};

TEST_F(SessionTest, AnEventStampedTArrivesWithPollTPlusOne) {
  Start("0 key a\n2 key b\n2 key c\n5 key d\n");
  const std::vector<std::string> expected = {"a", "", "b", "c", "", "d", ""};
  EXPECT_EQ(Polls(7), expected);
}

TEST_F(SessionTest, ModifiersAndReleasesReachTheKeyEventsAndTheRecording) {
  const std::string script = "0 key shift+left\n0 key ctrl+a\n1 release shift+left\n2 key q\n";
  Start(script, std::nullopt, true);
  std::vector<std::string> seen;
  for (int i = 0; i < 6; ++i) {
    const platform::KeyEvent e = platform::PollKeyEvent();
    const bool left_held = platform::KeyHeld(std::string(platform::key::kLeft));
    seen.push_back((e.key.empty()                   ? "-"
                    : e.key == platform::key::kLeft ? "left"
                                                    : e.key) +
                   (e.shift ? "+s" : "") + (e.ctrl ? "+c" : "") + (e.release ? " up" : "") +
                   (left_held ? " (left held)" : ""));
  }
  // KeyHeld is the state after the poll's delivery: the release due at tick 1 came with
  // the second poll, while the queue still gave that poll the older Ctrl+A.
  const std::vector<std::string> expected = {
      "left+s (left held)", "a+c", "left+s up", "q", "-", "-"};
  EXPECT_EQ(seen, expected);
  // The buffer got the presses as before.
  EXPECT_EQ(platform::PollKey(), std::string(platform::key::kLeft));
  EXPECT_EQ(platform::PollKey(), "\x01");
  host_->Finish();
  EXPECT_EQ(ReadFile(RecordPath()),
            "# input delivered to the program: tick, event\n"
            "0 key shift+left\n0 key ctrl+a\n1 release shift+left\n2 key q\n");
}

TEST_F(SessionTest, EventsLaterInTheFileButEarlierInTimeComeFirst) {
  Start("3 key z\n1 key x\n");
  const std::vector<std::string> expected = {"", "x", "", "z"};
  EXPECT_EQ(Polls(4), expected);
}

TEST_F(SessionTest, MouseEventsReachTheDriverAtTheirTick) {
  Start("1 mouse 100 50 1\n3 mouse 20 30\n");
  platform::PollKey();  // tick 0: nothing due
  EXPECT_EQ(platform::MouseDriver().x, 0);
  platform::PollKey();  // tick 1
  EXPECT_EQ(platform::MouseDriver().x, 100);
  EXPECT_EQ(platform::MouseDriver().y, 50);
  EXPECT_EQ(platform::MouseDriver().buttons, 1);
  platform::PollKey();
  platform::PollKey();  // tick 3
  EXPECT_EQ(platform::MouseDriver().x, 20);
  EXPECT_EQ(platform::MouseDriver().buttons, 0);
}

TEST_F(SessionTest, MousePositionsAreClampedByTheDriver) {
  Start("0 mouse -50 5000\n");
  platform::PollKey();
  const platform::MouseDriverState& driver = platform::MouseDriver();
  EXPECT_EQ(driver.x, driver.min_x);
  EXPECT_EQ(driver.y, driver.max_y);
}

TEST_F(SessionTest, AWaitTakesTheNextEventsAtOnce) {
  // The program waits at tick 1; the mouse move and the key due at tick 100 come at once,
  // but the key due later still waits for its own tick.
  Start("0 key a\n100 mouse 7 8\n100 key b\n100 key c\n");
  EXPECT_EQ(platform::PollKey(), "a");
  platform::WaitKey();
  EXPECT_EQ(platform::MouseDriver().x, 7);
  EXPECT_TRUE(platform::KeyPending());
  EXPECT_EQ(platform::PollKey(), "b");
  EXPECT_EQ(platform::PollKey(), "");
}

TEST_F(SessionTest, AWaitWithNoEventsLeftEndsTheProgram) {
  Start("0 key a\n");
  EXPECT_EQ(platform::PollKey(), "a");
  EXPECT_THROW(platform::WaitKey(), platform::ProgramEnd);
}

TEST_F(SessionTest, ACloseEventEndsTheProgramAtItsTick) {
  Start("2 close\n5 key a\n");
  const std::vector<std::string> expected = {"", "", "<end>"};
  EXPECT_EQ(Polls(10), expected);
}

TEST_F(SessionTest, TheTickLimitEndsTheProgramAfterThatManyPolls) {
  Start("0 key a\n", 3u);
  const std::vector<std::string> expected = {"a", "", "", "<end>"};
  EXPECT_EQ(Polls(10), expected);
  EXPECT_EQ(platform::PollCount(), 3u);
}

TEST_F(SessionTest, TheTickLimitAlsoEndsAWait) {
  Start("", 2u);
  Polls(2);
  EXPECT_THROW(platform::WaitKey(), platform::ProgramEnd);
}

TEST_F(SessionTest, TheRecordingHoldsWhatWasDeliveredWithTheTickOfDelivery) {
  Start("0 key a\n2 mouse 5 6 2\n50 key 6\n", 4u, true);
  platform::PollKey();  // tick 0: a
  platform::PollKey();
  platform::WaitKey();  // tick 2: the mouse event is due now; the key comes at once
  platform::PollKey();
  Polls(10);            // the limit ends the program
  host_->Finish();
  EXPECT_EQ(ReadFile(RecordPath()),
            "# input delivered to the program: tick, event\n"
            "0 key a\n"
            "2 mouse 5 6 2\n"
            "2 key 6\n"
            "4 close\n");
}

TEST_F(SessionTest, ARecordingReplaysToTheSameKeysAndPointer) {
  // A run that polls, waits and moves the mouse; its recording must drive a second run
  // through exactly the same keys, polls and pointer positions.
  const std::string script = "0 mouse 10 10\n1 key s\n9 mouse 40 40\n9 key q\n12 key x\n";
  auto run = [this](const std::string& text, std::optional<uint32_t> limit, bool record) {
    platform::ResetMachine(platform::SvgaProfile());
    Start(text, limit, record);
    std::vector<std::string> log;
    try {
      for (int i = 0; i < 20; ++i) {
        const std::string key = platform::PollKey();
        log.push_back(key + "@" + std::to_string(platform::MouseDriver().x));
        if (key == "s") platform::WaitKey();
      }
    } catch (const platform::ProgramEnd&) {
      log.push_back("<end>");
    }
    host_->Finish();
    return log;
  };
  const std::vector<std::string> first = run(script, 15u, true);
  const std::string recording = ReadFile(RecordPath());
  const std::vector<std::string> second = run(recording, std::nullopt, false);
  EXPECT_EQ(first, second);
  EXPECT_EQ(first.back(), "<end>");
}

// A captured pointer moves by relative steps; the recording holds where they led, so that a
// replay with absolute positions puts the pointer in the same places.
class MotionHost : public HeadlessHost {
 public:
  using HeadlessHost::HeadlessHost;
  void BeforePoll(uint32_t tick) override {
    SessionHost::BeforePoll(tick);
    if (tick == 1) DeliverMotion(30, 12, 0, tick);
    if (tick == 2) DeliverMotion(-100, 500, 1, tick);
  }
};

TEST_F(SessionTest, RelativeMotionIsRecordedAsThePositionItLeadsTo) {
  SessionOptions options;
  options.record_path = RecordPath();
  options.tick_limit = 4;
  MotionHost motion(std::move(options));
  std::string error;
  ASSERT_TRUE(motion.Open(error)) << error;
  platform::SetHost(&motion);
  std::vector<std::pair<int, int>> seen;
  try {
    for (int i = 0; i < 10; ++i) {
      platform::PollKey();
      seen.emplace_back(platform::MouseDriver().x, platform::MouseDriver().y);
    }
  } catch (const platform::ProgramEnd&) {
  }
  motion.Finish();
  EXPECT_NE(seen[1], seen[0]);
  EXPECT_NE(seen[2], seen[1]);

  platform::ResetMachine(platform::SvgaProfile());
  Start(ReadFile(RecordPath()));
  std::vector<std::pair<int, int>> replayed;
  try {
    for (int i = 0; i < 10; ++i) {
      platform::PollKey();
      replayed.emplace_back(platform::MouseDriver().x, platform::MouseDriver().y);
    }
  } catch (const platform::ProgramEnd&) {
  }
  EXPECT_EQ(seen, replayed);
}

}  // namespace
TEST_F(SessionTest, F12FromAScriptTakesAScreenshotAndTheProgramNeverSeesIt) {
  const std::filesystem::path old = std::filesystem::current_path();
  std::filesystem::current_path(dir_);
  Start("1 key f12\n2 key a\n", std::nullopt, true);
  const std::vector<std::string> keys = Polls(4);
  host_->Finish();
  std::filesystem::current_path(old);
  EXPECT_EQ(keys, (std::vector<std::string>{"", "", "a", ""}));
  EXPECT_TRUE(std::filesystem::is_regular_file(dir_ / "kardo0000.bmp"));
  // The recording keeps it, so a replay takes the same picture.
  std::ifstream in(RecordPath());
  const std::string recording((std::istreambuf_iterator<char>(in)), {});
  EXPECT_NE(recording.find("\n1 key f12\n"), std::string::npos) << recording;
}

}  // namespace host

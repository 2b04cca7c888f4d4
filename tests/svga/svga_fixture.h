// What the SVGA layer's tests share: a host that records console lines and answers key
// waits, home-made adapter tables, and a fresh machine per test.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "imaging/imaging.h"
#include "platform/console.h"
#include "platform/host.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "svga/svga.h"

namespace svga_test {

class RecordingHost : public platform::Host {
 public:
  void BeforePoll(uint32_t /*tick*/) override {}
  bool AwaitInput(uint32_t /*tick*/) override {
    ++awaits;
    if (!keys_available) return false;
    platform::PushKey("k");
    return true;
  }
  uint64_t NowMicros() override { return now; }
  void SleepUntilMicros(uint64_t deadline) override { now = std::max(now, deadline); }
  void ConsoleLine(const std::string& line) override { lines.push_back(line); }

  std::vector<std::string> lines;  // console lines, in order
  int awaits = 0;                  // how often the program waited for a key
  bool keys_available = true;      // whether a wait gets a key
  uint64_t now = 0;
};

inline platform::ModeEntry Mode(uint16_t number, uint16_t width, uint16_t height, uint8_t bits,
                                uint8_t memory_model = 4, uint16_t bytes_per_line = 0) {
  platform::ModeEntry m;
  m.number = number;
  m.width = width;
  m.height = height;
  m.bits_per_pixel = bits;
  m.memory_model = memory_model;
  m.bytes_per_line = bytes_per_line;
  switch (bits) {
    case 15:
      m.red_mask = 5, m.green_mask = 5, m.blue_mask = 5, m.memory_model = 6;
      break;
    case 16:
      m.red_mask = 5, m.green_mask = 6, m.blue_mask = 5, m.memory_model = 6;
      break;
    case 24:
    case 32:
      m.red_mask = 8, m.green_mask = 8, m.blue_mask = 8, m.memory_model = 6;
      break;
    default:
      break;
  }
  return m;
}

inline platform::ModeEntry WithMasks(platform::ModeEntry m, uint8_t r, uint8_t g, uint8_t b) {
  m.red_mask = r;
  m.green_mask = g;
  m.blue_mask = b;
  return m;
}

inline platform::AdapterProfile Adapter(std::vector<platform::ModeEntry> modes) {
  platform::AdapterProfile p;
  p.name = "test";
  p.vbe = true;
  p.memory_bytes = 4u << 20;
  p.modes = std::move(modes);
  return p;
}

// Whether a line of the text screen holds the text.
inline bool TextScreenShows(const std::string& text) {
  const platform::TextScreen& screen = platform::Text();
  for (const auto& row : screen.cells) {
    if (std::string(row, row + 80).find(text) != std::string::npos) return true;
  }
  return false;
}

// Each test works in a directory of its own, so tests that run in parallel never share a
// file, and nothing a test writes outlives it.
class ScratchDirectory {
 public:
  ScratchDirectory() {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string("scratch-") + info->test_suite_name() + "-" + info->name();
    std::replace(name.begin(), name.end(), '/', '-');
    home_ = std::filesystem::current_path();
    path_ = home_ / name;
    std::filesystem::remove_all(path_);
    std::filesystem::create_directory(path_);
    std::filesystem::current_path(path_);
  }
  ~ScratchDirectory() {
    std::filesystem::current_path(home_);
    std::filesystem::remove_all(path_);
  }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

 private:
  std::filesystem::path home_, path_;
};

class SvgaTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::SetHost(&host); }
  void TearDown() override { platform::SetHost(nullptr); }
  void Boot(const platform::AdapterProfile& profile) {
    platform::ResetMachine(profile);
    svga::ResetGraphics();
    imaging::ResetReaders();
  }

  ScratchDirectory scratch;
  RecordingHost host;
};

}  // namespace svga_test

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
#include "tests/support/fake_host.h"
#include "tests/support/temp_folder.h"

namespace svga_test {

// Records console lines; a key wait gets the key "k" unless the test takes that away.
class RecordingHost : public test_support::FakeHost {
 public:
  RecordingHost() { wait_key = "k"; }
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

class SvgaTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::SetHost(&host); }
  void TearDown() override { platform::SetHost(nullptr); }
  void Boot(const platform::AdapterProfile& profile) {
    platform::ResetMachine(profile);
    svga::ResetGraphics();
    imaging::ResetReaders();
  }

  // Each test works in a folder of its own, so tests that run in parallel never share a
  // file, and nothing a test writes outlives it.
  test_support::TempFolder scratch{"kardo-svga", test_support::TempFolder::kEnter};
  RecordingHost host;
};

}  // namespace svga_test

// What the three readers' tests share: a fresh machine in a scratch folder, the page read
// back in pixel form, pictures written and decoded by Pillow, the third-party pictures of
// tests/corpus, and a host that watches the fatal message sequence.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "core/core.h"
#include "imaging/imaging.h"
#include "platform/files.h"
#include "platform/host.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/ports.h"
#include "platform/vbe.h"
#include "svga/svga.h"
#include "tests/support/fake_host.h"
#include "tests/support/picture_files.h"
#include "tests/support/temp_folder.h"

// A fresh machine, no host, and a scratch folder of its own as the current one (the readers
// open their files from there).
class ScratchMachineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetHost(nullptr);
    platform::ResetMachine(platform::SvgaProfile());
    svga::ResetGraphics();
    imaging::ResetReaders();
  }
  void TearDown() override {
    platform::SetHost(nullptr);
    platform::CloseAllFiles();
  }

 private:
  test_support::TempFolder folder_{"kardo-reader", test_support::TempFolder::kEnter};
};

namespace reader_test {

using picture_files::Bytes;
using picture_files::Picture;
using picture_files::PillowPicture;
using picture_files::PillowTool;
using picture_files::ReadFileBytes;
using picture_files::ReadPpm;
using picture_files::Rgb;
using picture_files::WriteFileBytes;

inline void Append16(Bytes& bytes, uint16_t value) {
  bytes.push_back(static_cast<uint8_t>(value));
  bytes.push_back(static_cast<uint8_t>(value >> 8));
}

inline int Shell(const std::string& command) { return std::system(command.c_str()); }

inline std::string CorpusPath(const std::string& relative) {
  return std::string(KARDO_CORPUS_DIR) + "/" + relative;
}

// Whether the data file (or, with kFolder, folder) a test reads is there; when it is not,
// the test fails with one line naming it, and the test or case stops:
// `if (!HaveTestData(path)) return;`.
enum class DataKind { kFile, kFolder };
inline bool HaveTestData(const std::string& path, DataKind kind = DataKind::kFile) {
  const bool there = kind == DataKind::kFile ? std::filesystem::is_regular_file(path)
                                             : std::filesystem::is_directory(path);
  if (!there) ADD_FAILURE() << "missing test data: " << path;
  return there;
}

// The depth that selects each pixel kind.
inline int16_t DepthOfKind(int16_t kind) {
  static const int16_t depths[] = {8, 15, 16, 32};
  return depths[kind];
}

// The active page in pixel form.
struct Screen {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;
  uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
  bool operator==(const Screen&) const = default;
};

inline Screen ReadScreen() {
  Screen screen;
  screen.width = core::GetVideoState().ModeWidth;
  screen.height = core::GetScreenHeight();
  const int bytes = core::GetVideoState().BytesPerPixel;
  std::vector<uint8_t> row(static_cast<size_t>(screen.width) * bytes);
  for (int y = 0; y < screen.height; ++y) {
    core::GetRow(static_cast<int16_t>(y), 0, static_cast<int16_t>(screen.width - 1), row.data());
    for (int x = 0; x < screen.width; ++x) {
      uint32_t value = 0;
      for (int i = 0; i < bytes; ++i) value |= uint32_t{row[x * bytes + i]} << (8 * i);
      screen.pixels.push_back(value);
    }
  }
  return screen;
}

// DAC register i as red, green, blue (6 bits each).
inline Rgb Dac(int i) {
  const uint8_t* dac = platform::DacRegisters() + 3 * i;
  return Rgb{dac[0], dac[1], dac[2]};
}

// Sets a register of the DAC.
inline void SetDac(int i, Rgb c) {
  platform::OutPort(0x3C8, static_cast<uint8_t>(i));
  platform::OutPort(0x3C9, c.r);
  platform::OutPort(0x3C9, c.g);
  platform::OutPort(0x3C9, c.b);
}

// Watches a fatal path: when the program waits for a key it records the page, the display
// and the lowest free file number, then presses a key so that the sequence can go on; as
// the program ends it records whether the text screen shows, and the page if not.
class WatchHost : public test_support::FakeHost {
 public:
  WatchHost(const WatchHost&) = delete;
  WatchHost& operator=(const WatchHost&) = delete;
  WatchHost() {
    wait_key = "x";
    when_waiting = [this] {
      ++waits;
      screen_at_wait = ReadScreen();
      free_file_at_wait = platform::FreeFile();
    };
    when_ending = [this] {
      text_mode_at_end = platform::Display().text_mode;
      if (!text_mode_at_end) screen_at_end = ReadScreen();
    };
  }

  int waits = 0;                  // how often the program waited for a key
  Screen screen_at_wait;          // the page while it waited
  int16_t free_file_at_wait = -1; // the lowest free file number then
  bool text_mode_at_end = false;  // the display showed the text screen as the program ended
  Screen screen_at_end;           // the page as the program ended, when still in graphics
};

// Compares the cells that `text` covers at (0, 0) of `page` with the same text printed in
// colour 15 on colour 0 on a freshly set page of the same mode (which this sets).
inline ::testing::AssertionResult ShowsMessage(const Screen& page, const std::string& text,
                                               int16_t kind) {
  if (page.pixels.empty()) return ::testing::AssertionFailure() << "no page recorded";
  int16_t depth = DepthOfKind(kind);
  svga::SetVesaMode(static_cast<int16_t>(page.width), static_cast<int16_t>(page.height), depth);
  const int16_t origin = 0;
  const int32_t white = 15, black = 0;
  svga::PrintAt(origin, origin, text, white, black);
  const Screen expected = ReadScreen();
  const core::VideoState& video = core::GetVideoState();
  // One cell further than the text must differ, or a longer message would pass too.
  const int cells = std::min<int>(page.width, static_cast<int>(text.size()) * video.GlyphWidth);
  if (cells == 0) return ::testing::AssertionFailure() << "no cell to compare";
  for (int y = 0; y < video.GlyphHeight && y < page.height; ++y) {
    for (int x = 0; x < cells; ++x) {
      if (page.at(x, y) != expected.at(x, y)) {
        return ::testing::AssertionFailure() << "\"" << text << "\" differs at (" << x << ","
                                             << y << ")";
      }
    }
  }
  return ::testing::AssertionSuccess();
}

// A fresh machine and a scratch directory of its own as the current one.
class ReaderTest : public ScratchMachineTest {
 protected:
  // Sets the mode and fills the page with `fill`; returns the fill in pixel form.
  uint32_t SetMode(int16_t kind, int16_t width = 320, int16_t height = 200, int32_t fill = 7) {
    int16_t depth = DepthOfKind(kind);
    svga::SetVesaMode(width, height, depth);
    core::ClearScreen(fill);
    return ReadScreen().at(0, 0);
  }

  // Runs a load and tells whether the program ended instead of returning.
  static bool Ends(const std::function<void()>& load) {
    try {
      load();
    } catch (const platform::ProgramEnd&) {
      return true;
    }
    return false;
  }

};

}  // namespace reader_test

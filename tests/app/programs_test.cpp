// The programs as a user runs them: kardo and kardo-view headless in temporary folders.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include "tests/support/program_files.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

using program_files::Bmp;
using program_files::Quote;
using program_files::ReadFile;
using program_files::WriteFile;

// An 8-bit BMP of width x height with palette entry i = (i * 3, 255 - i, i / 2) and the
// pixel at (x, y) = 1 + (x + 2 * y) % 7.
std::string PictureBmp(int width, int height) {
  const int stride = (width + 3) & ~3;
  std::string file(1078 + stride * height, '\0');
  auto put32 = [&file](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) file[at + i] = static_cast<char>(v >> (8 * i));
  };
  file[0] = 'B';
  file[1] = 'M';
  put32(2, static_cast<uint32_t>(file.size()));
  put32(10, 1078);
  put32(14, 40);
  put32(18, static_cast<uint32_t>(width));
  put32(22, static_cast<uint32_t>(height));
  file[26] = 1;
  file[28] = 8;
  for (int i = 0; i < 256; ++i) {
    file[54 + 4 * i] = static_cast<char>(i / 2);
    file[54 + 4 * i + 1] = static_cast<char>(255 - i);
    file[54 + 4 * i + 2] = static_cast<char>(i * 3);
  }
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      file[1078 + (height - 1 - y) * stride + x] = static_cast<char>(1 + (x + 2 * y) % 7);
  return file;
}

class ProgramTest : public ::testing::Test {
 protected:
  // Copies the game's files into the test folder; false, with a failure saying what is
  // missing, when they are not in the tree.
  bool CopyAssets() {
    const fs::path assets = fs::path(KARDO_SOURCE_DIR) / "assets";
    if (!fs::exists(assets / "lv1.txt")) {
      ADD_FAILURE() << "the game's files are missing: no " << (assets / "lv1.txt").string();
      return false;
    }
    for (const auto& entry : fs::directory_iterator(assets))
      if (entry.is_regular_file()) fs::copy_file(entry.path(), dir_ / entry.path().filename());
    return true;
  }

  // Runs a program in the test folder; returns its exit code. Standard output and error
  // are kept in out_ and err_.
  int Run(const std::string& program, const std::string& arguments,
          const std::string& environment = "") {
    const std::string command = "cd " + Quote(dir_.string()) + " && " + environment + " " +
                                Quote(program) + " " + arguments + " </dev/null >" +
                                Quote((dir_ / "out.txt").string()) + " 2>" +
                                Quote((dir_ / "err.txt").string());
    const int status = std::system(command.c_str());
    out_ = ReadFile(dir_ / "out.txt");
    err_ = ReadFile(dir_ / "err.txt");
    fs::remove(dir_ / "out.txt");
    fs::remove(dir_ / "err.txt");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // Runs a program in the background in the test folder, sends it SIGTERM once `file` holds
  // at least `lines` lines (or after ten seconds), and returns its exit code.
  int RunAndTerminate(const std::string& program, const std::string& arguments,
                      const std::string& file, int lines) {
    const std::string command =
        "cd " + Quote(dir_.string()) + " && { " + Quote(program) + " " + arguments +
        " </dev/null >out.txt 2>err.txt & pid=$!; i=0; while [ \"$(cat " + Quote(file) +
        " 2>/dev/null | wc -l)\" -lt " + std::to_string(lines) +
        " ] && [ $i -lt 200 ]; do sleep 0.05; i=$((i+1)); done; kill -TERM $pid; wait $pid; }";
    const int status = std::system(command.c_str());
    out_ = ReadFile(dir_ / "out.txt");
    err_ = ReadFile(dir_ / "err.txt");
    fs::remove(dir_ / "out.txt");
    fs::remove(dir_ / "err.txt");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // The names in the test folder.
  std::set<std::string> Names() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_))
      names.insert(entry.path().filename().string());
    return names;
  }
  int Kardo(const std::string& arguments) { return Run(KARDO_BIN, arguments); }
  int View(const std::string& arguments) { return Run(KARDO_VIEW_BIN, arguments); }

  Bmp ReadBmp(const std::string& name) { return Bmp{ReadFile(dir_ / name)}; }

  test_support::TempFolder folder_{"kardo-programs"};
  fs::path dir_ = folder_.path();  // where the programs run; a test may move it inside
  std::string out_, err_;
};

TEST_F(ProgramTest, BadCommandLinesGiveTheUsageAndExitCode2) {
  const char* kardo_cases[] = {
      "--bogus", "--ticks", "--ticks abc", "--ticks -1", "--adapter ega", "--scale 0",
      "--scale x", "--dir", "stray", "--at 1 2", "--mode 640x480x8",
  };
  for (const char* arguments : kardo_cases) {
    EXPECT_EQ(Kardo(arguments), 2) << arguments;
    EXPECT_NE(err_.find("usage: kardo"), std::string::npos) << arguments;
  }
  WriteFile(dir_ / "a.bmp", PictureBmp(4, 4));
  const char* view_cases[] = {
      "", "a.bmp --bogus", "a.txt", "a.bmp --mode 640x480", "a.bmp --mode 640by480by8",
      "a.bmp --at 1", "a.bmp --at 1 x", "a.bmp --at 40000 0", "a.bmp --save", "--script s.txt a.bmp",
      "a.bmp --adapter cga",
  };
  for (const char* arguments : view_cases) {
    EXPECT_EQ(View(arguments), 2) << arguments;
    EXPECT_NE(err_.find("usage: kardo-view"), std::string::npos) << arguments;
  }
}

TEST_F(ProgramTest, AScriptWithABadLineIsRefusedWithItsLineNumber) {
  WriteFile(dir_ / "s.txt", "0 key a\n1 key space\n2 jump\n");
  EXPECT_EQ(Kardo("--headless --script s.txt"), 2);
  EXPECT_NE(err_.find("line 3"), std::string::npos) << err_;
  EXPECT_EQ(Kardo("--headless --script missing.txt"), 2);
}

TEST_F(ProgramTest, WithoutADisplayKardoSaysSoOnOneLineAndExits1) {
  // A window's run reads the player's settings and state: none here.
  const std::string none = "XDG_CONFIG_HOME=/nonexistent XDG_STATE_HOME=/nonexistent ";
  EXPECT_EQ(Run(KARDO_BIN, "", "env -u DISPLAY -u SDL_VIDEODRIVER -u WAYLAND_DISPLAY " + none), 1);
  EXPECT_EQ(err_,
            "kardo: no display: neither DISPLAY nor WAYLAND_DISPLAY is set; use --headless to "
            "run without a window\n");
  // A display named but not there: which one, and nothing from the libraries that tried.
  // (Under the sanitizers the video libraries' own leaks are not looked at.)
  EXPECT_EQ(Run(KARDO_BIN, "",
                "env -u SDL_VIDEODRIVER -u WAYLAND_DISPLAY DISPLAY=:4077 "
                "ASAN_OPTIONS=detect_leaks=0 " +
                    none),
            1);
  EXPECT_EQ(std::count(err_.begin(), err_.end(), '\n'), 1) << err_;
  EXPECT_EQ(err_.rfind("kardo: no display: the display server could not be reached at "
                       "DISPLAY=:4077",
                       0),
            0u)
      << err_;
  EXPECT_NE(err_.find("; use --headless to run without a window\n"), std::string::npos) << err_;
}

TEST_F(ProgramTest, TheTickLimitEndsTheGameWithItsTraceAndDump) {
  ASSERT_TRUE(CopyAssets());
  WriteFile(dir_ / "s.txt", "0 mouse 100 100\n4 key space\n");
  ASSERT_EQ(Kardo("--headless --script s.txt --ticks 40 --trace t.csv --dump d.bmp"), 0) << err_;
  std::istringstream trace(ReadFile(dir_ / "t.csv"));
  std::string line;
  std::getline(trace, line);
  EXPECT_EQ(line, "tick,t_us,page,ball_x,ball_y,ball_dir,balls_left,paddle_size,speed,capsules");
  int frames = 0;
  uint32_t last_tick = 0;
  while (std::getline(trace, line)) {
    ++frames;
    last_tick = static_cast<uint32_t>(std::stoul(line.substr(0, line.find(','))));
    // The ball starts at the pointer; the speed is the starting speed.
    if (frames == 1) {
      EXPECT_NE(line.find(",101,178,3,200,2,40000,0"), std::string::npos) << line;
    }
  }
  EXPECT_GT(frames, 30);
  EXPECT_LE(last_tick, 40u);
  const Bmp dump = ReadBmp("d.bmp");
  ASSERT_TRUE(dump.Valid());
  EXPECT_EQ(dump.Width(), 320);
  EXPECT_EQ(dump.Height(), 200);
  EXPECT_EQ(dump.Bits(), 8);
}

TEST_F(ProgramTest, ARecordingReplaysToTheSameGame) {
  ASSERT_TRUE(CopyAssets());
  // Mouse moves, speed keys, the "s" halt (a wait, which takes the next event at once),
  // keys without a character, lost balls and spaces to play on.
  WriteFile(dir_ / "s.txt",
            "0 mouse 150 100\n3 key space\n20 key 6\n25 mouse 40 100\n40 key s\n"
            "60 key left\n70 mouse 300 120 1\n90 key f12\n200 key space\n400 key space\n"
            "500 key 4\n600 key space\n");
  ASSERT_EQ(Kardo("--headless --script s.txt --ticks 700 --trace first.csv --record r.txt"), 0)
      << err_;
  ASSERT_EQ(Kardo("--headless --script r.txt --trace second.csv"), 0) << err_;
  const std::string first = ReadFile(dir_ / "first.csv");
  EXPECT_GT(std::count(first.begin(), first.end(), '\n'), 300);
  EXPECT_EQ(first, ReadFile(dir_ / "second.csv"));
  const std::string recording = ReadFile(dir_ / "r.txt");
  EXPECT_NE(recording.find("\n40 key s\n41 key left\n"), std::string::npos) << recording;
  EXPECT_NE(recording.find("\n90 key f12\n"), std::string::npos) << recording;
  EXPECT_NE(recording.find("\n700 close\n"), std::string::npos) << recording;
}

TEST_F(ProgramTest, QuittingLeavesTheTextScreenInTheDump) {
  ASSERT_TRUE(CopyAssets());
  WriteFile(dir_ / "s.txt", "2 key q\n");
  ASSERT_EQ(Kardo("--headless --script s.txt --dump d.bmp"), 0) << err_;
  const Bmp dump = ReadBmp("d.bmp");
  ASSERT_TRUE(dump.Valid());
  EXPECT_EQ(dump.Width(), 640);
  EXPECT_EQ(dump.Height(), 400);
  EXPECT_EQ(dump.Bits(), 8);
}

TEST_F(ProgramTest, DirSetsTheGamesFolderAndKeepsOutputWhereTheUserIs) {
  const fs::path game = dir_ / "game";
  fs::create_directories(game);
  ASSERT_TRUE(CopyAssets());
  for (const auto& entry : fs::directory_iterator(dir_))
    if (entry.is_regular_file()) fs::rename(entry.path(), game / entry.path().filename());
  WriteFile(dir_ / "s.txt", "4 key space\n");
  ASSERT_EQ(Kardo("--dir game --headless --script s.txt --ticks 20 --trace t.csv --dump d.bmp"),
            0)
      << err_;
  EXPECT_TRUE(fs::exists(dir_ / "t.csv"));
  EXPECT_TRUE(ReadBmp("d.bmp").Valid());
  EXPECT_FALSE(fs::exists(game / "t.csv"));
  EXPECT_EQ(Kardo("--dir nowhere --headless --ticks 1"), 2);
}

TEST_F(ProgramTest, TheAdaptersReachTheGame) {
  ASSERT_TRUE(CopyAssets());
  // Mode 13h on the plain VGA adapter: the same 320 x 200 picture.
  ASSERT_EQ(Kardo("--adapter vga --headless --ticks 10 --dump vga.bmp"), 0) << err_;
  EXPECT_EQ(ReadBmp("vga.bmp").Width(), 320);
  // No VBE BIOS: the message, then a key wait that no input ends; the run failed.
  ASSERT_EQ(Kardo("--adapter novbe --headless --dump novbe.bmp"), 1) << err_;
  EXPECT_NE(out_.find("VESA not supported"), std::string::npos) << out_;
  EXPECT_EQ(ReadBmp("novbe.bmp").Width(), 640);
}

TEST_F(ProgramTest, ViewDrawsAPictureWhereAskedAndDumpsAndSavesIt) {
  WriteFile(dir_ / "pic.BMP", PictureBmp(5, 3));
  ASSERT_EQ(View("pic.BMP --headless --at 10 20 --dump d.bmp --save s.bmp"), 0) << err_;
  const Bmp dump = ReadBmp("d.bmp");
  ASSERT_TRUE(dump.Valid());
  EXPECT_EQ(dump.Width(), 320);
  EXPECT_EQ(dump.Height(), 200);
  EXPECT_EQ(dump.Bits(), 8);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x)
      EXPECT_EQ(dump.Index(10 + x, 20 + y), 1 + (x + 2 * y) % 7) << x << "," << y;
  EXPECT_EQ(dump.Index(9, 20), 0);
  EXPECT_EQ(dump.Index(10, 23), 0);
  // The palette went through the DAC's 6 bits and back: close to the file's colours.
  for (int i = 1; i <= 7; ++i) {
    EXPECT_NEAR(dump.Red(i), i * 3, 8) << i;
    EXPECT_NEAR(dump.Green(i), 255 - i, 8) << i;
    EXPECT_NEAR(dump.Blue(i), i / 2, 8) << i;
  }
  // The headless view ends at its key wait, still in graphics; the save came before it.
  const Bmp saved = ReadBmp("s.bmp");
  ASSERT_TRUE(saved.Valid());
  EXPECT_EQ(saved.Width(), 320);
  EXPECT_EQ(saved.Bits(), 8);
  EXPECT_EQ(saved.Index(12, 21), dump.Index(12, 21));
}

TEST_F(ProgramTest, ViewInA16BitModeDumps24Bits) {
  WriteFile(dir_ / "pic.bmp", PictureBmp(5, 3));
  ASSERT_EQ(View("pic.bmp --headless --mode 640x480x16 --dump d.bmp"), 0) << err_;
  const Bmp dump = ReadBmp("d.bmp");
  ASSERT_TRUE(dump.Valid());
  EXPECT_EQ(dump.Width(), 640);
  EXPECT_EQ(dump.Height(), 480);
  EXPECT_EQ(dump.Bits(), 24);
}

TEST_F(ProgramTest, ViewReadsGifAndPcxByTheirExtension) {
  const fs::path gif = fs::path(KARDO_CORPUS_DIR) / "gif-suite" / "gif87a.gif";
  if (!fs::exists(gif)) {
    ADD_FAILURE() << "missing test data: " << gif.string();
  } else {
    fs::copy_file(gif, dir_ / "pic.GIF");
    ASSERT_EQ(View("pic.GIF --headless --dump g.bmp"), 0) << err_;
    const Bmp dump = ReadBmp("g.bmp");
    ASSERT_TRUE(dump.Valid());
    int drawn = 0;
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 320; ++x) drawn += dump.Index(x, y) != 0;
    EXPECT_GT(drawn, 0);
  }
  // A 4 x 2 PCX: a run of four pixels of colour 9, then four literal pixels.
  std::string pcx(128, '\0');
  pcx[0] = 10;
  pcx[1] = 5;
  pcx[2] = 1;
  pcx[3] = 8;
  pcx[8] = 3;   // x-max
  pcx[10] = 1;  // y-max
  pcx[65] = 1;
  pcx[66] = 4;  // bytes per line
  pcx += std::string("\xC4\x09\x01\x02\x03\x04", 6);
  pcx += '\x0c';
  std::string palette(768, '\0');
  for (int i = 0; i < 768; ++i) palette[i] = static_cast<char>(i % 251);
  pcx += palette;
  WriteFile(dir_ / "pic.pcx", pcx);
  ASSERT_EQ(View("pic.pcx --headless --at 3 5 --dump p.bmp"), 0) << err_;
  const Bmp dump = ReadBmp("p.bmp");
  ASSERT_TRUE(dump.Valid());
  for (int x = 0; x < 4; ++x) {
    EXPECT_EQ(dump.Index(3 + x, 5), 9) << x;
    EXPECT_EQ(dump.Index(3 + x, 6), 1 + x) << x;
  }
}

// A 24-bit BMP of width x height, every pixel blue 10, green 20, red 30.
std::string TrueColourBmp(int width, int height) {
  const int stride = (3 * width + 3) & ~3;
  std::string file(54 + stride * height, '\0');
  auto put32 = [&file](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) file[at + i] = static_cast<char>(v >> (8 * i));
  };
  file[0] = 'B';
  file[1] = 'M';
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<uint32_t>(width));
  put32(22, static_cast<uint32_t>(height));
  file[26] = 1;
  file[28] = 24;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < 3; ++c) file[54 + y * stride + 3 * x + c] = static_cast<char>(10 * (c + 1));
  return file;
}

TEST_F(ProgramTest, ViewPicksTheSmallestModeThatHoldsEachPicture) {
  struct ModeCase {
    const char* what;
    std::string file;
    std::string arguments;
    int width, height, bits;  // of the dump
  };
  const ModeCase cases[] = {
      {"small palette picture", PictureBmp(5, 3), "", 320, 200, 8},
      {"700 x 500 palette picture", PictureBmp(700, 500), "", 800, 600, 8},
      {"placed past the right edge of 320", PictureBmp(20, 20), "--at 310 0", 400, 300, 8},
      {"larger than every mode", PictureBmp(2000, 10), "", 1600, 1200, 8},
      {"24-bit picture: the deepest depth", TrueColourBmp(640, 480), "", 640, 480, 24},
      {"--mode forces one mode", PictureBmp(700, 500), "--mode 640x480x16", 640, 480, 24},
  };
  for (const ModeCase& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile(dir_ / "pic.bmp", c.file);
    ASSERT_EQ(View("pic.bmp --headless --dump d.bmp " + c.arguments), 0) << err_;
    const Bmp dump = ReadBmp("d.bmp");
    ASSERT_TRUE(dump.Valid());
    EXPECT_EQ(dump.Width(), c.width);
    EXPECT_EQ(dump.Height(), c.height);
    EXPECT_EQ(dump.Bits(), c.bits);
  }
  // The 24-bit picture went to a 32-bit mode: its colours arrive whole.
  WriteFile(dir_ / "pic.bmp", TrueColourBmp(8, 8));
  ASSERT_EQ(View("pic.bmp --headless --dump d.bmp"), 0) << err_;
  const Bmp dump = ReadBmp("d.bmp");
  ASSERT_EQ(dump.Bits(), 24);
  const size_t first = dump.U32(10) + (dump.Height() - 1) * ((3 * 320 + 3) & ~3);
  EXPECT_EQ(static_cast<uint8_t>(dump.bytes[first]), 10);
  EXPECT_EQ(static_cast<uint8_t>(dump.bytes[first + 1]), 20);
  EXPECT_EQ(static_cast<uint8_t>(dump.bytes[first + 2]), 30);
}

TEST_F(ProgramTest, ViewingAMissingFileCreatesNothing) {
  EXPECT_EQ(View("missing.bmp --headless --dump d.bmp"), 1);
  EXPECT_NE(err_.find("missing.bmp"), std::string::npos) << err_;
  EXPECT_EQ(View("missing.pcx --headless"), 1);
  EXPECT_FALSE(fs::exists(dir_ / "missing.bmp"));
  EXPECT_FALSE(fs::exists(dir_ / "missing.pcx"));
  EXPECT_FALSE(fs::exists(dir_ / "d.bmp"));
}

TEST_F(ProgramTest, AHeadlessViewOfSeveralFilesEndsAtTheFirstKeyWait) {
  WriteFile(dir_ / "a.bmp", PictureBmp(2, 2));
  WriteFile(dir_ / "b.bmp", PictureBmp(6, 6));
  ASSERT_EQ(View("a.bmp b.bmp --headless --dump d.bmp"), 0) << err_;
  const Bmp dump = ReadBmp("d.bmp");
  EXPECT_EQ(dump.Index(1, 1), 1 + (1 + 2) % 7);
  EXPECT_EQ(dump.Index(4, 4), 0);  // b.bmp was never drawn
}

// ----- The ends of the programs -------------------------------------------------------

// What the screen shows at the end, through --dump.
enum class Screen {
  kNone,          // no dump is written: the program never started
  kGraphicsText,  // 320 x 200 graphics, the message drawn in its top rows (0 to 31)
  kTextScreen,    // the 80 x 25 text screen
  kPlay,          // 320 x 200 graphics below the top rows too: the game was running
};

struct EndCase {
  const char* name;
  bool assets;                                // start from a copy of the game's files
  std::function<void(const fs::path&)> setup; // then change the folder
  const char* program;                        // KARDO_BIN or KARDO_VIEW_BIN
  std::string arguments;                      // --dump d.bmp is added where a dump is due
  int exit_code;
  std::vector<std::string> err_lines;         // the first lines on standard error; {dir} is
                                              // the test folder
  Screen screen;
  std::vector<std::string> left_behind;       // the files the run adds to the folder
  bool terminate = false;                     // SIGTERM once the trace has lines
};

std::string Numbers(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += (i % 13 == 0 && i > 0 ? "\n" : i > 0 ? ", " : "") + std::string("1");
  return text + "\n";
}

// Said before the game reads anything, when files of its own are missing.
const char* const kHint =
    " not in {dir}; start kardo in the folder that holds the game's files (as make run "
    "does), or name that folder with --dir DIR";

std::vector<EndCase> EndCases() {
  const std::string bad_gif = std::string("GIF89a") + std::string(20, '\0');
  std::string bad_pcx(200, '\0');
  bad_pcx[0] = 7;
  const auto write = [](const char* name, std::string text) {
    return [name, text](const fs::path& dir) { WriteFile(dir / name, text); };
  };
  const auto folder = [](const char* name) {
    return [name](const fs::path& dir) { fs::create_directories(dir / name); };
  };
  const auto nothing = [](const fs::path&) {};
  return {
      {"empty folder", false, nothing, KARDO_BIN, "--headless", 1,
       {std::string("kardo: lv1.txt, scorebar.bmp, titbalk.bmp, underbar.bmp, bALL.bmp and "
                    "block.bmp are missing: they are") +
            kHint,
        "kardo: scorebar.bmp: Unknown type. (no such file)"},
       Screen::kGraphicsText, {"d.bmp"}},
      {"missing lv1.txt", true, [](const fs::path& dir) { fs::remove(dir / "lv1.txt"); },
       KARDO_BIN, "--headless", 1,
       {std::string("kardo: lv1.txt is missing: it is") + kHint,
        "kardo: lv1.txt: File not found in module KARDO at address 0001:00A4"},
       Screen::kGraphicsText, {"d.bmp"}},
      {"short level", true, write("lv1.txt", Numbers(194)), KARDO_BIN, "--headless", 1,
       {"kardo: lv1.txt: Input past end of file in module KARDO at address 0001:00D9"},
       Screen::kGraphicsText, {"d.bmp"}},
      {"overflow", true, write("lv1.txt", "40000, " + Numbers(194)), KARDO_BIN, "--headless",
       1, {"kardo: lv1.txt: Overflow in module KARDO at address 0001:00D9"},
       Screen::kGraphicsText, {"d.bmp"}},
      {"novbe", true, nothing, KARDO_BIN, "--headless --adapter novbe", 1,
       {"kardo: VESA not supported"}, Screen::kTextScreen, {"d.bmp"}},
      {"missing artwork file", true, [](const fs::path& dir) { fs::remove(dir / "bALL.bmp"); },
       KARDO_BIN, "--headless", 1,
       {std::string("kardo: bALL.bmp is missing: it is") + kHint,
        "kardo: bALL.bmp: Unknown type. (no such file)"},
       Screen::kGraphicsText, {"d.bmp"}},
      {"truncated artwork file", true,
       [](const fs::path& dir) { fs::resize_file(dir / "block.bmp", 100); }, KARDO_BIN,
       "--headless", 1, {"kardo: block.bmp: Unknown type."}, Screen::kGraphicsText, {"d.bmp"}},
      {"broken GIF", false, write("shot.gif", bad_gif), KARDO_VIEW_BIN, "shot.gif --headless",
       1, {"kardo-view: shot.gif: Not a GIF87a file.(GIF89a)"}, Screen::kGraphicsText,
       {"d.bmp"}},
      {"broken PCX", false, write("bad.pcx", bad_pcx), KARDO_VIEW_BIN, "bad.pcx --headless", 1,
       {"kardo-view: bad.pcx: Unknown type."}, Screen::kGraphicsText, {"d.bmp"}},
      {"broken BMP", false, write("bad.bmp", "BA" + std::string(60, '\0')), KARDO_VIEW_BIN,
       "bad.bmp --headless", 1, {"kardo-view: bad.bmp: Unknown type."}, Screen::kGraphicsText,
       {"d.bmp"}},
      {"unwritable --save", false,
       [](const fs::path& dir) {
         WriteFile(dir / "pic.bmp", PictureBmp(4, 4));
         fs::create_directories(dir / "shot.bmp");
       },
       KARDO_VIEW_BIN, "pic.bmp --headless --save shot.bmp", 1,
       {"kardo-view: shot.bmp: Path/File access error in module SVGA at address 0002:0312 "
        "(Is a directory)"},
       Screen::kGraphicsText, {"d.bmp"}},
      {"bad --mode", false, write("pic.bmp", PictureBmp(4, 4)), KARDO_VIEW_BIN,
       "pic.bmp --headless --mode 640x480x24", 2,
       {"kardo-view: --mode: the depth must be 8, 15, 16 or 32, not 24",
        "usage: kardo-view FILE... [options]"},
       Screen::kNone, {}},
      {"folder as picture", false, folder("pics.bmp"), KARDO_VIEW_BIN, "pics.bmp --headless", 2,
       {"kardo-view: pics.bmp is a folder, not a picture", "usage: kardo-view FILE... [options]"},
       Screen::kNone, {}},
      {"--script folder", true, folder("moves"), KARDO_BIN, "--headless --script moves", 2,
       {"kardo: --script: moves is a folder", "usage: kardo [options]"}, Screen::kNone, {}},
      {"--dump into a missing folder", true, nothing, KARDO_BIN,
       "--headless --dump nowhere/d.bmp", 2,
       {"kardo: --dump: the folder nowhere does not exist", "usage: kardo [options]"},
       Screen::kNone, {}},
      // An event far ahead keeps the script, and the run, going until the signal.
      {"SIGTERM during a headless run", true,
       write("s.txt", "0 mouse 150 100\n1 key space\n1000000000 key x\n"),
       KARDO_BIN, "--headless --script s.txt --trace t.csv --record r.txt", 128 + 15,
       {"kardo: ended by SIGTERM"}, Screen::kPlay, {"d.bmp", "r.txt", "t.csv"}, true},
  };
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

TEST_F(ProgramTest, EveryEndGivesItsExitCodeTerminalLineScreenAndFiles) {
  const fs::path root = dir_;
  const std::vector<EndCase> cases = EndCases();
  for (size_t i = 0; i < cases.size(); ++i) {
    const EndCase& c = cases[i];
    SCOPED_TRACE(c.name);
    dir_ = root / std::to_string(i);
    fs::create_directories(dir_);
    if (c.assets) {
      ASSERT_TRUE(CopyAssets());
    }
    c.setup(dir_);
    const std::set<std::string> before = Names();
    const std::string dump = c.screen == Screen::kNone ? "" : " --dump d.bmp";
    const int code = c.terminate ? RunAndTerminate(c.program, c.arguments + dump, "t.csv", 3)
                                 : Run(c.program, c.arguments + dump);
    EXPECT_EQ(code, c.exit_code) << err_;

    // The terminal lines, in order, at the start of standard error.
    std::istringstream err(err_);
    for (std::string want : c.err_lines) {
      ReplaceAll(want, "{dir}", fs::canonical(dir_).string());
      std::string line;
      std::getline(err, line);
      EXPECT_EQ(line, want);
    }
    if (c.screen != Screen::kNone && c.exit_code != 2) {
      // Nothing more than the lines asked for: one line, or two with the hint.
      EXPECT_EQ(static_cast<size_t>(std::count(err_.begin(), err_.end(), '\n')),
                c.err_lines.size())
          << err_;
    }

    // The screen.
    const Bmp shot = ReadBmp("d.bmp");
    int top = 0, below = 0;  // lit pixels in rows 0..31 and below them
    if (shot.Valid() && shot.Bits() == 8) {
      for (int y = 0; y < shot.Height(); ++y)
        for (int x = 0; x < shot.Width(); ++x) (y < 32 ? top : below) += shot.Index(x, y) != 0;
    }
    switch (c.screen) {
      case Screen::kNone:
        EXPECT_FALSE(shot.Valid());
        break;
      case Screen::kGraphicsText:
        ASSERT_TRUE(shot.Valid());
        EXPECT_EQ(shot.Width(), 320);
        EXPECT_EQ(shot.Height(), 200);
        EXPECT_GT(top, 0);
        EXPECT_EQ(below, 0);
        break;
      case Screen::kTextScreen:
        ASSERT_TRUE(shot.Valid());
        EXPECT_EQ(shot.Width(), 640);
        EXPECT_EQ(shot.Height(), 400);
        EXPECT_GT(top, 0);
        break;
      case Screen::kPlay:
        ASSERT_TRUE(shot.Valid());
        EXPECT_EQ(shot.Width(), 320);
        EXPECT_EQ(shot.Height(), 200);
        EXPECT_GT(below, 0);
        break;
    }

    // The files left behind: exactly those named, and nothing of the setup lost.
    const std::set<std::string> after = Names();
    std::set<std::string> added;
    std::set_difference(after.begin(), after.end(), before.begin(), before.end(),
                        std::inserter(added, added.end()));
    EXPECT_EQ(added, std::set<std::string>(c.left_behind.begin(), c.left_behind.end()));
    EXPECT_TRUE(std::includes(after.begin(), after.end(), before.begin(), before.end()));
  }
  dir_ = root;
}

// A reader following the trace sees every finished frame while the game goes on: here the
// game waits on the pause screen after its first lost ball, for ever (headless, no ticks).
// The lines stand in the file long before the deadline, which is generous only so that a
// slow build never fails it; this is not a measure of speed.
TEST_F(ProgramTest, TheTraceHoldsEveryFinishedFrameWhileTheGameWaits) {
  ASSERT_TRUE(CopyAssets());
  // The event far ahead keeps the game waiting on the pause screen.
  WriteFile(dir_ / "s.txt", "0 mouse 150 100\n1 key space\n1000000000 key x\n");
  // The same game ended by the tick limit on that pause screen: the lines to expect.
  ASSERT_EQ(Kardo("--headless --script s.txt --ticks 3000 --trace whole.csv"), 0) << err_;
  const std::string whole = ReadFile(dir_ / "whole.csv");
  ASSERT_GT(std::count(whole.begin(), whole.end(), '\n'), 100);

  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (::chdir(dir_.c_str()) != 0) ::_exit(127);
    std::freopen("/dev/null", "r", stdin);
    std::freopen("/dev/null", "w", stdout);
    ::execl(KARDO_BIN, KARDO_BIN, "--headless", "--script", "s.txt", "--trace", "t.csv",
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  std::string seen;
  int status = 0;
  pid_t ended = 0;
  while (std::chrono::steady_clock::now() < deadline) {
    ended = ::waitpid(pid, &status, WNOHANG);
    seen = ReadFile(dir_ / "t.csv");
    if (ended != 0 || seen == whole) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  const bool running = ended == 0;
  if (running) {
    ::kill(pid, SIGTERM);
    ::waitpid(pid, &status, 0);
  }
  ASSERT_TRUE(running) << "the game ended by itself while it should wait on the pause screen";
  EXPECT_EQ(seen.size(), whole.size())
      << "after 60 s of waiting the trace holds " << seen.size() << " of " << whole.size()
      << " bytes";
  EXPECT_EQ(seen, whole);
}

// A run ended by a signal leaves its trace and recording whole: every trace line complete,
// the recording closed with the tick the run ended at.
TEST_F(ProgramTest, ASignalEndsTheRunWithItsTraceAndRecordingComplete) {
  ASSERT_TRUE(CopyAssets());
  WriteFile(dir_ / "s.txt", "0 mouse 150 100\n1 key space\n1000000000 key x\n");
  ASSERT_EQ(RunAndTerminate(KARDO_BIN, "--headless --script s.txt --trace t.csv --record r.txt",
                            "t.csv", 3),
            143)
      << err_;
  const std::string trace = ReadFile(dir_ / "t.csv");
  ASSERT_FALSE(trace.empty());
  EXPECT_EQ(trace.back(), '\n');
  std::istringstream lines(trace);
  std::string line, last;
  std::getline(lines, line);
  while (std::getline(lines, line)) {
    EXPECT_EQ(std::count(line.begin(), line.end(), ','), 9) << line;
    last = line;
  }
  ASSERT_FALSE(last.empty());
  const std::string last_tick = last.substr(0, last.find(','));
  const std::string recording = ReadFile(dir_ / "r.txt");
  // The close comes at the poll after the last traced frame at the latest.
  const size_t close = recording.rfind(" close\n");
  ASSERT_NE(close, std::string::npos) << recording;
  EXPECT_EQ(close + 7, recording.size());
  const size_t start = recording.rfind('\n', close) + 1;
  EXPECT_GE(std::stoul(recording.substr(start, close - start)), std::stoul(last_tick));
}

}  // namespace

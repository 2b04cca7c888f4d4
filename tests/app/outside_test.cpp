// What comes from outside the programs and what they write to outside: bytes of files,
// scripts and names that reach the terminal are shown escaped, never as they are; outputs
// named as devices or pipes are written there, and nothing is ever made beside a device.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/program_files.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

using program_files::Quote;
using program_files::ReadFile;
using program_files::WriteFile;

// Bytes that would move the cursor, set the title, clear the screen, ring, end or overwrite
// a line, or start a character of some encoding, were they printed as they are.
const std::string kHostile = std::string("\x1b]0;TITLE\x07\x1b[2J\r\xff", 16);
const std::string kHostileWithNul = kHostile + std::string("\0z", 2);

// The first byte of `text` that a terminal line must not hold as it is: outside 0x20..0x7E
// and not the line break that ends a line; npos for none.
size_t RawByte(const std::string& text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if ((byte < 0x20 || byte > 0x7E) && byte != '\n') return i;
  }
  return std::string::npos;
}

class Outside : public ::testing::Test {
 protected:
  Outside() { test_support::CopyGameFiles(folder_.path()); }

  // Runs a command line in the test folder; gives its exit code, standard error in err_.
  int Run(const std::string& command) {
    const std::string line = "cd " + Quote(folder_.path().string()) + " && " + command +
                             " </dev/null >/dev/null 2>" + Quote(folder_.Path("err.log"));
    const int status = std::system(line.c_str());
    err_ = folder_.Read("err.log");
    fs::remove(folder_.Path("err.log"));
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  test_support::TempFolder folder_{"kardo-outside"};
  std::string err_;
};

struct HostileCase {
  const char* name;
  void (*make)(const fs::path& folder);  // the hostile file or script
  std::string command;                   // {kardo}, {view}, {edit}, and {h} for `h`
  std::string h;                         // a hostile name on the command line
  int code;
  std::string said;  // a piece of the line, with the bytes as \xNN
};

const std::string kShownHostile = "\\x1B]0;TITLE\\x07\\x1B[2J\\x0D\\xFF";
// As far as a script's word goes: a carriage return ends it.
const std::string kShownWord = "\\x1B]0;TITLE\\x07\\x1B[2J";

TEST_F(Outside, BytesFromFilesScriptsAndNamesReachTheTerminalEscaped) {
  const HostileCase cases[] = {
      {"a script's key name",
       [](const fs::path& f) {
         WriteFile(f / "s.txt", "0 key " + kHostile.substr(0, 14) + "\xff\n");
       },
       "{kardo} --headless --script s.txt", "", 2, "unknown key \"" + kShownWord + "\\xFF\""},
      {"a script's event with a NUL",
       [](const fs::path& f) { WriteFile(f / "s.txt", "0 " + kHostileWithNul + "\n"); },
       "{kardo} --headless --script s.txt", "", 2, "unknown event \"" + kShownWord + "\""},
      {"a picture's first bytes",
       [](const fs::path& f) { WriteFile(f / "bad.gif", "GIF" + kHostileWithNul + "rest"); },
       "{view} bad.gif --headless", "", 1, "Not a GIF87a file.(GIF\\x1B]0)"},
      {"a level's name, short level",
       [](const fs::path& f) { WriteFile(f / ("l" + kHostile + ".txt"), "1,2,3\n"); },
       "{edit} --headless --ticks 5 {h}", "l" + kHostile + ".txt", 0,
       "l" + kShownHostile + ".txt holds 3 numbers of 195"},
      {"a level's name in the recovery line",
       [](const fs::path& f) {
         WriteFile(f / ("l" + kHostile + ".txt"), "1,2,3\n");
         WriteFile(f / "s.txt", "1 key 4\n2 mouse 12 5 1\n3 mouse 12 5 0\n");
       },
       "{edit} --headless --script s.txt --ticks 20 {h}", "l" + kHostile + ".txt", 0,
       "kept in l" + kShownHostile + ".txt.recovered"},
      {"a missing --level", [](const fs::path&) {}, "{kardo} --headless --ticks 5 --level {h}",
       kHostile, 2, "--level: " + kShownHostile + " does not exist"},
      {"an unknown option", [](const fs::path&) {}, "{view} {h}", "--" + kHostile, 2,
       "unknown option \"--" + kShownHostile + "\""},
  };
  for (const HostileCase& c : cases) {
    c.make(folder_.path());
    std::string command = c.command;
    const auto put = [&command](const std::string& from, const std::string& to) {
      for (size_t at = command.find(from); at != std::string::npos; at = command.find(from))
        command.replace(at, from.size(), to);
    };
    put("{kardo}", Quote(KARDO_BIN));
    put("{view}", Quote(KARDO_VIEW_BIN));
    put("{edit}", Quote(KARDO_EDIT_BIN));
    put("{h}", Quote(c.h));
    EXPECT_EQ(Run(command), c.code) << c.name << ": " << err_;
    EXPECT_NE(err_.find(c.said), std::string::npos) << c.name << ": " << err_;
    const size_t raw = RawByte(err_);
    EXPECT_EQ(raw, std::string::npos)
        << c.name << ": a raw byte " << (raw < err_.size() ? int(uint8_t(err_[raw])) : -1) << " in "
        << err_;
  }
}

// Outputs named as devices or named pipes are written to them as they are; a device that
// takes nothing is a failure, and no file is ever made beside a device (no ".bmp").
TEST_F(Outside, OutputsToDevicesAndPipesGoThereAndNothingIsMadeBesideThem) {
  WriteFile(folder_.path() / "s.txt", "1 key space\n");
  fs::copy_file(folder_.path() / "block.bmp", folder_.path() / "pic.bmp");
  struct Row {
    std::string command;  // {kardo}, {view}
    int code;
    std::string said;
  };
  const Row rows[] = {
      {"{view} pic.bmp --headless --save /dev/null", 0, "kardo-view: saved /dev/null"},
      {"{view} pic.bmp --headless --save /dev/full", 1,
       "kardo-view: /dev/full: No space left on device; the picture is not saved"},
      {"{kardo} --headless --ticks 50 --dump /dev/null", 0, ""},
      {"{kardo} --headless --ticks 50 --dump /dev/full", 1, "/dev/full: No space left on device"},
      {"{kardo} --headless --script s.txt --ticks 50 --trace /dev/null --record /dev/null", 0, ""},
      {"{kardo} --headless --script s.txt --ticks 50 --trace /dev/full", 1,
       "/dev/full: No space left on device"},
      {"{kardo} --headless --script s.txt --ticks 50 --record /dev/full", 1,
       "/dev/full: No space left on device"},
  };
  std::vector<std::string> before;
  for (const auto& entry : fs::directory_iterator("/dev")) before.push_back(entry.path().string());
  for (const Row& row : rows) {
    std::string command = row.command;
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"{kardo}", Quote(KARDO_BIN)},
                                   {"{view}", Quote(KARDO_VIEW_BIN)}}) {
      const size_t at = command.find(from);
      if (at != std::string::npos) command.replace(at, from.size(), to);
    }
    EXPECT_EQ(Run(command), row.code) << row.command << ": " << err_;
    EXPECT_NE(err_.find(row.said), std::string::npos) << row.command << ": " << err_;
  }
  for (const auto& entry : fs::directory_iterator("/dev")) {
    const std::string name = entry.path().string();
    if (std::find(before.begin(), before.end(), name) != before.end()) continue;
    EXPECT_EQ(name.find("full"), std::string::npos) << name << " was made";
    EXPECT_EQ(name.find("null"), std::string::npos) << name << " was made";
    EXPECT_NE(fs::path(name).extension(), ".bmp") << name << " was made";
  }
  // A named pipe gets the picture itself; the reader sees a BMP.
  for (const std::string& program : {std::string("view"), std::string("dump")}) {
    const fs::path pipe = folder_.path() / "pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
    std::string got;
    std::thread reader([&] { got = ReadFile(pipe); });
    const std::string command = program == "view"
                                    ? Quote(KARDO_VIEW_BIN) + " pic.bmp --headless --save pipe"
                                    : Quote(KARDO_BIN) + " --headless --ticks 50 --dump pipe";
    EXPECT_EQ(Run(command), 0) << program << ": " << err_;
    // A reader still waiting for a writer (the program never opened the pipe) is let go.
    const int writer = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
    if (writer >= 0) ::close(writer);
    reader.join();
    EXPECT_EQ(got.substr(0, 2), "BM") << program;
    EXPECT_GT(got.size(), 1078u) << program;
    EXPECT_FALSE(fs::exists(folder_.path() / "pipe.bmp")) << program;
    fs::remove(pipe);
  }
}

}  // namespace

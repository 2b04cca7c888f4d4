// The settings file under the command line, and the window's state file.
#include "host/settings.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/program.h"
#include "platform/keyboard.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// Runs host::RunMain inside the test process on settings files written for each case, then checks
// the exit code, standard error and the options the program's main saw. Run leaves these in err_
// and seen_, so checks on them must come before the next Run. Environment variables are changed
// through a scoped guard, so a changed home or config folder does not leak into later tests. The
// path functions and the window's state file are called directly, without running a program.
void WriteFile(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Sets an environment variable for the test's length.
class ScopedVariable {
 public:
  // Keeps the pointer, not a copy, so the name must outlive the object; a string literal does.
  ScopedVariable(const char* name, const std::string& value) : name_(name) {
    // The old value is copied before setenv, which may invalidate the pointer getenv gave.
    if (const char* old = std::getenv(name)) old_ = old, had_ = true;
    ::setenv(name, value.c_str(), 1);
  }
  // A variable that was absent is removed again rather than left empty, since code can tell the
  // two apart.
  ~ScopedVariable() {
    if (had_)
      ::setenv(name_, old_.c_str(), 1);
    else
      ::unsetenv(name_);
  }

 private:
  const char* name_;
  std::string old_;
  bool had_ = false;
};

class Settings : public ::testing::Test {
 protected:
  // Runs a steering program headless with `args`; the options it saw in seen_.
  int Run(std::vector<std::string> args) {
    host::Program program;
    program.info.name = "kardo";
    program.info.steering = true;
    // Runs only if RunMain gets as far as main. After a refused file, seen_ still holds the
    // options of an earlier run.
    program.main = [this] { seen_ = host::CurrentOptions(); };
    // GoogleTest allows one capture of standard error at a time, so it must end before Run is
    // called again.
    testing::internal::CaptureStderr();
    const int code = host::RunMain(args, program);
    err_ = testing::internal::GetCapturedStderr();
    return code;
  }

  test_support::TempFolder folder_{"kardo-settings", test_support::TempFolder::kEnter};
  // Must stay declared after folder_: members are initialised in the order of declaration, and
  // this one reads folder_.
  const fs::path dir_ = folder_.path();
  host::StandardOptions seen_;
  std::string err_;
};

TEST_F(Settings, EachLineOfAFileIsReadOrRefusedWithItsLine) {
  struct Case {
    const char* what;
    std::string text;
    int code;
    std::string err;  // the line on standard error, after "kardo: s.conf"
  };
  const Case cases[] = {
      {"every option, comments and blank lines",
       "# my settings\n\nscale = 4\nno-aspect = yes\nfullscreen = true   # big\ngrab = on\n"
       "adapter = vga\nsteer-speed = 100\nsteer-top=2000\npad-dead-zone = 30\n"
       "pad-south = enter\npad-start = p\npad-back = esc\r\n",
       0, ""},
      {"unknown option", "scale = 2\n\n# fine so far\nsclae = 3\n", 2,
       ":4: unknown option \"sclae\"\n"},
      {"bad number", "scale = 17\n", 2,
       ":1: scale takes a whole number from 1 to 16, not \"17\"\n"},
      {"bad yes or no", "grab = maybe\n", 2, ":1: grab takes yes or no, not \"maybe\"\n"},
      {"bad key", "pad-back = escape key\n", 2,
       ":1: pad-back takes a key: a character or a name such as space, enter or esc, not "
       "\"escape key\"\n"},
      {"bad adapter", "adapter = ega\n", 2, ":1: unknown adapter \"ega\" (svga, vga or novbe)\n"},
      {"no equals sign", "scale 3\n", 2, ":1: \"scale 3\" is no \"option = value\"\n"},
      {"a per-run option", "headless = yes\n", 2, ":1: unknown option \"headless\"\n"},
      {"with dashes", "--scale = 2\n", 2, ":1: unknown option \"--scale\"\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile("s.conf", c.text);
    EXPECT_EQ(Run({"--headless", "--config", "s.conf"}), c.code);
    // The whole of standard error is compared, so an additional message fails the case too.
    EXPECT_EQ(err_, c.err.empty() ? "" : "kardo: s.conf" + c.err);
  }
  // The first case's values, as read.
  WriteFile("s.conf", cases[0].text);
  // The loop left the last bad file in s.conf, hence the rewrite. cases[0] must stay the case with
  // every option, as the values below are its own.
  ASSERT_EQ(Run({"--headless", "--config", "s.conf"}), 0);
  const host::WindowOptions& window = seen_.window;
  EXPECT_EQ(window.scale, 4);
  // The file sets the negative, no-aspect = yes, which clears this flag.
  EXPECT_FALSE(window.aspect);
  EXPECT_TRUE(window.fullscreen);
  EXPECT_TRUE(window.grab);
  EXPECT_EQ(seen_.adapter, "vga");
  EXPECT_EQ(window.steer.speed, 100);
  EXPECT_EQ(window.steer.top, 2000);
  EXPECT_EQ(window.steer.dead_zone, 30);
  // Key names are turned into the key's bytes: enter is a carriage return and esc is 0x1b, while a
  // single character such as p stands for itself.
  EXPECT_EQ(window.steer.south, "\r");
  EXPECT_EQ(window.steer.start, "p");
  EXPECT_EQ(window.steer.back, "\x1b");
}

TEST_F(Settings, TheCommandLineWinsAndHeadlessRunsReadNoFileUnlessNamed) {
  const ScopedVariable config("XDG_CONFIG_HOME", (dir_ / "config").string());
  fs::create_directories(dir_ / "config/kardo");
  WriteFile(dir_ / "config/kardo/kardo.conf", "scale = 5\nfullscreen = yes\n");
  // Headless: the player's file is never read.
  ASSERT_EQ(Run({"--headless"}), 0) << err_;
  // 3 is the scale without a file. The file says 5, so reading it by mistake would show here.
  EXPECT_EQ(seen_.window.scale, 3);
  EXPECT_FALSE(seen_.window.fullscreen);
  // Named, it is, and the command line's own values stay.
  const std::string file = (dir_ / "config/kardo/kardo.conf").string();
  ASSERT_EQ(Run({"--headless", "--scale", "2", "--config", file}), 0) << err_;
  // The scales differ on purpose: 3 by default, 5 in the file, 2 on the command line. Fullscreen
  // comes only from the file and proves that it was read.
  EXPECT_EQ(seen_.window.scale, 2);
  EXPECT_TRUE(seen_.window.fullscreen);
  // The file's bad lines count even where the command line overrides them.
  WriteFile("bad.conf", "scale = zero\n");
  EXPECT_EQ(Run({"--headless", "--scale", "2", "--config", "bad.conf"}), 2);
  // A program that does not steer takes the game's steering lines of the shared file, and
  // checks them.
  WriteFile("game.conf", "steer-top = 900\npad-back = esc\n");
  // Unlike the program in Run, this one does not set info.steering.
  host::Program viewer;
  viewer.info.name = "viewer";
  viewer.main = [this] { seen_ = host::CurrentOptions(); };
  testing::internal::CaptureStderr();
  EXPECT_EQ(host::RunMain({"--headless", "--config", "game.conf"}, viewer), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  // The file's 900 is accepted but not applied: the value stays that of a fresh SteeringOptions.
  EXPECT_EQ(seen_.window.steer.top, host::SteeringOptions{}.top);
  WriteFile("game.conf", "steer-top = fast\n");
  testing::internal::CaptureStderr();
  EXPECT_EQ(host::RunMain({"--headless", "--config", "game.conf"}, viewer), 2);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "viewer: game.conf:1: steer-top takes a whole number from 1 to 20000, not \"fast\"\n");
  // --no-config reads none, also when --config names one.
  ASSERT_EQ(Run({"--headless", "--config", "bad.conf", "--no-config"}), 0) << err_;
  // bad.conf still holds "scale = zero", which gave code 2 above, so the run's success already
  // shows that it was not read.
  EXPECT_EQ(seen_.window.scale, 3);
}

TEST_F(Settings, AFileThatCannotBeReadStopsTheRun) {
  fs::create_directories("folder.conf");
  EXPECT_EQ(Run({"--headless", "--config", "folder.conf"}), 2);
  EXPECT_EQ(err_, "kardo: folder.conf is a folder, not a file\n");
  EXPECT_EQ(Run({"--headless", "--config", "missing.conf"}), 2);
  EXPECT_EQ(err_, "kardo: missing.conf does not exist\n");
  // A named pipe is refused, never waited on.
  ASSERT_EQ(::mkfifo("pipe.conf", 0600), 0);
  // Opening a pipe for reading blocks until a writer comes. Without a check of the file's type
  // first, this test would hang rather than fail.
  EXPECT_EQ(Run({"--headless", "--config", "pipe.conf"}), 2);
  EXPECT_EQ(err_, "kardo: pipe.conf is a named pipe (FIFO), not a regular file\n");
  // Root may read a file whatever its permission bits, so the case would not fail as expected
  // there.
  if (::geteuid() != 0) {
    WriteFile("locked.conf", "scale = 2\n");
    ::chmod("locked.conf", 0);
    EXPECT_EQ(Run({"--headless", "--config", "locked.conf"}), 2);
    EXPECT_NE(err_.find("locked.conf"), std::string::npos) << err_;
    // The first letter is left out so that either capitalisation matches.
    EXPECT_NE(err_.find("ermission denied"), std::string::npos) << err_;
  }
}

TEST_F(Settings, PathsFollowTheDesktopsConventionAndShowTheHomeAsTilde) {
  const ScopedVariable home("HOME", "/home/player");
  {
    // An empty variable counts as unset and a relative path is ignored, so both paths fall back to
    // folders under HOME. The inner block puts the variables back before the next case.
    const ScopedVariable config("XDG_CONFIG_HOME", "");
    const ScopedVariable state("XDG_STATE_HOME", "relative/ignored");
    EXPECT_EQ(host::SettingsFile(), "/home/player/.config/kardo/kardo.conf");
    EXPECT_EQ(host::WindowStateFile(), "/home/player/.local/state/kardo/window");
  }
  const ScopedVariable config("XDG_CONFIG_HOME", "/etc/xdg-player");
  EXPECT_EQ(host::SettingsFile(), "/etc/xdg-player/kardo/kardo.conf");
  EXPECT_EQ(host::ShownPath("/home/player/.config/kardo/kardo.conf"), "~/.config/kardo/kardo.conf");
  // The home must match as a whole folder name: /home/playerx begins with the same characters but
  // is another folder.
  EXPECT_EQ(host::ShownPath("/home/playerx/kardo.conf"), "/home/playerx/kardo.conf");
}

TEST_F(Settings, TheWindowsStateRoundTripsAndADamagedOneIsRefusedWithItsReason) {
  const std::string path = (dir_ / "state/kardo/window").string();
  std::string error;
  ASSERT_TRUE(host::WriteWindowState(path, {1000, 750, true}, error)) << error;
  // Its folders are the user's alone.
  struct stat info {};
  ASSERT_EQ(::stat((dir_ / "state/kardo").c_str(), &info), 0);
  // The mask drops the file type bits that st_mode also carries.
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  host::WindowState state;
  std::string problem;
  ASSERT_TRUE(host::ReadWindowState(path, state, problem)) << problem;
  EXPECT_EQ(state.width, 1000);
  EXPECT_EQ(state.height, 750);
  EXPECT_TRUE(state.fullscreen);
  // None there: no state, no problem.
  EXPECT_FALSE(host::ReadWindowState((dir_ / "none").string(), state, problem));
  // Both a missing and a damaged file return false; only the empty problem tells them apart.
  EXPECT_EQ(problem, "");
  struct Damaged {
    std::string text;
    std::string problem;
  };
  // "0x10" has the right form but a width of 0, which is refused. A missing line has no number to
  // report, so those messages carry none.
  const Damaged damaged[] = {
      {"size = 10x\nfullscreen = no\n", "line 1: the size \"10x\" is no WIDTHxHEIGHT"},
      {"size = 0x10\nfullscreen = no\n", "line 1: the size \"0x10\" is no WIDTHxHEIGHT"},
      {"size = 640x480\n", "no fullscreen line"},
      {"size = 640x480\nfullscreen = sometimes\n",
       "line 2: \"fullscreen = sometimes\" is not understood"},
      {"\x01\x02 garbage\n", "line 1: \"\x01\x02 garbage\" is no \"option = value\""},
      {"", "no size line"},
  };
  for (const Damaged& d : damaged) {
    SCOPED_TRACE(d.text);
    WriteFile(path, d.text);
    // Starts from values that no case contains, so any write to it shows.
    host::WindowState kept{1, 2, false};
    EXPECT_FALSE(host::ReadWindowState(path, kept, problem));
    EXPECT_EQ(problem, d.problem);
    // In the two 640x480 cases the size line is good and the fault comes later, so the reader must
    // not store the size before the whole file has passed.
    EXPECT_EQ(kept.width, 1) << "a damaged state changes nothing";
  }
}

}  // namespace

// The program entry's ends: exit codes and the lines on standard error, for a program of
// one's own run headless, and the checks of the files named on the command line.
#include "host/program.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/files.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// Runs each test in a fresh folder of its own.
class ProgramEntry : public ::testing::Test {
 protected:
  // Runs the program headless; returns the exit code, standard error in err_.
  int Run(const host::Program& program, std::vector<std::string> args = {"--headless"}) {
    testing::internal::CaptureStderr();
    const int code = host::RunMain(args, program);
    err_ = testing::internal::GetCapturedStderr();
    return code;
  }

  static host::Program Hello(std::function<void()> main) {
    host::Program program;
    program.info.name = "hello";
    program.main = std::move(main);
    return program;
  }

  test_support::TempFolder folder_{"kardo-entry", test_support::TempFolder::kEnter};
  const fs::path dir_ = folder_.path();
  std::string err_;
};

// A level file that cannot be opened, reported the document's way.
void OpenMissingLevel() {
  try {
    platform::OpenForInput("level.txt", platform::FreeFile());
  } catch (const platform::RunErrorRaised& raised) {
    platform::ReportUnhandledError(raised.error, "HELLO", 0x0001'0020);
  }
}

TEST_F(ProgramEntry, EachEndGivesItsExitCodeAndLine) {
  struct EndCase {
    const char* what;
    std::function<void()> main;
    std::vector<std::string> data_files;
    int exit_code;
    std::string err;
  };
  const std::string here = fs::canonical(dir_).string();
  const EndCase cases[] = {
      {"returns", [] {}, {}, 0, ""},
      {"ends", [] { platform::EndProgram(); }, {}, 0, ""},
      {"run-time error", OpenMissingLevel, {}, 1,
       "hello: level.txt: File not found in module HELLO at address 0001:0020\n"},
      {"run-time error on its own missing file", OpenMissingLevel, {"LEVEL.TXT"}, 1,
       "hello: LEVEL.TXT is missing: it is not in " + here +
           "; start hello in the folder that holds the game's files (as make run does)\n"
           "hello: level.txt: File not found in module HELLO at address 0001:0020\n"},
      {"run-time error not handled at all",
       [] { platform::OpenForInput("level.txt", platform::FreeFile()); }, {}, 1,
       "hello: level.txt: File not found in module HELLO at address 0000:0000\n"},
      {"a fatal message without a file",
       [] {
         platform::RecordFailure("VESA Mode not supported");
         platform::EndProgram();
       },
       {}, 1, "hello: VESA Mode not supported\n"},
      {"a failure ended by the key wait running out",
       [] {
         platform::RecordFailure("Unknown type.", "pic.bmp");
         platform::WaitKey();
       },
       {}, 1, "hello: pic.bmp: Unknown type.\n"},
      {"SIGTERM",
       [] {
         std::raise(SIGTERM);
         for (;;) platform::PollKey();
       },
       {}, 143, "hello: ended by SIGTERM\n"},
      {"SIGINT during a failure's key wait",
       [] {
         platform::RecordFailure("Unknown type.", "pic.bmp");
         std::raise(SIGINT);
         platform::WaitKey();
       },
       {}, 130, "hello: pic.bmp: Unknown type.\nhello: ended by SIGINT\n"},
  };
  for (const EndCase& c : cases) {
    SCOPED_TRACE(c.what);
    host::Program program = Hello(c.main);
    program.info.data_files = c.data_files;
    EXPECT_EQ(Run(program), c.exit_code);
    EXPECT_EQ(err_, c.err);
  }
  // The signal handlers are gone again: a signal now takes its default course, which
  // this check must not trigger, so only the handler itself is looked at.
  struct sigaction now = {};
  sigaction(SIGTERM, nullptr, &now);
  EXPECT_EQ(now.sa_handler, SIG_DFL);
}

TEST_F(ProgramEntry, FileOptionsThatCannotWorkAreBadCommandLines) {
  fs::create_directories("folder");
  std::ofstream("script.txt") << "0 key q\n";
  struct OptionCase {
    std::vector<std::string> args;
    std::string first_line;  // of standard error; the usage follows
  };
  const OptionCase cases[] = {
      {{"--dump", "nowhere/d.bmp"}, "hello: --dump: the folder nowhere does not exist"},
      {{"--dump", "folder"}, "hello: --dump: folder is a folder"},
      {{"--dump", "script.txt/d.bmp"}, "hello: --dump: the folder script.txt does not exist"},
      {{"--record", "nowhere/r.txt"}, "hello: --record: the folder nowhere does not exist"},
      {{"--script", "folder"}, "hello: --script: folder is a folder"},
      {{"--script", "missing.txt"}, "hello: --script: missing.txt does not exist"},
  };
  for (const OptionCase& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    std::vector<std::string> args = {"--headless"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    EXPECT_EQ(Run(Hello([] {}), args), 2);
    EXPECT_EQ(err_.substr(0, err_.find('\n')), c.first_line);
    EXPECT_NE(err_.find("usage: hello"), std::string::npos);
  }
  // What does work: files in folders that exist.
  EXPECT_EQ(Run(Hello([] {}), {"--headless", "--script", "script.txt", "--dump", "folder/d.bmp",
                               "--record", "r.txt"}),
            0)
      << err_;
  EXPECT_TRUE(fs::exists("folder/d.bmp"));
  EXPECT_TRUE(fs::exists("r.txt"));
}

TEST_F(ProgramEntry, TheStandardOptionsReachTheSessionAndTheWindowAsParsed) {
  fs::create_directories("sub");
  host::StandardOptions seen;
  uint32_t polls = 0;
  host::Program program = Hello([&] {
    seen = host::CurrentOptions();
    for (;;) {
      platform::PollKey();
      ++polls;
    }
  });
  program.info.title = "Hello!";
  program.info.takes_dir = true;
  EXPECT_EQ(Run(program, {"--headless", "--ticks", "3", "--dump", "d.bmp", "--record", "r.txt",
                          "--scale", "2", "--no-aspect", "--fullscreen", "--grab", "--dir", "sub"}),
            0)
      << err_;
  // The tick limit ends the program at its fourth poll.
  EXPECT_EQ(polls, 3u);
  const std::string here = fs::canonical(dir_).string();
  EXPECT_EQ(seen.session.tick_limit, std::optional<uint32_t>(3));
  EXPECT_EQ(seen.session.dump_path, here + "/d.bmp");
  EXPECT_EQ(seen.session.record_path, here + "/r.txt");
  EXPECT_EQ(seen.session.program_name, "hello");
  EXPECT_FALSE(seen.session.screenshots_elsewhere) << "--dir keeps screenshots there";
  EXPECT_EQ(seen.window.scale, 2);
  EXPECT_FALSE(seen.window.aspect);
  EXPECT_TRUE(seen.window.fullscreen);
  EXPECT_TRUE(seen.window.grab);
  EXPECT_EQ(seen.window.title, "Hello!");
  EXPECT_EQ(seen.dir, "sub");
  // Written where they were named, before the run entered its folder.
  EXPECT_TRUE(fs::exists(dir_ / "d.bmp"));
  EXPECT_TRUE(fs::exists(dir_ / "r.txt"));
}

TEST_F(ProgramEntry, ADumpThatCannotBeWrittenEndsWithCode1AndSaysSo) {
  // The folder is there at the start and gone at the end.
  fs::create_directories("later");
  const host::Program program = Hello([] { fs::remove_all("later"); });
  EXPECT_EQ(Run(program, {"--headless", "--dump", "later/d.bmp"}), 1);
  EXPECT_EQ(err_, "hello: later/d.bmp: No such file or directory; no dump is written\n");
}

}  // namespace

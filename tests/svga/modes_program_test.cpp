// kardo-modes as a user runs it: its standard output, standard error and exit code.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/machine.h"
#include "tests/svga/svga_fixture.h"

#ifdef KARDO_MODES_BIN

namespace {

// Starts the built program through the shell, with its three streams tied to files in a scratch
// folder, and compares what those files hold afterwards. RunModes writes the input, runs the
// command and gathers the result; the tests differ just in arguments and input. The scratch folder
// has to be current before RunModes is called, since the stream files have relative names.
struct RunResult {
  int exit_code;
  std::string out, err;
};

// A file that cannot be opened reads as an empty string.
std::string Slurp(const char* name) {
  std::ifstream in(name);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs the program with `input` on standard input.
RunResult RunModes(const std::string& arguments, const std::string& input) {
  // The unnamed stream closes at the end of this statement, so the input is on disk before the
  // shell opens it.
  std::ofstream("modes.in") << input;
  // The quotes keep a program path with spaces whole; the arguments stay unquoted so that the
  // shell splits them into words.
  const std::string command = std::string("'") + KARDO_MODES_BIN + "' " + arguments +
                              " < modes.in > modes.out 2> modes.err";
  const int status = std::system(command.c_str());
  // A status that is not a normal exit becomes -1, which matches no code the tests expect.
  RunResult run{WIFEXITED(status) ? WEXITSTATUS(status) : -1, Slurp("modes.out"),
                Slurp("modes.err")};
  return run;
}

// Runs in a directory of its own for the files that carry the program's streams.
class ModesProgram : public ::testing::Test {
  // As a member it is entered before each test body and removed after it.
  test_support::TempFolder scratch{"kardo-modes", test_support::TempFolder::kEnter};
};

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  // The newline that ends the last line adds no empty entry, so the count of lines can equal the
  // count of modes.
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST_F(ModesProgram, ListsOneDescriptionPerModeOfTheAdapter) {
  for (const char* adapter : {"svga", "vga"}) {
    const RunResult run = RunModes(std::string("--adapter ") + adapter, "");
    EXPECT_EQ(run.exit_code, 0) << adapter;
    EXPECT_EQ(run.err, "") << adapter;
    platform::AdapterProfile profile;
    ASSERT_TRUE(platform::ProfileByName(adapter, profile));
    const std::vector<std::string> lines = Lines(run.out);
    EXPECT_EQ(lines.size(), profile.modes.size()) << adapter;
    // Matches a whole line such as "640x480 8 Bits (101h)", with the mode number in capital hex
    // digits.
    const std::regex form(R"(\d+x\d+ \d+ Bits \([0-9A-F]+h\))");
    for (const std::string& line : lines) EXPECT_TRUE(std::regex_match(line, form)) << line;
  }
  // The default adapter is svga.
  EXPECT_EQ(RunModes("", "").out, RunModes("--adapter svga", "").out);
}

TEST_F(ModesProgram, NoVbeShowsTheMessageAndEndsAfterAKeyOrAtTheEndOfInput) {
  // An empty input file is the end of input at once; "x" is a key waiting to be read.
  for (const char* input : {"", "x"}) {
    const RunResult run = RunModes("--adapter novbe", input);
    EXPECT_EQ(run.exit_code, 1) << "input '" << input << "'";
    EXPECT_EQ(run.out, "VESA not supported\n") << "input '" << input << "'";
    EXPECT_EQ(run.err, "kardo-modes: VESA not supported\n") << "input '" << input << "'";
  }
}

TEST_F(ModesProgram, BadArgumentsGiveUsageAndExitCode2) {
  // In turn: an unknown adapter, an unknown option, a bare word and an option without its value.
  for (const char* arguments : {"--adapter ega", "--frobnicate", "svga", "--adapter"}) {
    const RunResult run = RunModes(arguments, "");
    EXPECT_EQ(run.exit_code, 2) << arguments;
    EXPECT_EQ(run.out, "") << arguments;
    EXPECT_NE(run.err.find("usage: kardo-modes"), std::string::npos) << arguments;
  }
}

}  // namespace

#endif  // KARDO_MODES_BIN

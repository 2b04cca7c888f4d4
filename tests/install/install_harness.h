// What the install and package tests share: scratch folders, running shell commands, and
// reading the files and pictures the programs write.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/program_files.h"
#include "tests/support/temp_folder.h"

namespace install_test {

namespace fs = std::filesystem;

using program_files::Quote;
using program_files::ReadFile;
using program_files::WriteFile;

inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

using program_files::Bmp;

// A scratch folder of the test case, removed at the end. Its path holds no character
// that a shell would take apart.
class ScratchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Others must be able to enter it: a program may run as another user.
    fs::permissions(scratch_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
  }

  // Runs a shell command; returns its exit code. Standard output and error are kept in
  // out_ and err_.
  int Shell(const std::string& command) {
    const fs::path out = scratch_ / ".out", err = scratch_ / ".err";
    const std::string line =
        "(" + command + ") </dev/null >" + Quote(out.string()) + " 2>" + Quote(err.string());
    const int status = std::system(line.c_str());
    out_ = ReadFile(out);
    err_ = ReadFile(err);
    fs::remove(out);
    fs::remove(err);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // Runs a program in `folder` with extra environment settings ("NAME=value ...").
  int RunIn(const fs::path& folder, const std::string& program, const std::string& arguments,
            const std::string& environment = "") {
    return Shell("cd " + Quote(folder.string()) + " && env " + environment + " " + Quote(program) +
                 " " + arguments);
  }

  fs::path Folder(const std::string& name) {
    const fs::path folder = scratch_ / name;
    fs::create_directories(folder);
    return folder;
  }

  test_support::TempFolder folder_{"kardo-install"};
  const fs::path scratch_ = folder_.path();
  std::string out_, err_;
};

// The artwork and level of the source tree, copied into `folder`.
inline void CopyAssets(const fs::path& folder) {
  const fs::path assets = fs::path(KARDO_SOURCE_DIR) / "assets";
  for (const char* name :
       {"lv1.txt", "scorebar.bmp", "titbalk.bmp", "underbar.bmp", "bALL.bmp", "block.bmp"})
    fs::copy_file(assets / name, folder / name, fs::copy_options::overwrite_existing);
}

// A game: launch, a move, speed keys, a lost ball played on, the screenshot key.
constexpr const char* kGameScript =
    "0 mouse 150 100\n3 key space\n20 key 6\n25 mouse 40 100\n60 mouse 300 120\n"
    "90 key f12\n200 key space\n400 key space\n";
constexpr const char* kGameTicks = "500";

}  // namespace install_test

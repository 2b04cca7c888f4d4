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

namespace install_test {

namespace fs = std::filesystem;

inline std::string ReadFile(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

inline void WriteFile(const fs::path& path, const std::string& text) {
  std::ofstream file(path, std::ios::binary);
  file << text;
}

inline std::string Quote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A BMP file as written, read back field by field.
struct Bmp {
  std::string bytes;
  uint32_t U32(size_t at) const {
    auto b = [this](size_t i) { return static_cast<uint32_t>(static_cast<uint8_t>(bytes[i])); };
    return b(at) | b(at + 1) << 8 | b(at + 2) << 16 | b(at + 3) << 24;
  }
  bool Valid() const { return bytes.size() >= 54 && bytes[0] == 'B' && bytes[1] == 'M'; }
  int Width() const { return static_cast<int32_t>(U32(18)); }
  int Height() const { return static_cast<int32_t>(U32(22)); }
  int Bits() const { return static_cast<uint8_t>(bytes[28]); }
  // The palette index of an 8-bit pixel, y from the top.
  int Index(int x, int y) const {
    const size_t stride = (static_cast<size_t>(Width()) + 3) & ~size_t{3};
    return static_cast<uint8_t>(bytes[U32(10) + (Height() - 1 - y) * stride + x]);
  }
};

// A scratch folder of the test case, removed at the end. Its path holds no character
// that a shell would take apart.
class ScratchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "-" + info->name();
    for (char& c : name)
      if (c == '/') c = '-';  // parameterised tests carry their prefix and index
    scratch_ = fs::temp_directory_path() / ("kardo-" + name + "-" + std::to_string(::getpid()));
    fs::remove_all(scratch_);
    fs::create_directories(scratch_);
    // Others must be able to enter it: a program may run as another user.
    fs::permissions(scratch_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
  }
  void TearDown() override {
    std::error_code error;
    fs::permissions(scratch_, fs::perms::owner_all, fs::perm_options::add, error);
    for (auto it = fs::recursive_directory_iterator(scratch_, error);
         it != fs::recursive_directory_iterator(); it.increment(error)) {
      if (it->is_directory(error))
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, error);
    }
    fs::remove_all(scratch_, error);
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

  fs::path scratch_;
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

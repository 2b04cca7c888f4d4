// A temporary folder of a test's own: made fresh under the system's temporary folder, the
// current folder while it lives if asked, and removed with all it holds at the end (folders
// that a test closed are opened first, so a test may take permissions away).
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <system_error>

namespace test_support {

class TempFolder {
 public:
  enum Place { kStayHere, kEnter };

  // `prefix` begins the folder's name, so a folder left by a crash says whose it was.
  explicit TempFolder(const std::string& prefix = "kardo", Place place = kStayHere) {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp " + pattern);
    path_ = pattern;
    if (place == kEnter) {
      previous_ = std::filesystem::current_path();
      std::filesystem::current_path(path_);
    }
  }
  ~TempFolder() {
    std::error_code ignored;
    if (!previous_.empty()) std::filesystem::current_path(previous_, ignored);
    const auto open = std::filesystem::perms::owner_all;
    std::filesystem::permissions(path_, open, std::filesystem::perm_options::add, ignored);
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
      if (it->is_directory(ignored))
        std::filesystem::permissions(it->path(), open, std::filesystem::perm_options::add, ignored);
    }
    std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string Path(const std::string& name) const { return (path_ / name).string(); }

  // Writes `text` to `name` in the folder, replacing what was there; gives the full path.
  std::string Write(const std::string& name, const std::string& text) const {
    std::ofstream out(path_ / name, std::ios::binary | std::ios::trunc);
    out << text;
    return Path(name);
  }
  // The bytes of `name` in the folder; empty when it cannot be read.
  std::string Read(const std::string& name) const {
    std::ifstream in(path_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  void Remove(const std::string& name) const {
    std::error_code ignored;
    std::filesystem::remove(path_ / name, ignored);
  }

 private:
  std::filesystem::path path_;
  std::filesystem::path previous_;  // the current folder before, when this one was entered
};

// Copies the game's files (its level and its five pictures) from the tree's assets/ into
// `folder`, replacing any there.
inline void CopyGameFiles(const std::filesystem::path& folder) {
  const std::filesystem::path assets = std::filesystem::path(KARDO_SOURCE_DIR) / "assets";
  for (const char* name :
       {"lv1.txt", "scorebar.bmp", "titbalk.bmp", "underbar.bmp", "bALL.bmp", "block.bmp"}) {
    std::filesystem::copy_file(assets / name, folder / name,
                               std::filesystem::copy_options::overwrite_existing);
  }
}

}  // namespace test_support

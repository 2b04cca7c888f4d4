// Internal to editor/, not installed: the test-play's level as it stands, in a file of its
// own that the game plays, gone again however the play ends. One implementation per system
// (play_file_posix.cpp, play_file_windows.cpp).
#pragma once

#include <string>

namespace editor {

class PlayFile {
 public:
  PlayFile() = default;
  PlayFile(const PlayFile&) = delete;
  PlayFile& operator=(const PlayFile&) = delete;
  ~PlayFile();

  // Writes `text`; `name` then says how the game opens it. False with `error` saying why.
  bool Create(const std::string& text, std::string& name, std::string& error);

 private:
  // The open file: each system's file uses its own and leaves the other alone.
  [[maybe_unused]] int fd_ = -1;             // (POSIX)
  [[maybe_unused]] void* handle_ = nullptr;  // (Windows)
  std::string path_;                         // its name while it has one
};

}  // namespace editor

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
  int fd_ = -1;             // the open file (POSIX)
  void* handle_ = nullptr;  // the open file (Windows)
  std::string path_;        // its name while it has one
};

}  // namespace editor

#include "host/detail/places.h"
#include "host/settings.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

namespace host {
namespace {

namespace fs = std::filesystem;

// Set by the build from the install layout. The defaults keep a build without them
// working: no installed data folder at all.
#ifndef KARDO_DATA_FROM_BIN
#define KARDO_DATA_FROM_BIN ""
#endif
#ifndef KARDO_DATA_DIR
#define KARDO_DATA_DIR ""
#endif
#ifndef KARDO_BUILD_DIR
#define KARDO_BUILD_DIR ""
#endif

bool IsFolder(const fs::path& path) {
  std::error_code error;
  return !path.empty() && fs::is_directory(path, error);
}

// The running program's own file, with every link resolved.
fs::path ExecutablePath() {
  std::error_code error;
  const fs::path path = fs::read_symlink("/proc/self/exe", error);
  return error ? fs::path() : path;
}

// Whether `path` lies inside `folder` (both absolute, without links).
bool Inside(const fs::path& path, const fs::path& folder) {
  if (folder.empty()) return false;
  auto p = path.begin();
  for (auto f = folder.begin(); f != folder.end(); ++f, ++p) {
    if (f->empty()) continue;  // a trailing separator
    if (p == path.end() || *p != *f) return false;
  }
  return true;
}

// The first line a command prints, without its line break; empty when it prints nothing.
std::string FirstLineOf(const char* command) {
  std::FILE* pipe = ::popen(command, "r");
  if (pipe == nullptr) return {};
  std::string line;
  for (int c = std::fgetc(pipe); c != EOF && c != '\n'; c = std::fgetc(pipe))
    line += static_cast<char>(c);
  // Read to the end so the command never dies of a closed pipe.
  while (std::fgetc(pipe) != EOF) {
  }
  ::pclose(pipe);
  return line;
}

// $VARIABLE when it names an absolute folder, else $HOME/fallback; empty for neither.
std::string DesktopFolder(const char* variable, const char* fallback) {
  const char* value = std::getenv(variable);
  // The convention ignores a relative value.
  if (value != nullptr && fs::path(value).is_absolute()) return value;
  const char* home = std::getenv("HOME");
  if (home == nullptr || !fs::path(home).is_absolute()) return {};
  return (fs::path(home) / fallback).string();
}

}  // namespace

const char* const kStateFolderSource = "$XDG_STATE_HOME and $HOME are";

std::string SettingsFile() {
  const std::string folder = DesktopFolder("XDG_CONFIG_HOME", ".config");
  return folder.empty() ? folder : (fs::path(folder) / "kardo" / "kardo.conf").string();
}

std::string WindowStateFile() {
  const std::string folder = DesktopFolder("XDG_STATE_HOME", ".local/state");
  return folder.empty() ? folder : (fs::path(folder) / "kardo" / "window").string();
}

std::string ShownPath(const std::string& path) {
  const char* home = std::getenv("HOME");
  if (home == nullptr || *home == 0 || !fs::path(home).is_absolute()) return path;
  std::string prefix = home;
  if (prefix.size() > 1 && prefix.back() == '/') prefix.pop_back();
  if (prefix == "/") return path;
  if (path.size() > prefix.size() && path.compare(0, prefix.size(), prefix) == 0 &&
      path[prefix.size()] == '/')
    return std::string(1, '~').append(path, prefix.size(), std::string::npos);
  return path;
}

bool MakeOwnFolders(const std::string& folder, std::string& error) {
  std::error_code ec;
  // The folders of the convention are the user's alone.
  for (const fs::path& step : {fs::path(folder).parent_path(), fs::path(folder)}) {
    if (fs::is_directory(step, ec)) continue;
    if (::mkdir(step.c_str(), 0700) != 0 && errno != EEXIST) {
      error = step.string() + ": " + std::strerror(errno);
      return false;
    }
  }
  return true;
}

std::string InstalledDataFolder() {
  const fs::path executable = ExecutablePath();
  if (!executable.empty() && std::string(KARDO_DATA_FROM_BIN).size() > 0) {
    const fs::path beside = (executable.parent_path() / KARDO_DATA_FROM_BIN).lexically_normal();
    if (IsFolder(beside)) return beside.string();
  }
  std::error_code error;
  const fs::path build = fs::weakly_canonical(fs::path(KARDO_BUILD_DIR), error);
  const bool in_build_tree =
      std::string(KARDO_BUILD_DIR).size() > 0 && !error && Inside(executable, build);
  if (!in_build_tree && IsFolder(KARDO_DATA_DIR)) return KARDO_DATA_DIR;
  return {};
}

std::string PicturesFolder() {
  // xdg-user-dir answers $HOME itself when no pictures folder is set up.
  const std::string pictures = FirstLineOf("xdg-user-dir PICTURES 2>/dev/null");
  if (fs::path(pictures).is_absolute() && IsFolder(pictures)) return pictures;
  const char* home = std::getenv("HOME");
  if (home != nullptr && fs::path(home).is_absolute() && IsFolder(home)) return home;
  return {};
}

}  // namespace host

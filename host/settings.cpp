/*
 * Turns small text files of "name = value" lines into settings, and keeps the window's size and
 * full-screen flag in such a file between runs. Reading the window's state goes through
 * ReadTextFile and then ParseSettings, so the state file obeys the same line and comment rules as
 * the settings file. The parsing and reading functions fill local objects first and hand them over
 * only at the end, so that a failure leaves the caller's result as it was. Failures come back as
 * false with a message, and nothing is printed here.
 */
#include "host/settings.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "host/detail/places.h"
#include "host/numbers.h"
#include "platform/real_files.h"

namespace host {
namespace {

namespace fs = std::filesystem;

// Strips "\r" too, because ReadTextFile reads in binary and a file with CRLF line ends keeps it on
// each line. Text of nothing but blanks gives an empty string.
std::string Trim(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  const size_t last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

bool ValidName(const std::string& name) {
  if (name.empty()) return false;
  // The cast matters: std::isalnum is undefined for negative values, which a plain char outside
  // ASCII can have.
  for (const char c : name)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-')) return false;
  return true;
}

}  // namespace

// Duplicates are kept in file order, so the caller decides which one counts. On success `line` and
// `error` are not touched.
bool ParseSettings(const std::string& text, std::vector<Setting>& settings, int& line,
                   std::string& error) {
  std::vector<Setting> read;
  std::istringstream lines(text);
  std::string raw;
  int number = 0;
  while (std::getline(lines, raw)) {
    ++number;
    // A comment starts a line, or follows a space.
    for (size_t hash = raw.find('#'); hash != std::string::npos; hash = raw.find('#', hash + 1)) {
      // In "scale = 4 # big" the rest from "#" is cut, while "a#b" keeps its "#" and the search
      // goes on behind it.
      if (hash == 0 || raw[hash - 1] == ' ' || raw[hash - 1] == '\t') {
        raw.resize(hash);
        break;
      }
    }
    const std::string content = Trim(raw);
    if (content.empty()) continue;
    const size_t equals = content.find('=');
    Setting setting;
    setting.line = number;
    // Without "=", `equals` is npos and substr takes the whole content, which does no harm as the
    // next check rejects the line.
    setting.name = Trim(content.substr(0, equals));
    if (equals == std::string::npos) {
      line = number;
      error = "\"" + content + "\" is no \"option = value\"";
      return false;
    }
    if (!ValidName(setting.name)) {
      line = number;
      error = setting.name.empty() ? "no option before \"=\""
                                   : "\"" + setting.name + "\" is no option's name";
      return false;
    }
    // Only the first "=" divides the line, so a value may contain more of them; it may also be
    // empty.
    setting.value = Trim(content.substr(equals + 1));
    read.push_back(std::move(setting));
  }
  settings = std::move(read);
  return true;
}

bool ReadTextFile(const std::string& path, const std::string& shown, std::string& text,
                  std::string& error) {
  // A named pipe put where the file should be would hold the program at its start.
  const platform::FileCheck check = platform::CheckFileToRead(path, shown);
  if (!check.Ok()) {
    error = check.message;
    return false;
  }
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    error = shown + ": " + std::strerror(errno != 0 ? errno : EIO);
    return false;
  }
  std::ostringstream content;
  content << file.rdbuf();
  // Asks the file, not `content`: inserting an empty file's buffer sets the fail bit of `content`,
  // yet an empty file is a good read that gives empty text.
  if (file.bad()) {
    error = shown + " cannot be read";
    return false;
  }
  text = content.str();
  return true;
}

bool ReadWindowState(const std::string& path, WindowState& state, std::string& problem) {
  problem.clear();
  std::error_code ec;
  // symlink_status does not follow links, so a link whose target is missing still counts as
  // present and goes on to the read instead of passing for no file.
  if (path.empty() || !fs::exists(fs::symlink_status(path, ec))) return false;
  std::string text, error;
  if (!ReadTextFile(path, "the file", text, error)) {
    problem = error;
    return false;
  }
  std::vector<Setting> settings;
  int line = 0;
  if (!ParseSettings(text, settings, line, error)) {
    problem = "line " + std::to_string(line) + ": " + error;
    return false;
  }
  WindowState read;
  bool sized = false, screen = false;
  for (const Setting& setting : settings) {
    const std::string where = "line " + std::to_string(setting.line) + ": ";
    if (setting.name == "size") {
      // "800x600" splits at index 3 into "800" and "600". The upper bound of 32767 lets both fit
      // an int.
      const size_t x = setting.value.find('x');
      long long w = 0, h = 0;
      if (x == std::string::npos || !ReadNumber(setting.value.substr(0, x), 1, 32767, w) ||
          !ReadNumber(setting.value.substr(x + 1), 1, 32767, h)) {
        problem = where + "the size \"" + setting.value + "\" is no WIDTHxHEIGHT";
        return false;
      }
      read.width = static_cast<int>(w);
      read.height = static_cast<int>(h);
      sized = true;
    } else if (setting.name == "fullscreen" && (setting.value == "yes" || setting.value == "no")) {
      read.fullscreen = setting.value == "yes";
      screen = true;
    } else {
      // An unknown name makes the whole file count as damaged, so a new entry in WriteWindowState
      // needs its branch here. A repeated name is accepted, and the last one wins.
      problem = where + "\"" + setting.name + " = " + setting.value + "\" is not understood";
      return false;
    }
  }
  if (!sized || !screen) {
    problem = sized ? "no fullscreen line" : "no size line";
    return false;
  }
  state = read;
  return true;
}

bool WriteWindowState(const std::string& path, const WindowState& state, std::string& error) {
  if (path.empty()) {
    error = "no folder for it (" + std::string(kStateFolderSource) + " not set)";
    return false;
  }
  if (!MakeOwnFolders(fs::path(path).parent_path().string(), error)) return false;
  // Must stay readable by ReadWindowState: the same two names, "x" between the numbers, "yes" or
  // "no", and a first line that the parser skips as a comment.
  const std::string text =
      "# The window when a Kardo program last ended; each program with a window rewrites it.\n"
      "size = " +
      std::to_string(state.width) + "x" + std::to_string(state.height) +
      "\nfullscreen = " + (state.fullscreen ? "yes" : "no") + "\n";
  const platform::FileCheck written =
      platform::WriteFileAtomically(path, text, true, ShownPath(path));
  if (!written.Ok()) {
    error = written.message;
    return false;
  }
  return true;
}

}  // namespace host

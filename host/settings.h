/// \file
/// The player's settings file and what the window keeps between runs.
///
/// The settings file, $XDG_CONFIG_HOME/kardo/kardo.conf (~/.config/kardo/kardo.conf when
/// that is not set), holds lines of "option = value" with the long options' own names
/// ("scale = 4", "fullscreen = yes"), blank lines and "#" comments. Every program that
/// opens a window reads it; the command line wins over it (host/program.h).
///
/// The window's state, $XDG_STATE_HOME/kardo/window (~/.local/state/kardo/window), is the
/// window's size and whether it was full screen when the last program with a window ended,
/// written by the program, never by hand, and replaced in one step.
#pragma once

#include <string>
#include <vector>

namespace host {

/// The settings file where the desktop's convention puts it
/// ($XDG_CONFIG_HOME/kardo/kardo.conf, else ~/.config/kardo/kardo.conf; on Windows
/// kardo.conf in the kardo folder of %APPDATA%); empty when the system names no such
/// folder.
std::string SettingsFile();
/// The window's state file, in the same way from $XDG_STATE_HOME (on Windows, the file
/// window in the kardo folder of %LOCALAPPDATA%).
std::string WindowStateFile();
/// A path as messages show it: the home folder as "~" (on Windows, as it is).
std::string ShownPath(const std::string& path);

/// One setting: the option's name and its value, and its line in the file.
struct Setting {
  int line = 0;       ///< its line in the file, from 1
  std::string name;   ///< the option's name, "scale"
  std::string value;  ///< what follows "=", without the spaces around it
};

/// Reads the text of a settings file. False on the first line that is neither blank, a
/// comment nor "name = value" (with a name of letters, digits and "-"); `line` and `error`
/// then say which and why. Spaces around the name and the value do not count; a "#" after
/// a space starts a comment in a value too.
bool ParseSettings(const std::string& text, std::vector<Setting>& settings, int& line,
                   std::string& error);

/// Reads a whole regular file into `text`. False with the line that says why, naming the
/// file as `shown`: missing, a folder, a named pipe or a device (never waited on), no
/// permission.
bool ReadTextFile(const std::string& path, const std::string& shown, std::string& text,
                  std::string& error);

/// The window when the last program with one ended.
struct WindowState {
  int width = 0;            ///< its width out of full screen, in the desktop's pixels
  int height = 0;           ///< its height out of full screen
  bool fullscreen = false;  ///< it was full screen
};

/// Reads the state file. False when there is none (`problem` empty) or when it is damaged
/// (`problem` says how); the state is then left as it was.
bool ReadWindowState(const std::string& path, WindowState& state, std::string& problem);
/// Writes the state file in one step, making its folder where needed. False with the
/// reason when it cannot.
bool WriteWindowState(const std::string& path, const WindowState& state, std::string& error);

}  // namespace host

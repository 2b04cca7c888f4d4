// Internal to host/, not installed: where an installed program finds its data and puts the
// pictures it saves.
#pragma once

#include <string>

namespace host {

// The installed data folder (share/kardo): found beside the running program, as the
// install rules lay it out relative to bin/ (so a DESTDIR or an unpacked package works as
// well as the real place), or else at the folder named when the programs were built.
// Empty when neither exists. Programs run from the build tree use only the first, so a
// copy installed on the machine never stands in for the tree's own files.
std::string InstalledDataFolder();

// The user's pictures folder: what `xdg-user-dir PICTURES` names, when it is a folder;
// otherwise $HOME; empty when neither is known.
std::string PicturesFolder();

// The settings file, the window's state and ShownPath (host/settings.h) are where each
// system keeps them: this file's POSIX and Windows versions define them. What names the
// state's folder, for a message when there is none:
extern const char* const kStateFolderSource;
// Makes `folder` and its parent when missing, for the user alone (0700 here); false with
// the reason in `error`.
bool MakeOwnFolders(const std::string& folder, std::string& error);

}  // namespace host

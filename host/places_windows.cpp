// Where the programs find their data and put their pictures on Windows: the data lie
// beside the program, as the zip unpacks them; pictures go to the user's Pictures folder.
#include <shlobj.h>
#include <windows.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "host/detail/places.h"
#include "host/settings.h"
#include "platform/windows/text.h"

namespace host {
namespace {

namespace fs = std::filesystem;

bool IsFolder(const std::wstring& path) {
  std::error_code error;
  return !path.empty() && fs::is_directory(fs::path(path), error);
}

// The known folder `id` of the user; empty when there is none.
std::wstring KnownFolder(const KNOWNFOLDERID& id) {
  wchar_t* path = nullptr;
  std::wstring folder;
  if (::SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &path) == S_OK) folder = path;
  ::CoTaskMemFree(path);
  return folder;
}

// The user's known folder `id` with kardo\NAME in it; empty when there is no such folder.
std::string InKardoFolder(const KNOWNFOLDERID& id, const char* name) {
  const std::wstring folder = KnownFolder(id);
  if (folder.empty()) return {};
  return platform::windows::Narrow((fs::path(folder) / L"kardo" / name).wstring());
}

}  // namespace

const char* const kStateFolderSource = "%LOCALAPPDATA% is";

std::string SettingsFile() { return InKardoFolder(FOLDERID_RoamingAppData, "kardo.conf"); }

std::string WindowStateFile() { return InKardoFolder(FOLDERID_LocalAppData, "window"); }

std::string ShownPath(const std::string& path) { return path; }

bool MakeOwnFolders(const std::string& folder, std::string& error) {
  std::error_code ec;
  fs::create_directories(fs::path(platform::windows::Widen(folder)), ec);
  if (ec) {
    error = folder + ": " + platform::windows::ErrorText(static_cast<unsigned long>(ec.value()));
    return false;
  }
  return true;
}

std::string InstalledDataFolder() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD size =
        ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (size == 0) return {};
    if (size < path.size()) {
      path.resize(size);
      break;
    }
    path.resize(path.size() * 2);
  }
  const std::wstring folder = fs::path(path).parent_path().wstring();
  return IsFolder(folder) ? platform::windows::Narrow(folder) : std::string();
}

std::string PicturesFolder() {
  std::wstring folder = KnownFolder(FOLDERID_Pictures);
  if (!IsFolder(folder)) folder = KnownFolder(FOLDERID_Profile);
  return IsFolder(folder) ? platform::windows::Narrow(folder) : std::string();
}

}  // namespace host

// Where the programs find their data and put their pictures on Windows: the data lie
// beside the program, as the zip unpacks them; pictures go to the user's Pictures folder.
#include <shlobj.h>
#include <windows.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "host/detail/places.h"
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

}  // namespace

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

// The test-play's level file on Windows: a temporary file that the system removes when the
// editor lets it go, even when the editor is killed.
#include <windows.h>

#include <filesystem>
#include <string>

#include "editor/play_file.h"
#include "editor/test_play.h"
#include "platform/windows/text.h"

namespace editor {
namespace {

constexpr wchar_t kPlayPrefix[] = L"kardo-edit-play-";
constexpr size_t kRandomChars = 6;

std::wstring PlayFolder() {
  wchar_t folder[MAX_PATH + 1] = {};
  const DWORD size = ::GetTempPathW(MAX_PATH + 1, folder);
  return size > 0 && size <= MAX_PATH ? std::wstring(folder, size) : std::wstring(L".\\");
}

}  // namespace

bool PlayFile::Create(const std::string& text, std::string& name, std::string& error) {
  const std::wstring folder = PlayFolder();
  static const wchar_t kChars[] = L"abcdefghijklmnopqrstuvwxyz0123456789";
  LARGE_INTEGER now;
  ::QueryPerformanceCounter(&now);
  uint64_t seed = static_cast<uint64_t>(now.QuadPart) ^ (uint64_t{::GetCurrentProcessId()} << 32);
  HANDLE file = INVALID_HANDLE_VALUE;
  std::wstring path;
  for (int attempt = 0; attempt < 8 && file == INVALID_HANDLE_VALUE; ++attempt) {
    path = folder + kPlayPrefix;
    for (size_t i = 0; i < kRandomChars; ++i) {
      seed = seed * 6364136223846793005u + 1442695040888963407u;
      path += kChars[(seed >> 33) % (sizeof kChars / sizeof kChars[0] - 1)];
    }
    // The game opens it by name while the editor holds it; it goes with the last handle.
    file = ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         CREATE_NEW, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE,
                         nullptr);
    if (file == INVALID_HANDLE_VALUE && ::GetLastError() != ERROR_FILE_EXISTS) break;
  }
  if (file == INVALID_HANDLE_VALUE) {
    error = platform::windows::ErrorText(::GetLastError());
    return false;
  }
  handle_ = file;
  DWORD written = 0;
  if (!::WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) ||
      written != text.size()) {
    error = platform::windows::ErrorText(::GetLastError());
    return false;
  }
  name = platform::windows::Narrow(path);
  return true;
}

PlayFile::~PlayFile() {
  if (handle_ != nullptr) ::CloseHandle(static_cast<HANDLE>(handle_));
}

void SweepPlayFiles() {
  // Only a system that went down while a play was under way leaves one: a file that no
  // running editor holds, opened alone, goes when it is closed.
  const std::wstring folder = PlayFolder();
  WIN32_FIND_DATAW found{};
  const HANDLE search = ::FindFirstFileW((folder + kPlayPrefix + L"*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    if (std::wstring(found.cFileName).size() != wcslen(kPlayPrefix) + kRandomChars ||
        (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)))
      continue;
    const HANDLE file = ::CreateFileW((folder + found.cFileName).c_str(), DELETE, 0, nullptr,
                                      OPEN_EXISTING,
                                      FILE_FLAG_DELETE_ON_CLOSE | FILE_FLAG_OPEN_REPARSE_POINT,
                                      nullptr);
    if (file != INVALID_HANDLE_VALUE) ::CloseHandle(file);
  } while (::FindNextFileW(search, &found));
  ::FindClose(search);
}

}  // namespace editor

/*
 * Converts text between UTF-8 and UTF-16 through the Windows API and turns Windows error codes
 * into errno values or readable words. The conversions first ask for the length, then fill a
 * string of that size. ErrorText leans on the errno mapping first and falls back to the system's
 * message, which it narrows to UTF-8. No state is kept between calls.
 */
#include "platform/windows/text.h"

#include <windows.h>

#include <cerrno>
#include <cstring>

namespace platform::windows {

std::wstring Widen(const std::string& text) {
  // A length of 0 is an error to the API, so empty text returns early.
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int wide = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
  std::wstring result(static_cast<size_t>(wide), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, result.data(), wide);
  return result;
}

std::string Narrow(const std::wstring& text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int narrow =
      ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  std::string result(static_cast<size_t>(narrow), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, result.data(), narrow, nullptr, nullptr);
  return result;
}

std::string WindowsPath(std::string path) {
  // Going byte by byte is sound in UTF-8: bytes of multibyte characters are 0x80 or above, never
  // '/'.
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

int ErrnoOf(unsigned long code) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH: return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT: return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return ENOSPC;
    case ERROR_FILENAME_EXCED_RANGE: return ENAMETOOLONG;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME: return EINVAL;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return EBUSY;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA: return EPIPE;
    default: return EIO;
  }
}

std::string ErrorText(unsigned long code) {
  // These codes are caught before the errno mapping, which would blur them: write protection would
  // read as EACCES, a plain refusal of permission.
  switch (code) {
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return "the file is in use by another program";
    case ERROR_WRITE_PROTECT: return "the disk is write-protected";
    default: break;
  }
  const int error = ErrnoOf(code);
  // EIO is the mapping's default, so here it means that no closer errno exists.
  if (error != EIO) return std::strerror(error);
  wchar_t* words = nullptr;
  const DWORD size = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&words), 0, nullptr);
  std::string text = size > 0 ? Narrow(std::wstring(words, size)) : std::string();
  // The system allocated this buffer, so it is freed here once its words are copied.
  if (words != nullptr) ::LocalFree(words);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' ||
                           text.back() == '.'))
    text.pop_back();
  if (text.empty()) text = "Windows error " + std::to_string(code);
  return text;
}

}  // namespace platform::windows

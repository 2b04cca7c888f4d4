// The real files beneath the numbered files on Windows: why a path cannot be read or
// replaced, and the replacement by a new file moved over the old one. Names are UTF-8 here
// and UTF-16 for the system.
#include <io.h>
#include <shlobj.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "platform/real_files.h"
#include "platform/windows/text.h"

namespace platform {
namespace {

using windows::ErrorText;
using windows::Widen;
using windows::WindowsPath;

// The numbered files keep sizes and positions within 31 bits.
constexpr int64_t kMaxFileBytes = std::numeric_limits<int32_t>::max();
// What follows ".NAME" in the name of a file being written.
constexpr char kNewMark[] = ".kardo-new-";
constexpr size_t kNewMarkSize = sizeof kNewMark - 1;
constexpr size_t kRandomChars = 6;

FileCheck Trouble(FileTrouble trouble, std::string message) {
  return FileCheck{trouble, std::move(message)};
}

// The trouble of a failed call, as "NAME: reason".
FileCheck FromError(DWORD code, const std::string& shown) {
  FileTrouble trouble = FileTrouble::kOther;
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE: trouble = FileTrouble::kNotFound; break;
    case ERROR_ACCESS_DENIED: trouble = FileTrouble::kPermission; break;
    case ERROR_WRITE_PROTECT: trouble = FileTrouble::kReadOnly; break;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: trouble = FileTrouble::kExists; break;
    case ERROR_FILE_TOO_LARGE: trouble = FileTrouble::kTooLarge; break;
    default: break;
  }
  return Trouble(trouble, shown + ": " + ErrorText(code));
}

size_t LastSeparator(const std::string& path) { return path.find_last_of("/\\"); }

std::string FolderOf(const std::string& path) {
  const size_t slash = LastSeparator(path);
  if (slash == std::string::npos) {
    // "C:name" lies in the current folder of drive C.
    if (path.size() >= 2 && path[1] == ':') return std::string{path[0], ':', '.'};
    return ".";
  }
  if (slash == 0 || (slash == 2 && path[1] == ':')) return path.substr(0, slash + 1);
  return path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const size_t slash = LastSeparator(path);
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (slash == std::string::npos && name.size() >= 2 && name[1] == ':') name.erase(0, 2);
  return name;
}

std::string Join(const std::string& folder, const std::string& name) {
  if (!folder.empty() && (folder.back() == '\\' || folder.back() == '/')) return folder + name;
  return folder + "\\" + name;
}

bool Attributes(const std::string& path, WIN32_FILE_ATTRIBUTE_DATA& data) {
  return ::GetFileAttributesExW(Widen(path).c_str(), GetFileExInfoStandard, &data) != 0;
}

// Why Attributes failed just now: a name that is not there, or the system's reason.
FileCheck AttributesTrouble(const std::string& shown) {
  const DWORD code = ::GetLastError();
  if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND)
    return Trouble(FileTrouble::kNotFound, shown + " does not exist");
  return FromError(code, shown);
}

// Whether `entry` is the name of a file that WriteFileAtomically made for `name`, or for a
// file named `name` followed by a full stop and more.
bool IsNewFileOf(const std::string& entry, const std::string& name) {
  const size_t lead = 1 + name.size();
  if (entry.size() < lead + kNewMarkSize + kRandomChars) return false;
  if (entry[0] != '.' || entry.compare(1, name.size(), name) != 0) return false;
  const size_t mark = entry.size() - kRandomChars - kNewMarkSize;
  if (entry.compare(mark, kNewMarkSize, kNewMark) != 0) return false;
  return mark == lead || entry[lead] == '.';
}

// Six characters for the name of a new file, from the clock and the process.
std::string RandomChars(unsigned attempt) {
  static const char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  LARGE_INTEGER now;
  ::QueryPerformanceCounter(&now);
  uint64_t seed = static_cast<uint64_t>(now.QuadPart) * 6364136223846793005u +
                  ::GetCurrentProcessId() * 1442695040888963407u + attempt;
  std::string chars;
  for (size_t i = 0; i < kRandomChars; ++i) {
    seed = seed * 6364136223846793005u + 1442695040888963407u;
    chars += kChars[(seed >> 33) % (sizeof kChars - 1)];
  }
  return chars;
}

// A new file for writing `target` beside it. It is open for nobody else but a rename
// (FILE_SHARE_DELETE), so no sweep takes it while it is written.
HANDLE CreateNewFile(const std::string& target, std::string& name) {
  const std::string folder = FolderOf(target);
  std::string base = ".";
  base += NameOf(target);
  base += kNewMark;
  for (unsigned attempt = 0; attempt < 8; ++attempt) {
    name = Join(folder, base + RandomChars(attempt));
    const HANDLE file = ::CreateFileW(Widen(name).c_str(), GENERIC_WRITE | DELETE,
                                      FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE || ::GetLastError() != ERROR_FILE_EXISTS) return file;
  }
  return INVALID_HANDLE_VALUE;
}

// Writes all of `data`; false with the last error set when the file took less.
bool WriteAll(HANDLE file, const std::string& data) {
  size_t done = 0;
  while (done < data.size()) {
    const DWORD part = static_cast<DWORD>(std::min<size_t>(data.size() - done, 1u << 30));
    DWORD written = 0;
    if (!::WriteFile(file, data.data() + done, part, &written, nullptr)) return false;
    if (written == 0) {
      ::SetLastError(ERROR_WRITE_FAULT);
      return false;
    }
    done += written;
  }
  return true;
}

// How a write names its file: over whatever `path` is, only where nothing is, or over a
// plain file of the program's own.
enum class Naming { kReplace, kNewName, kReplaceOwn };

FileCheck WriteUnder(const std::string& path, const std::string& data, Naming naming,
                     const std::string& shown) {
  WIN32_FILE_ATTRIBUTE_DATA old{};
  const bool exists = Attributes(path, old);
  if (exists && naming == Naming::kNewName)
    return Trouble(FileTrouble::kExists, shown + " exists already");
  if (exists && naming == Naming::kReplaceOwn) {
    FileCheck own = CheckOwnFile(path, shown);
    if (!own.Ok()) return own;
  }
  // What killed writes of the same file left goes first.
  SweepKilledWrites(path);

  std::string name;
  const HANDLE file = CreateNewFile(path, name);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD code = ::GetLastError();
    FileCheck check = FromError(code, shown);
    if (code == ERROR_ACCESS_DENIED) {
      check.message += " (the folder " + WindowsPath(FolderOf(path)) + " takes no new files)";
    } else {
      check.message = shown + ": cannot create a new file in " + WindowsPath(FolderOf(path)) +
                      ": " + ErrorText(code);
    }
    return check;
  }
  const std::wstring wide_name = Widen(name), wide_path = Widen(path);
  const auto fail = [&](DWORD code) {
    FILE_DISPOSITION_INFO gone{TRUE};
    ::SetFileInformationByHandle(file, FileDispositionInfo, &gone, sizeof gone);
    ::CloseHandle(file);
    ::DeleteFileW(wide_name.c_str());
    return FromError(code, shown);
  };
  if (!WriteAll(file, data)) return fail(::GetLastError());
  // The attributes of the file it replaces (hidden, archive and the like) go with it.
  if (exists) {
    FILE_BASIC_INFO basic{};
    if (::GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof basic)) {
      basic.FileAttributes = old.dwFileAttributes & ~FILE_ATTRIBUTE_READONLY;
      if (basic.FileAttributes == 0) basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
      ::SetFileInformationByHandle(file, FileBasicInfo, &basic, sizeof basic);
    }
  }
  if (!::FlushFileBuffers(file)) return fail(::GetLastError());
  // Moved while still open, so that no sweep takes it between the flush and the move.
  const DWORD flags =
      MOVEFILE_WRITE_THROUGH | (naming == Naming::kNewName ? 0 : MOVEFILE_REPLACE_EXISTING);
  if (!::MoveFileExW(wide_name.c_str(), wide_path.c_str(), flags)) {
    DWORD code = ::GetLastError();
    // A file that another program holds open without letting it go is refused as if access
    // were denied; said as what it is.
    if (code == ERROR_ACCESS_DENIED && exists) {
      const HANDLE held = ::CreateFileW(wide_path.c_str(), DELETE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT,
                                        nullptr);
      if (held == INVALID_HANDLE_VALUE) {
        if (::GetLastError() == ERROR_SHARING_VIOLATION) code = ERROR_SHARING_VIOLATION;
      } else {
        ::CloseHandle(held);
      }
    }
    return fail(code);
  }
  ::CloseHandle(file);
  return {};
}


}  // namespace

size_t WriteFully(int fd, const void* data, size_t size) {
  const char* bytes = static_cast<const char*>(data);
  size_t done = 0;
  while (done < size) {
    const unsigned part = static_cast<unsigned>(std::min<size_t>(size - done, 1u << 30));
    const int n = ::_write(fd, bytes + done, part);
    if (n <= 0) {
      if (n == 0) errno = EIO;
      break;
    }
    done += static_cast<size_t>(n);
  }
  return done;
}

FileCheck CheckFileToRead(const std::string& path, const std::string& shown) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!Attributes(path, data)) return AttributesTrouble(shown);
  if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
    return Trouble(FileTrouble::kFolder, shown + " is a folder, not a file");
  const int64_t size =
      (static_cast<int64_t>(data.nFileSizeHigh) << 32) | static_cast<int64_t>(data.nFileSizeLow);
  if (size > kMaxFileBytes) {
    return Trouble(FileTrouble::kTooLarge,
                   shown + " is too large: " + std::to_string(size) +
                       " bytes, more than the 2 GB (2147483647 bytes) a file can have here");
  }
  return {};
}

FileCheck CheckFileToReplace(const std::string& path, const std::string& shown) {
  if (path.empty()) return Trouble(FileTrouble::kNotFound, "no file name");
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (Attributes(path, data)) {
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
      return Trouble(FileTrouble::kFolder, shown + " is a folder, not a file");
    if (data.dwFileAttributes & FILE_ATTRIBUTE_READONLY)
      return Trouble(FileTrouble::kReadOnly, shown + " is read-only");
  } else if (const DWORD code = ::GetLastError();
             code != ERROR_FILE_NOT_FOUND) {
    if (code != ERROR_PATH_NOT_FOUND) return FromError(code, shown);
  }
  const std::string folder = FolderOf(path);
  WIN32_FILE_ATTRIBUTE_DATA dir{};
  if (!Attributes(folder, dir) || !(dir.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return Trouble(FileTrouble::kNotFound,
                   shown + ": the folder " + WindowsPath(folder) + " does not exist");
  }
  return {};
}

FileCheck WriteFileAtomically(const std::string& path, const std::string& data, bool replace,
                              const std::string& shown) {
  if (!replace) return WriteOwnFile(path, data, false, shown);
  FileCheck check = CheckFileToReplace(path, shown);
  if (!check.Ok()) return check;
  return WriteUnder(path, data, Naming::kReplace, shown);
}

FileCheck WriteOwnFile(const std::string& path, const std::string& data, bool replace_own,
                       const std::string& shown) {
  if (path.empty()) return Trouble(FileTrouble::kNotFound, "no file name");
  const std::string folder = FolderOf(path);
  WIN32_FILE_ATTRIBUTE_DATA dir{};
  if (!Attributes(folder, dir) || !(dir.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return Trouble(FileTrouble::kNotFound,
                   shown + ": the folder " + WindowsPath(folder) + " does not exist");
  }
  return WriteUnder(path, data, replace_own ? Naming::kReplaceOwn : Naming::kNewName, shown);
}

// A user's files on Windows are those in the user's folders, which others cannot write; a
// file is the program's own when it is a plain file, neither a link nor a folder.
FileCheck CheckOwnFile(const std::string& path, const std::string& shown) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!Attributes(path, data)) return AttributesTrouble(shown);
  if (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
    return Trouble(FileTrouble::kNotRegular, shown + " is a symbolic link; left alone");
  if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
    return Trouble(FileTrouble::kFolder, shown + " is a folder, not a file; left alone");
  return {};
}

FileCheck RemoveOwnFile(const std::string& path, const std::string& shown) {
  FileCheck check = CheckOwnFile(path, shown);
  if (!check.Ok()) return check;
  if (!::DeleteFileW(Widen(path).c_str()) && ::GetLastError() != ERROR_FILE_NOT_FOUND)
    return FromError(::GetLastError(), shown);
  return {};
}

int64_t OwnFileTime(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!Attributes(path, data) ||
      (data.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)))
    return -1;
  // Hundreds of nanoseconds since 1601.
  const uint64_t ticks = (uint64_t{data.ftLastWriteTime.dwHighDateTime} << 32) |
                         data.ftLastWriteTime.dwLowDateTime;
  return static_cast<int64_t>(ticks * 100);
}

std::string AbsolutePath(const std::string& path) {
  const std::wstring wide = Widen(path);
  const DWORD size = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (size == 0) return path;
  std::wstring full(size, L'\0');
  const DWORD done = ::GetFullPathNameW(wide.c_str(), size, full.data(), nullptr);
  if (done == 0 || done >= size) return path;
  full.resize(done);
  return windows::Narrow(full);
}

bool FolderTakesFiles(const std::string& path) {
  const std::string folder = FolderOf(AbsolutePath(path));
  WIN32_FILE_ATTRIBUTE_DATA dir{};
  if (!Attributes(folder, dir) || !(dir.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
    return false;
  // The permissions are the folder's access list: a file made and gone at once asks it.
  std::string probe;
  const HANDLE file = CreateNewFile(Join(folder, "probe"), probe);
  if (file == INVALID_HANDLE_VALUE) return false;
  FILE_DISPOSITION_INFO gone{TRUE};
  ::SetFileInformationByHandle(file, FileDispositionInfo, &gone, sizeof gone);
  ::CloseHandle(file);
  return true;
}

// %LOCALAPPDATA%\kardo: the state of this machine's runs, never roamed to another.
std::string StateFolder(bool make, std::string& error) {
  wchar_t* local = nullptr;
  std::wstring base;
  if (::SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_DEFAULT, nullptr, &local) == S_OK)
    base = local;
  ::CoTaskMemFree(local);
  if (base.empty()) {
    error = "Windows names no local application data folder";
    return std::string();
  }
  const std::string folder = windows::Narrow(base) + "\\kardo";
  if (!make) return folder;
  if (!::CreateDirectoryW(Widen(folder).c_str(), nullptr) &&
      ::GetLastError() != ERROR_ALREADY_EXISTS) {
    error = "cannot make " + folder + ": " + ErrorText(::GetLastError());
    return std::string();
  }
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!Attributes(folder, data) || !(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ||
      (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    error = folder + " is not a folder of this user's";
    return std::string();
  }
  return folder;
}

// As on other systems, with the drive's colon escaped too: Windows takes none in a name.
std::string StateFileName(const std::string& path) {
  std::string name;
  for (const char c : AbsolutePath(path)) {
    if (c == '%') {
      name += "%25";
    } else if (c == '/' || c == '\\') {
      name += "%2F";
    } else if (c == ':') {
      name += "%3A";
    } else {
      name += c;
    }
  }
  return name;
}

void SweepKilledWrites(const std::string& path) {
  if (path.empty()) return;
  const std::string folder = FolderOf(path), name = NameOf(path);
  WIN32_FIND_DATAW found{};
  const HANDLE search =
      ::FindFirstFileW(Widen(Join(folder, "." + name + "*" + kNewMark + "*")).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  std::vector<std::string> entries;
  do {
    const std::string entry = windows::Narrow(found.cFileName);
    if (!(found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) &&
        IsNewFileOf(entry, name))
      entries.push_back(entry);
  } while (::FindNextFileW(search, &found));
  ::FindClose(search);
  for (const std::string& entry : entries) {
    // A write under way holds the file open, sharing nothing but a rename; a killed one
    // held it only while it lived. Opened alone, the file goes when it is closed.
    const HANDLE file = ::CreateFileW(Widen(Join(folder, entry)).c_str(), DELETE, 0, nullptr,
                                      OPEN_EXISTING,
                                      FILE_FLAG_DELETE_ON_CLOSE | FILE_FLAG_OPEN_REPARSE_POINT,
                                      nullptr);
    if (file != INVALID_HANDLE_VALUE) ::CloseHandle(file);
  }
}

}  // namespace platform

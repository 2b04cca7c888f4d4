#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cwchar>

#include "platform/windows/text.h"

namespace platform::windows {
namespace {

// The descriptor's file at `offset`, its own position kept; false with errno set.
template <typename Transfer>
long long AtOffset(int fd, long long offset, Transfer transfer) {
  const long long was = ::_lseeki64(fd, 0, SEEK_CUR);
  if (was < 0 || ::_lseeki64(fd, offset, SEEK_SET) < 0) return -1;
  const long long done = transfer();
  const int error = errno;
  ::_lseeki64(fd, was, SEEK_SET);
  errno = error;
  return done;
}

// Standard input, output and error in binary mode from the start, as every file is: a
// trace or a listing on standard output has the same bytes as on any other system.
[[maybe_unused]] const bool binary_streams = [] {
  for (int fd = 0; fd <= 2; ++fd) ::_setmode(fd, _O_BINARY);
  return true;
}();

}  // namespace

long long ReadAt(int fd, void* data, size_t size, long long offset) {
  return AtOffset(fd, offset, [&] {
    return static_cast<long long>(::_read(fd, data, static_cast<unsigned>(size)));
  });
}

long long WriteAt(int fd, const void* data, size_t size, long long offset) {
  return AtOffset(fd, offset, [&] {
    return static_cast<long long>(::_write(fd, data, static_cast<unsigned>(size)));
  });
}

int Flush(int fd) {
  const HANDLE file = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
  if (file == INVALID_HANDLE_VALUE) {
    errno = EBADF;
    return -1;
  }
  if (::FlushFileBuffers(file)) return 0;
  errno = ErrnoOf(::GetLastError());
  return -1;
}

int Truncate(int fd, long long size) {
  const errno_t error = ::_chsize_s(fd, size);
  if (error == 0) return 0;
  errno = error;
  return -1;
}

int Access(const wchar_t* path, int mode) {
  const DWORD attributes = ::GetFileAttributesW(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    errno = ErrnoOf(::GetLastError());
    return -1;
  }
  // A read-only file takes no writing; a folder's read-only mark means nothing to Windows.
  if ((mode & W_OK) && (attributes & FILE_ATTRIBUTE_READONLY) &&
      !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    errno = EACCES;
    return -1;
  }
  return 0;
}

int Open(const wchar_t* path, int flags, int mode) {
  DWORD access = GENERIC_READ;
  if ((flags & (_O_WRONLY | _O_RDWR)) == _O_WRONLY) access = GENERIC_WRITE;
  if (flags & _O_RDWR) access = GENERIC_READ | GENERIC_WRITE;
  DWORD disposition = OPEN_EXISTING;
  if ((flags & _O_CREAT) && (flags & _O_EXCL)) {
    disposition = CREATE_NEW;
  } else if (flags & _O_CREAT) {
    disposition = (flags & _O_TRUNC) ? CREATE_ALWAYS : OPEN_ALWAYS;
  } else if (flags & _O_TRUNC) {
    disposition = TRUNCATE_EXISTING;
  }
  const DWORD attributes = (flags & _O_CREAT) && !(mode & 0200) ? FILE_ATTRIBUTE_READONLY
                                                                 : FILE_ATTRIBUTE_NORMAL;
  const HANDLE file = ::CreateFileW(path, access,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, disposition, attributes, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    errno = ErrnoOf(::GetLastError());
    return -1;
  }
  const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(file),
                                   flags & (_O_RDONLY | _O_WRONLY | _O_RDWR | _O_APPEND |
                                            _O_BINARY | _O_TEXT));
  if (fd < 0) ::CloseHandle(file);
  return fd;
}

int Open(const char* path, int flags, int mode) { return Open(Widen(path).c_str(), flags, mode); }

}  // namespace platform::windows

// The C library's conversions between multibyte and wide characters, which the C++
// library's narrow-to-wide conversion of file names (std::filesystem::path) goes through,
// take UTF-8, the process's code page, and not the "C" locale's single bytes; the build
// links them in the place of the C library's (-Wl,--wrap). Characters beyond the Basic
// Multilingual Plane, which take two UTF-16 units, are refused (EILSEQ).
extern "C" size_t __wrap_mbrtowc(wchar_t* wide, const char* text, size_t size, mbstate_t*) {
  if (text == nullptr) return 0;
  if (size == 0) return static_cast<size_t>(-2);
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  unsigned value = bytes[0];
  size_t length = 1;
  if (value >= 0x80) {
    if (value >= 0xC2 && value <= 0xDF) {
      length = 2, value &= 0x1F;
    } else if (value >= 0xE0 && value <= 0xEF) {
      length = 3, value &= 0x0F;
    } else {
      errno = EILSEQ;
      return static_cast<size_t>(-1);
    }
    if (size < length) {
      // A sequence cut short; mbrtowc's callers here always hand the whole name.
      errno = EILSEQ;
      return static_cast<size_t>(-1);
    }
    for (size_t i = 1; i < length; ++i) {
      if ((bytes[i] & 0xC0) != 0x80) {
        errno = EILSEQ;
        return static_cast<size_t>(-1);
      }
      value = value << 6 | (bytes[i] & 0x3F);
    }
    if ((length == 3 && value < 0x800) || (value >= 0xD800 && value <= 0xDFFF)) {
      errno = EILSEQ;
      return static_cast<size_t>(-1);
    }
  }
  if (wide != nullptr) *wide = static_cast<wchar_t>(value);
  return value == 0 ? 0 : length;
}

extern "C" size_t __wrap_wcrtomb(char* text, wchar_t wide, mbstate_t*) {
  char spare[4];
  if (text == nullptr) text = spare, wide = 0;
  const unsigned value = static_cast<unsigned>(wide) & 0xFFFF;
  if (value >= 0xD800 && value <= 0xDFFF) {
    errno = EILSEQ;
    return static_cast<size_t>(-1);
  }
  if (value < 0x80) {
    text[0] = static_cast<char>(value);
    return 1;
  }
  if (value < 0x800) {
    text[0] = static_cast<char>(0xC0 | value >> 6);
    text[1] = static_cast<char>(0x80 | (value & 0x3F));
    return 2;
  }
  text[0] = static_cast<char>(0xE0 | value >> 12);
  text[1] = static_cast<char>(0x80 | (value >> 6 & 0x3F));
  text[2] = static_cast<char>(0x80 | (value & 0x3F));
  return 3;
}

int access(const char* path, int mode) {
  return platform::windows::Access(platform::windows::Widen(path).c_str(), mode);
}

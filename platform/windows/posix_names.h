// Given to every file of a Windows build before its own lines: the few POSIX names that the
// files shared by every system use and that Windows' C library lacks or spells otherwise.
// Names are UTF-8 throughout, which the programs' manifest makes the code page of the
// process, so the C library's own calls take them as they stand.
#pragma once

#ifdef __cplusplus
// The C library's open() and access() are declared under other names, so that the ones
// below take theirs.
#define open kardo_crt_open
#define access kardo_crt_access
#include <errno.h>
#include <fcntl.h>
#include <io.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#undef open
#undef access

// Every file is opened in binary mode: a trace, a recording or a level has the same bytes as
// on any other system. Descriptors are never inherited by the programs a run starts.
#undef O_CLOEXEC
#define O_CLOEXEC _O_BINARY
#ifndef O_NOFOLLOW
#define O_NOFOLLOW 0
#endif
#ifndef O_NONBLOCK
#define O_NONBLOCK 0
#endif
#ifndef O_DIRECTORY
#define O_DIRECTORY 0
#endif
// No symbolic links, sockets or hang-up on this side.
#ifndef S_ISLNK
#define S_ISLNK(mode) 0
#endif
#ifndef S_ISSOCK
#define S_ISSOCK(mode) 0
#endif
#ifndef SIGHUP
#define SIGHUP 1
#endif
#ifndef EOVERFLOW
#define EOVERFLOW 132
#endif

namespace platform::windows {
long long ReadAt(int fd, void* data, size_t size, long long offset);
long long WriteAt(int fd, const void* data, size_t size, long long offset);
int Flush(int fd);
int Truncate(int fd, long long size);
int Access(const wchar_t* path, int mode);
int Open(const wchar_t* path, int flags, int mode);
int Open(const char* path, int flags, int mode);
}  // namespace platform::windows

inline long long pread(int fd, void* data, size_t size, long long offset) {
  return platform::windows::ReadAt(fd, data, size, offset);
}
inline long long pwrite(int fd, const void* data, size_t size, long long offset) {
  return platform::windows::WriteAt(fd, data, size, offset);
}
inline int fsync(int fd) { return platform::windows::Flush(fd); }
inline int ftruncate(int fd, long long size) { return platform::windows::Truncate(fd, size); }
// Files are opened so that others may read, write, rename and remove them while they are
// open, as on the other systems; paths from std::filesystem are UTF-16 here.
inline int open(const char* path, int flags, int mode = 0666) {
  return platform::windows::Open(path, flags, mode);
}
inline int open(const wchar_t* path, int flags, int mode = 0666) {
  return platform::windows::Open(path, flags, mode);
}
inline int lstat(const char* path, struct stat* info) { return stat(path, info); }
inline unsigned geteuid() { return 0; }
// The C library's access() rejects X_OK; a folder's "search" permission is its reading.
inline int access(const wchar_t* path, int mode) {
  return platform::windows::Access(path, mode);
}
int access(const char* path, int mode);
typedef int sigset_t_kardo;
inline int sigemptyset(sigset_t_kardo* set) { return *set = 0; }
inline int sigaddset(sigset_t_kardo* set, int number) { return *set |= 1 << number, 0; }
#define sigset_t sigset_t_kardo
#endif

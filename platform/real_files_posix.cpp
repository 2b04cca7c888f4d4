// The real files beneath the numbered files: why a path cannot be read or replaced, and
// the replacement by a new file renamed over the old one.
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "platform/real_files.h"

namespace platform {
namespace {

// The most symbolic links followed in a row, as the kernel allows.
constexpr int kMaxLinks = 40;
// The numbered files keep sizes and positions within 31 bits.
constexpr int64_t kMaxFileBytes = std::numeric_limits<int32_t>::max();
// What follows ".NAME" in the name of a file being written.
constexpr char kNewMark[] = ".kardo-new-";
constexpr size_t kNewMarkSize = sizeof kNewMark - 1;
constexpr size_t kRandomChars = 6;

FileCheck Trouble(FileTrouble trouble, std::string message) {
  return FileCheck{trouble, std::move(message)};
}

// The trouble of a failed system call, as "NAME: reason".
FileCheck FromErrno(int error, const std::string& shown) {
  FileTrouble trouble = FileTrouble::kOther;
  switch (error) {
    case ENOENT:
    case ENOTDIR: trouble = FileTrouble::kNotFound; break;
    case EACCES:
    case EPERM: trouble = FileTrouble::kPermission; break;
    case ELOOP: trouble = FileTrouble::kLinkLoop; break;
    case EFBIG:
    case EOVERFLOW: trouble = FileTrouble::kTooLarge; break;
    case EROFS: trouble = FileTrouble::kReadOnly; break;
    case EEXIST: trouble = FileTrouble::kExists; break;
    default: break;
  }
  return Trouble(trouble, shown + ": " + std::strerror(error));
}

// What a file that is not a regular one is; Ok() for a regular file.
FileCheck KindTrouble(mode_t mode, const std::string& shown) {
  if (S_ISREG(mode)) return {};
  if (S_ISDIR(mode)) return Trouble(FileTrouble::kFolder, shown + " is a folder, not a file");
  const char* kind = "not a regular file";
  if (S_ISFIFO(mode)) kind = "a named pipe (FIFO), not a regular file";
  if (S_ISCHR(mode)) kind = "a character device, not a regular file";
  if (S_ISBLK(mode)) kind = "a block device, not a regular file";
  if (S_ISSOCK(mode)) kind = "a socket, not a regular file";
  return Trouble(FileTrouble::kNotRegular, shown + " is " + kind);
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Follows the symbolic links of `path` itself (the folders on the way are the kernel's to
// follow) to the file that a write would reach, which need not exist. 0, or the errno.
int FollowLinks(const std::string& path, std::string& target) {
  target = path;
  for (int hops = 0; hops <= kMaxLinks; ++hops) {
    struct stat st {};
    if (::lstat(target.c_str(), &st) != 0) return errno == ENOENT ? 0 : errno;
    if (!S_ISLNK(st.st_mode)) return 0;
    std::vector<char> buffer(4096);
    const ssize_t n = ::readlink(target.c_str(), buffer.data(), buffer.size());
    if (n < 0) return errno;
    if (static_cast<size_t>(n) >= buffer.size()) return ENAMETOOLONG;
    const std::string link(buffer.data(), static_cast<size_t>(n));
    target = link[0] == '/' ? link : FolderOf(target) + "/" + link;
  }
  return ELOOP;
}

bool CanAccess(const std::string& path, int mode) {
  return ::faccessat(AT_FDCWD, path.c_str(), mode, AT_EACCESS) == 0;
}

// A new file for writing `target` beside it, held under an exclusive lock so that no sweep
// takes it while it is written. -1 with errno set when none can be made.
int CreateNewFile(const std::string& target, std::string& name) {
  const std::string pattern =
      FolderOf(target) + "/." + NameOf(target) + kNewMark + std::string(kRandomChars, 'X');
  for (int attempt = 0; attempt < 3; ++attempt) {
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    const int fd = ::mkostemp(buffer.data(), O_CLOEXEC);
    if (fd < 0) return -1;
    name = buffer.data();
    // A sweep may have taken the file between its making and the lock: then make another.
    struct stat held {}, named {};
    if (::flock(fd, LOCK_EX) == 0 && ::fstat(fd, &held) == 0 &&
        ::stat(name.c_str(), &named) == 0 && held.st_ino == named.st_ino &&
        held.st_dev == named.st_dev) {
      return fd;
    }
    ::close(fd);
  }
  errno = EAGAIN;
  return -1;
}

// Renames `from` to `to` only where `to` does not exist.
int RenameNoReplace(const std::string& from, const std::string& to) {
#ifdef RENAME_NOREPLACE
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return -1;
#endif
  // A file system without that rename: a second name, then the first one goes.
  if (::link(from.c_str(), to.c_str()) != 0) return -1;
  ::unlink(from.c_str());
  return 0;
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

}  // namespace

size_t WriteFully(int fd, const void* data, size_t size) {
  const char* bytes = static_cast<const char*>(data);
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd, bytes + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      break;
    }
    done += static_cast<size_t>(n);
  }
  return done;
}

FileCheck CheckFileToRead(const std::string& path, const std::string& shown) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    const int error = errno;
    struct stat link {};
    if (error == ENOENT && ::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
      return Trouble(FileTrouble::kNotFound,
                     shown + " is a symbolic link to a file that does not exist");
    }
    if (error == ENOENT) return Trouble(FileTrouble::kNotFound, shown + " does not exist");
    return FromErrno(error, shown);
  }
  FileCheck kind = KindTrouble(st.st_mode, shown);
  if (!kind.Ok()) return kind;
  if (!CanAccess(path, R_OK)) return FromErrno(errno, shown);
  if (st.st_size > kMaxFileBytes) {
    return Trouble(FileTrouble::kTooLarge,
                   shown + " is too large: " + std::to_string(st.st_size) +
                       " bytes, more than the 2 GB (2147483647 bytes) a file can have here");
  }
  return {};
}

FileCheck CheckFileToReplace(const std::string& path, const std::string& shown) {
  if (path.empty()) return Trouble(FileTrouble::kNotFound, "no file name");
  std::string target;
  if (const int error = FollowLinks(path, target)) return FromErrno(error, shown);
  struct stat st {};
  if (::stat(target.c_str(), &st) == 0) {
    FileCheck kind = KindTrouble(st.st_mode, shown);
    if (!kind.Ok()) return kind;
    if ((st.st_mode & 0222) == 0) return Trouble(FileTrouble::kReadOnly, shown + " is read-only");
  } else if (errno != ENOENT) {
    return FromErrno(errno, shown);
  }
  const std::string folder = FolderOf(target);
  struct stat dir {};
  if (::stat(folder.c_str(), &dir) != 0 || !S_ISDIR(dir.st_mode)) {
    return Trouble(FileTrouble::kNotFound,
                   shown + ": the folder " + folder + " does not exist");
  }
  if (!CanAccess(folder, W_OK | X_OK)) {
    const int error = errno;
    FileCheck check = FromErrno(error, shown);
    if (error == EACCES || error == EPERM)
      check.message += " (the folder " + folder + " takes no new files)";
    return check;
  }
  return {};
}

FileCheck WriteFileAtomically(const std::string& path, const std::string& data, bool replace,
                              const std::string& shown) {
  FileCheck check = CheckFileToReplace(path, shown);
  if (!check.Ok()) return check;
  std::string target;
  if (const int error = FollowLinks(path, target)) return FromErrno(error, shown);
  struct stat old {};
  const bool exists = ::stat(target.c_str(), &old) == 0;
  if (exists && !replace) return Trouble(FileTrouble::kExists, shown + " exists already");
  // What killed writes of the same file left goes first.
  SweepKilledWrites(target);

  std::string name;
  const int fd = CreateNewFile(target, name);
  if (fd < 0) {
    const int error = errno;
    FileCheck check = FromErrno(error, shown);
    check.message = shown + ": cannot create a new file in " + FolderOf(target) + ": " +
                    std::strerror(error);
    return check;
  }
  const auto fail = [&](int error) {
    ::unlink(name.c_str());
    ::close(fd);
    return FromErrno(error, shown);
  };
  if (WriteFully(fd, data.data(), data.size()) != data.size()) return fail(errno);
  // The permissions of the file it replaces, or what the user's file-creation mask leaves
  // of read and write for everyone.
  mode_t mode = 0;
  if (exists) {
    mode = old.st_mode & 07777;
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  if (::fchmod(fd, mode) != 0) return fail(errno);
  // The owner and group go with the file where the system lets them; where it does not (a
  // user saving another user's file in a folder of theirs), the file becomes the saver's.
  if (exists && (old.st_uid != ::geteuid() || old.st_gid != ::getegid())) {
    if (::fchown(fd, old.st_uid, old.st_gid) != 0 &&
        ::fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) {
      // Neither: the new file is the saver's own.
    }
    // The owner's change clears the set-id bits; they come back where they were.
    ::fchmod(fd, mode);
  }
  if (::fsync(fd) != 0) return fail(errno);
  // A late write error shows at the close, which must come before the rename; a second
  // descriptor keeps the lock until the file has its name.
  const int holder = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (::close(fd) != 0) {
    const int error = errno;
    ::unlink(name.c_str());
    if (holder >= 0) ::close(holder);
    return FromErrno(error, shown);
  }
  const int renamed = replace ? ::rename(name.c_str(), target.c_str())
                              : RenameNoReplace(name.c_str(), target.c_str());
  const int rename_error = errno;
  if (renamed != 0) ::unlink(name.c_str());
  // The data were flushed and closed once already: nothing this close says matters now.
  if (holder >= 0) ::close(holder);
  if (renamed != 0) return FromErrno(rename_error, shown);
  // The new name is on the disk once the folder is; a failure here loses nothing that was
  // there before, so it is not reported.
  const int dir = ::open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return {};
}

void SweepKilledWrites(const std::string& path) {
  std::string target;
  if (path.empty() || FollowLinks(path, target) != 0) return;
  const std::string folder = FolderOf(target), name = NameOf(target);
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return;
  std::vector<std::string> found;
  while (const dirent* entry = ::readdir(dir)) {
    if (IsNewFileOf(entry->d_name, name)) found.emplace_back(entry->d_name);
  }
  ::closedir(dir);
  for (const std::string& entry : found) {
    const std::string file = folder + "/" + entry;
    const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    // A write under way holds its lock; a killed one held it only while it lived.
    struct stat held {}, named {};
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &held) == 0 &&
        S_ISREG(held.st_mode) && ::lstat(file.c_str(), &named) == 0 &&
        held.st_ino == named.st_ino && held.st_dev == named.st_dev) {
      ::unlink(file.c_str());
    }
    ::close(fd);
  }
}

}  // namespace platform

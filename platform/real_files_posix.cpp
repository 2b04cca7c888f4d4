// The real files beneath the numbered files: why a path cannot be read or replaced, and
// the replacement by a new file renamed over the old one.
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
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

// A symbolic link that the kernel's rule for sticky folders would not follow: one in a
// sticky folder that others can write, owned neither by the running user nor by the
// folder's owner (a name planted there by another user). Whatever the kernel's setting,
// such a link is not followed here.
bool UntrustedLink(const std::string& link, const struct stat& st) {
  struct stat folder {};
  if (::stat(FolderOf(link).c_str(), &folder) != 0) return false;
  const bool open_sticky = (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
  return open_sticky && st.st_uid != ::geteuid() && st.st_uid != folder.st_uid;
}

// The errno-like result of FollowLinks for a link refused by UntrustedLink.
constexpr int kUntrustedLink = -1;

// Follows the symbolic links of `path` itself (the folders on the way are the kernel's to
// follow) to the file that a write would reach, which need not exist. 0, the errno, or
// kUntrustedLink with `target` the link refused.
int FollowLinks(const std::string& path, std::string& target) {
  target = path;
  for (int hops = 0; hops <= kMaxLinks; ++hops) {
    struct stat st {};
    if (::lstat(target.c_str(), &st) != 0) return errno == ENOENT ? 0 : errno;
    if (!S_ISLNK(st.st_mode)) return 0;
    if (UntrustedLink(target, st)) return kUntrustedLink;
    std::vector<char> buffer(4096);
    const ssize_t n = ::readlink(target.c_str(), buffer.data(), buffer.size());
    if (n < 0) return errno;
    if (static_cast<size_t>(n) >= buffer.size()) return ENAMETOOLONG;
    const std::string link(buffer.data(), static_cast<size_t>(n));
    target = link[0] == '/' ? link : FolderOf(target) + "/" + link;
  }
  return ELOOP;
}

// The trouble of a FollowLinks result that is not 0.
FileCheck FollowTrouble(int error, const std::string& refused, const std::string& shown) {
  if (error != kUntrustedLink) return FromErrno(error, shown);
  struct stat st {};
  ::lstat(refused.c_str(), &st);
  const std::string which = refused == shown || NameOf(refused) == shown
                                ? shown
                                : shown + " (through " + refused + ")";
  return Trouble(FileTrouble::kPermission,
                 which + " is a symbolic link of another user (uid " +
                     std::to_string(st.st_uid) + ") in " + FolderOf(AbsolutePath(refused)) +
                     ", a sticky folder that others can write; it is not followed");
}

bool CanAccess(const std::string& path, int mode) {
  return ::faccessat(AT_FDCWD, path.c_str(), mode, AT_EACCESS) == 0;
}

// The mode a new file has from its lock until its first byte: the sweep's sign that it
// was locked, so that, empty and unlocked, it was left by a killed write. mkostemp makes
// files 0600; the final mode comes once the data are written.
constexpr mode_t kLockedMark = 0400;

// A new file for writing `target` beside it, held under an exclusive lock so that no sweep
// takes it while it is written, and marked (kLockedMark) as locked. mkostemp makes the name
// with O_EXCL: a link or file already there is never followed nor taken. -1 with errno set
// when none can be made.
int CreateNewFile(const std::string& target, std::string& name) {
  const std::string pattern = FolderOf(target) + "/." + NameOf(target) + kNewMark +
                              std::string(kRandomChars, 'X');
  for (int attempt = 0; attempt < 3; ++attempt) {
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    const int fd = ::mkostemp(buffer.data(), O_CLOEXEC);
    if (fd < 0) return -1;
    name = buffer.data();
    // A sweep may have taken the file between its making and the lock: then make another.
    struct stat held {}, named {};
    if (::flock(fd, LOCK_EX) == 0 && ::fstat(fd, &held) == 0 &&
        ::lstat(name.c_str(), &named) == 0 && held.st_ino == named.st_ino &&
        held.st_dev == named.st_dev && ::fchmod(fd, kLockedMark) == 0) {
      return fd;
    }
    ::close(fd);
  }
  errno = EAGAIN;
  return -1;
}

// Renames `from` to `to` only where nothing has the name `to`, not even a dangling link.
int RenameNoReplace(const std::string& from, const std::string& to) {
#ifdef RENAME_NOREPLACE
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return -1;
#endif
  // A file system without that rename: a second name (link() makes it only where the name
  // is free, and follows no link there), then the first one goes. The first is the new file
  // this process made and still holds locked: no check is needed.
  if (::link(from.c_str(), to.c_str()) != 0) return -1;
  ::unlink(from.c_str());
  return 0;
}

// Whether `entry` is exactly the name of a file that WriteFileAtomically or WriteOwnFile
// made for `name` (".NAME.kardo-new-XXXXXX") or for one of its recovery files
// (".NAME.recovered.kardo-new-XXXXXX", ".NAME.recovered-N.kardo-new-XXXXXX").
bool IsNewFileOf(const std::string& entry, const std::string& name) {
  const size_t lead = 1 + name.size();
  if (entry.size() < lead + kNewMarkSize + kRandomChars) return false;
  if (entry[0] != '.' || entry.compare(1, name.size(), name) != 0) return false;
  const size_t mark = entry.size() - kRandomChars - kNewMarkSize;
  if (entry.compare(mark, kNewMarkSize, kNewMark) != 0) return false;
  for (size_t i = mark + kNewMarkSize; i < entry.size(); ++i) {
    const char c = entry[i];
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
      return false;
  }
  const std::string middle = entry.substr(lead, mark - lead);
  if (middle.empty() || middle == ".recovered") return true;
  constexpr char kNumbered[] = ".recovered-";
  constexpr size_t kNumberedSize = sizeof kNumbered - 1;
  if (middle.compare(0, kNumberedSize, kNumbered) != 0 || middle.size() == kNumberedSize ||
      middle[kNumberedSize] == '0')
    return false;
  for (size_t i = kNumberedSize; i < middle.size(); ++i)
    if (middle[i] < '0' || middle[i] > '9') return false;
  return middle != ".recovered-1";
}

// How long a new file may stay empty, unlocked and unmarked while its save is under way:
// between its making and its lock. A file with bytes in it, or with the mark, was locked.
constexpr int64_t kYoungSeconds = 60;

// Removes what killed writes left in `folder` for the file `name` there.
void SweepFolder(const std::string& folder, const std::string& name) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return;
  std::vector<std::string> found;
  while (const dirent* entry = ::readdir(dir)) {
    if (IsNewFileOf(entry->d_name, name)) found.emplace_back(entry->d_name);
  }
  ::closedir(dir);
  if (found.empty()) return;
  const uid_t me = ::geteuid();
  const time_t now = ::time(nullptr);
  for (const std::string& entry : found) {
    const std::string file = folder + "/" + entry;
    // Only a plain file of this user: another user's file of that name is theirs, a link is
    // never followed, and neither is opened.
    struct stat named {};
    if (::lstat(file.c_str(), &named) != 0 || !S_ISREG(named.st_mode) || named.st_uid != me)
      continue;
    const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    // A write under way holds its lock; a killed one held it only while it lived.
    struct stat held {};
    // The same inode as the name checked above: the same owner.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &held) == 0 &&
        S_ISREG(held.st_mode) && held.st_ino == named.st_ino && held.st_dev == named.st_dev &&
        (held.st_size > 0 || (held.st_mode & 07777) == kLockedMark ||
         now - held.st_mtime > kYoungSeconds)) {
      // Still the file that was checked: the lock is held and the inode is the name's.
      struct stat again {};
      if (::lstat(file.c_str(), &again) == 0 && again.st_ino == held.st_ino &&
          again.st_dev == held.st_dev)
        ::unlink(file.c_str());
    }
    ::close(fd);
  }
}

// How a new file takes its name.
enum class Naming : uint8_t {
  kReplace,     // over whatever file has the name (a followed level)
  kNewName,     // only where nothing has the name
  kReplaceOwn,  // where nothing has it, or over a plain file of the running user
};

// Writes `data` to a new file beside `target` and gives it the name `target` as `naming`
// allows. `target` is not followed: the caller has resolved any link it was to follow.
FileCheck WriteUnder(const std::string& target, const std::string& data, Naming naming,
                     const std::string& shown) {
  struct stat old {};
  bool exists = false;
  if (naming == Naming::kReplace) {
    exists = ::stat(target.c_str(), &old) == 0;
  } else if (::lstat(target.c_str(), &old) == 0) {
    exists = true;
    if (naming == Naming::kNewName) return Trouble(FileTrouble::kExists, shown + " exists already");
    FileCheck own = CheckOwnFile(target, shown);
    if (!own.Ok()) return own;
  }
  // What killed writes of the same file left goes first.
  SweepFolder(FolderOf(target), NameOf(target));

  std::string name;
  const int fd = CreateNewFile(target, name);
  if (fd < 0) {
    const int error = errno;
    FileCheck check = FromErrno(error, shown);
    check.message = shown + ": cannot create a new file in " + FolderOf(target) + ": " +
                    std::strerror(error);
    return check;
  }
  // The new file is this process's own, made by mkostemp (O_EXCL) and locked: removing it
  // by its name on a failure needs no further check.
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
    ::unlink(name.c_str());  // this process's own new file, as above
    if (holder >= 0) ::close(holder);
    return FromErrno(error, shown);
  }
  // rename() replaces the name itself and follows no link there: a link planted after the
  // checks is replaced, its target untouched.
  const int renamed = naming == Naming::kReplace || (naming == Naming::kReplaceOwn && exists)
                          ? ::rename(name.c_str(), target.c_str())
                          : RenameNoReplace(name, target);
  const int rename_error = errno;
  if (renamed != 0) ::unlink(name.c_str());  // this process's own new file, as above
  // The data were flushed and closed once already: nothing this close says matters now.
  if (holder >= 0) ::close(holder);
  if (renamed != 0) {
    if (rename_error == EEXIST) return Trouble(FileTrouble::kExists, shown + " exists already");
    return FromErrno(rename_error, shown);
  }
  // The new name is on the disk once the folder is; a failure here loses nothing that was
  // there before, so it is not reported.
  const int dir = ::open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return {};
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
  std::string target;
  if (const int error = FollowLinks(path, target); error == kUntrustedLink)
    return FollowTrouble(error, target, shown);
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
  if (const int error = FollowLinks(path, target)) return FollowTrouble(error, target, shown);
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
  if (!replace) return WriteOwnFile(path, data, false, shown);
  FileCheck check = CheckFileToReplace(path, shown);
  if (!check.Ok()) return check;
  std::string target;
  if (const int error = FollowLinks(path, target)) return FollowTrouble(error, target, shown);
  return WriteUnder(target, data, Naming::kReplace, shown);
}

FileCheck WriteOwnFile(const std::string& path, const std::string& data, bool replace_own,
                       const std::string& shown) {
  if (path.empty()) return Trouble(FileTrouble::kNotFound, "no file name");
  const std::string folder = FolderOf(path);
  struct stat dir {};
  if (::stat(folder.c_str(), &dir) != 0 || !S_ISDIR(dir.st_mode)) {
    return Trouble(FileTrouble::kNotFound,
                   shown + ": the folder " + folder + " does not exist");
  }
  return WriteUnder(path, data, replace_own ? Naming::kReplaceOwn : Naming::kNewName, shown);
}

FileCheck CheckOwnFile(const std::string& path, const std::string& shown) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return Trouble(FileTrouble::kNotFound, shown + " does not exist");
    return FromErrno(errno, shown);
  }
  if (S_ISLNK(st.st_mode))
    return Trouble(FileTrouble::kNotRegular, shown + " is a symbolic link; left alone");
  if (!S_ISREG(st.st_mode)) {
    FileCheck kind = KindTrouble(st.st_mode, shown);
    kind.message += "; left alone";
    return kind;
  }
  if (st.st_uid != ::geteuid())
    return Trouble(FileTrouble::kPermission, shown + " belongs to another user; left alone");
  return {};
}

FileCheck RemoveOwnFile(const std::string& path, const std::string& shown) {
  FileCheck check = CheckOwnFile(path, shown);
  if (!check.Ok()) return check;
  // Checked just before: in a sticky folder no other user can put another file under a
  // name of this user's, and elsewhere only those who may write the folder can.
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) return FromErrno(errno, shown);
  return {};
}

int64_t OwnFileTime(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
    return -1;
  return int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec;
}

std::string AbsolutePath(const std::string& path) {
  const std::string folder = FolderOf(path);
  std::vector<char> resolved(PATH_MAX + 1);
  if (::realpath(folder.c_str(), resolved.data()) != nullptr) {
    std::string absolute = resolved.data();
    if (absolute != "/") absolute += '/';
    return absolute + NameOf(path);
  }
  if (!path.empty() && path[0] == '/') return path;
  std::vector<char> here(PATH_MAX + 1);
  if (::getcwd(here.data(), here.size()) == nullptr) return path;
  return std::string(here.data()) + "/" + path;
}

bool FolderTakesFiles(const std::string& path) {
  const std::string absolute = AbsolutePath(path);
  const std::string folder = FolderOf(absolute);
  // The devices' folder holds what the system makes, not files of a user's.
  if (folder == "/dev" || folder.compare(0, 5, "/dev/") == 0) return false;
  struct statvfs fs {};
  if (::statvfs(folder.c_str(), &fs) == 0 && (fs.f_flag & ST_RDONLY) != 0) return false;
  return CanAccess(folder, W_OK | X_OK);
}

std::string StateFolder(bool make, std::string& error) {
  std::string base;
  const char* state = std::getenv("XDG_STATE_HOME");
  const char* home = std::getenv("HOME");
  // Only an absolute path counts, as the base directory rules say.
  if (state != nullptr && state[0] == '/') {
    base = state;
  } else if (home != nullptr && home[0] == '/') {
    base = std::string(home) + "/.local/state";
  } else {
    error = "neither XDG_STATE_HOME nor HOME names a folder";
    return std::string();
  }
  const std::string folder = base + "/kardo";
  if (!make) return folder;
  // Made as needed, for this user only. mkdir makes a folder new or fails; whatever stood
  // there already must prove to be a folder of this user's below, not followed.
  for (size_t slash = 1; slash != std::string::npos;) {
    slash = folder.find('/', slash + 1);
    const std::string part = folder.substr(0, slash);
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
      error = "cannot make " + part + ": " + std::strerror(errno);
      return std::string();
    }
  }
  struct stat st {};
  if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) {
    error = folder + " is not a folder of this user's";
    return std::string();
  }
  return folder;
}

std::string StateFileName(const std::string& path) {
  std::string name;
  for (const char c : AbsolutePath(path)) {
    if (c == '%') {
      name += "%25";
    } else if (c == '/') {
      name += "%2F";
    } else {
      name += c;
    }
  }
  return name;
}

void SweepKilledWrites(const std::string& path) {
  if (path.empty()) return;
  // The recovery files lie beside the name the user gave; a save goes beside the file that
  // name leads to, when it is a link that may be followed.
  SweepFolder(FolderOf(path), NameOf(path));
  std::string target;
  if (FollowLinks(path, target) != 0 || target == path) return;
  SweepFolder(FolderOf(target), NameOf(target));
}

}  // namespace platform

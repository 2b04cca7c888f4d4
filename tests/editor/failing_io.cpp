// Loaded into a program with LD_PRELOAD, this makes one kind of call fail for files in one
// folder, as a disk or a network file system can make it fail, so that a test can see what
// the program leaves behind. Set in the environment:
//   KARDO_FAIL_CALL    "close": closing a file opened for writing there fails with EIO
//                      (the file is closed all the same, as after a late write error);
//                      "rename": a rename whose new name lies there fails with EIO and
//                      changes nothing;
//                      "pread": every read at an offset of a file there after the first
//                      fails with EIO, as a disk that fails part-way through a file does.
//   KARDO_FAIL_FOLDER  the folder, as an absolute path without a trailing slash.
//   KARDO_FAIL_LOG     a file outside the folder that gets one line per failure made.
// It also watches the calls on files there, with or without a failure:
//   KARDO_CALL_LOG     a file outside the folder that gets a line per call made on a file
//                      directly in the folder, or on the folder itself ("."), in order:
//                      "flock NAME LOCK_EX" (or LOCK_SH, LOCK_UN, with "|LOCK_NB"),
//                      "write NAME", "fsync NAME", "close NAME", "rename OLD NEW".
//   KARDO_STOP_CALL    one of those calls ("flock", "write", "fsync", "close", "rename"):
//                      right before the KARDO_STOP_COUNTth such call there (1 when not
//                      set), the program stops itself with SIGSTOP, so that a test can see
//                      the files as they stand at that moment, and kill or continue it.
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace {

bool Wanted(const char* call) {
  const char* wanted = getenv("KARDO_FAIL_CALL");
  return wanted != nullptr && strcmp(wanted, call) == 0;
}

// Whether `path` (absolute, resolved) names an entry directly inside the folder.
bool InFolder(const std::string& path) {
  const char* folder = getenv("KARDO_FAIL_FOLDER");
  if (folder == nullptr) return false;
  const std::string prefix = std::string(folder) + "/";
  return path.compare(0, prefix.size(), prefix) == 0 &&
         path.find('/', prefix.size()) == std::string::npos;
}

void Log(const char* call, const std::string& path) {
  const char* log = getenv("KARDO_FAIL_LOG");
  if (log == nullptr) return;
  FILE* out = fopen(log, "a");
  if (out == nullptr) return;
  fprintf(out, "%s %s\n", call, path.c_str());
  fclose(out);
}

std::string FdPath(int fd) {
  char link[64], target[PATH_MAX];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t n = readlink(link, target, sizeof target - 1);
  return n > 0 ? std::string(target, static_cast<size_t>(n)) : std::string();
}

// The name that the watch lines give `path`: "." for the folder, the name in it for an
// entry directly in it, empty for anything else.
std::string Watched(const std::string& path) {
  const char* folder = getenv("KARDO_FAIL_FOLDER");
  if (folder == nullptr) return "";
  if (path == folder) return ".";
  return InFolder(path) ? path.substr(strlen(folder) + 1) : "";
}

bool Watching() {
  return getenv("KARDO_CALL_LOG") != nullptr || getenv("KARDO_STOP_CALL") != nullptr;
}

// A call about to be made on `path` (resolved): logged, and stopped at where asked.
// `before` goes between the call and the name, `after` after the name.
void Watch(const char* call, const std::string& path, const std::string& after = "",
           const std::string& before = "") {
  const std::string name = Watched(path);
  if (name.empty()) return;
  if (const char* log = getenv("KARDO_CALL_LOG")) {
    if (FILE* out = fopen(log, "a")) {
      fprintf(out, "%s %s%s%s\n", call, before.c_str(), name.c_str(), after.c_str());
      fclose(out);
    }
  }
  const char* stop = getenv("KARDO_STOP_CALL");
  if (stop == nullptr || strcmp(stop, call) != 0) return;
  static long seen = 0;
  const char* count = getenv("KARDO_STOP_COUNT");
  if (++seen == (count != nullptr ? atol(count) : 1)) raise(SIGSTOP);
}

void WatchFd(const char* call, int fd, const std::string& after = "") {
  if (Watching()) Watch(call, FdPath(fd), after);
}

// The new name of a rename as an absolute path, its folder resolved.
std::string Resolved(int dirfd, const char* name) {
  std::string path = name;
  if (path.empty() || path[0] != '/') {
    std::string base;
    if (dirfd == AT_FDCWD) {
      char cwd[PATH_MAX];
      if (getcwd(cwd, sizeof cwd) != nullptr) base = cwd;
    } else {
      base = FdPath(dirfd);
    }
    path = base + "/" + path;
  }
  const size_t slash = path.rfind('/');
  char folder[PATH_MAX];
  const std::string parent = slash == 0 ? "/" : path.substr(0, slash);
  if (realpath(parent.c_str(), folder) == nullptr) return path;
  return std::string(folder) + path.substr(slash);
}

template <typename F>
F Next(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

bool FailRename(int olddirfd, const char* oldpath, int dirfd, const char* newpath) {
  if (Watching()) {
    const std::string from = Watched(Resolved(olddirfd, oldpath));
    Watch("rename", Resolved(dirfd, newpath), "", (from.empty() ? oldpath : from) + " ");
  }
  if (!Wanted("rename")) return false;
  const std::string path = Resolved(dirfd, newpath);
  if (!InFolder(path)) return false;
  Log("rename", path);
  errno = EIO;
  return true;
}

}  // namespace

extern "C" int close(int fd) {
  static const auto real = Next<int (*)(int)>("close");
  WatchFd("close", fd);
  if (Wanted("close")) {
    const int flags = fcntl(fd, F_GETFL);
    struct stat st;
    if (flags >= 0 && (flags & O_ACCMODE) != O_RDONLY && fstat(fd, &st) == 0 &&
        S_ISREG(st.st_mode)) {
      const std::string path = FdPath(fd);
      if (InFolder(path)) {
        real(fd);
        Log("close", path);
        errno = EIO;
        return -1;
      }
    }
  }
  return real(fd);
}

extern "C" int rename(const char* oldpath, const char* newpath) noexcept {
  static const auto real = Next<int (*)(const char*, const char*)>("rename");
  if (FailRename(AT_FDCWD, oldpath, AT_FDCWD, newpath)) return -1;
  return real(oldpath, newpath);
}

extern "C" int renameat(int olddirfd, const char* oldpath, int newdirfd,
                        const char* newpath) noexcept {
  static const auto real = Next<int (*)(int, const char*, int, const char*)>("renameat");
  if (FailRename(olddirfd, oldpath, newdirfd, newpath)) return -1;
  return real(olddirfd, oldpath, newdirfd, newpath);
}

extern "C" int renameat2(int olddirfd, const char* oldpath, int newdirfd, const char* newpath,
                         unsigned int flags) noexcept {
  static const auto real =
      Next<int (*)(int, const char*, int, const char*, unsigned int)>("renameat2");
  if (FailRename(olddirfd, oldpath, newdirfd, newpath)) return -1;
  return real(olddirfd, oldpath, newdirfd, newpath, flags);
}

extern "C" ssize_t pread(int fd, void* data, size_t size, off_t offset) {
  static const auto real = Next<ssize_t (*)(int, void*, size_t, off_t)>("pread");
  static int reads = 0;  // the reads made of files in the folder so far
  if (Wanted("pread")) {
    const std::string path = FdPath(fd);
    if (InFolder(path) && ++reads > 1) {
      Log("pread", path);
      errno = EIO;
      return -1;
    }
  }
  return real(fd, data, size, offset);
}
extern "C" ssize_t pread64(int fd, void* data, size_t size, off_t offset) {
  return pread(fd, data, size, offset);
}

extern "C" ssize_t write(int fd, const void* data, size_t size) {
  static const auto real = Next<ssize_t (*)(int, const void*, size_t)>("write");
  WatchFd("write", fd);
  return real(fd, data, size);
}

extern "C" int fsync(int fd) {
  static const auto real = Next<int (*)(int)>("fsync");
  WatchFd("fsync", fd);
  return real(fd);
}

extern "C" int flock(int fd, int operation) noexcept {
  static const auto real = Next<int (*)(int, int)>("flock");
  if (Watching()) {
    const int kind = operation & ~LOCK_NB;
    std::string more = kind == LOCK_EX ? " LOCK_EX" : kind == LOCK_SH ? " LOCK_SH" : " LOCK_UN";
    if (operation & LOCK_NB) more += "|LOCK_NB";
    WatchFd("flock", fd, more);
  }
  return real(fd, operation);
}

// The test-play's level file on a POSIX system.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <vector>

#include "editor/play_file.h"
#include "editor/test_play.h"
#include "platform/real_files.h"

namespace editor {
namespace {

constexpr char kPlayPrefix[] = "kardo-edit-play-";

std::filesystem::path PlayFolder() {
  std::error_code failure;
  std::filesystem::path folder = std::filesystem::temp_directory_path(failure);
  if (failure) folder = "/tmp";
  return folder;
}

}  // namespace

// The file loses its name as soon as it is written and the game reaches it through the
// open descriptor, so that not even a kill leaves it behind; where the system offers no
// such path, it keeps its name under a lock until the play ends, and the next start of the
// editor sweeps it if a kill came first.
bool PlayFile::Create(const std::string& text, std::string& name, std::string& error) {
  const std::filesystem::path folder = PlayFolder();
  // A file without a name from the start where the system makes one; else a named one
  // that loses its name at once.
#ifdef O_TMPFILE
  fd_ = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
#endif
  if (fd_ < 0) {
    std::string pattern = (folder / (std::string(kPlayPrefix) + "XXXXXX")).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    // mkostemp makes the name new (O_EXCL): a file or link planted under a play name is
    // passed over, never followed or taken.
    fd_ = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd_ < 0) {
      error = std::strerror(errno);
      return false;
    }
    path_ = name.data();
    ::flock(fd_, LOCK_EX);
  }
  const std::string reach = "/proc/self/fd/" + std::to_string(fd_);
  struct stat by_name {}, by_fd {};
  const bool reachable = ::stat(reach.c_str(), &by_fd) == 0 && ::fstat(fd_, &by_name) == 0 &&
                         by_fd.st_ino == by_name.st_ino && by_fd.st_dev == by_name.st_dev;
  if (reachable && !path_.empty()) {
    // The name mkostemp made (O_EXCL) for this process, held under its lock: ours.
    ::unlink(path_.c_str());
    path_.clear();
  }
  if (!reachable && path_.empty()) {
    error = "the level for the game has no name to be opened by";
    return false;
  }
  if (platform::WriteFully(fd_, text.data(), text.size()) != text.size()) {
    error = std::strerror(errno);
    return false;
  }
  name = reachable ? reach : path_;
  return true;
}

PlayFile::~PlayFile() {
  if (fd_ < 0) return;
  // Only while the name is still this file's: a sticky folder lets no other user put
  // another one there, and elsewhere the check keeps whatever took its place.
  struct stat named {}, held {};
  if (!path_.empty() && ::lstat(path_.c_str(), &named) == 0 && ::fstat(fd_, &held) == 0 &&
      named.st_ino == held.st_ino && named.st_dev == held.st_dev)
    ::unlink(path_.c_str());
  ::close(fd_);
}

void SweepPlayFiles() {
  std::error_code failure;
  for (const auto& entry : std::filesystem::directory_iterator(PlayFolder(), failure)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(kPlayPrefix, 0) != 0 || name.size() != sizeof kPlayPrefix - 1 + 6) continue;
    // Another user's file or a link of that name is never opened, let alone removed.
    struct stat named {};
    if (::lstat(entry.path().c_str(), &named) != 0 || !S_ISREG(named.st_mode) ||
        named.st_uid != ::geteuid())
      continue;
    const int fd = ::open(entry.path().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    // A play under way holds the lock from its first byte; an empty file may be one that
    // has just been made and is not locked yet, unless it is old.
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
        st.st_ino == named.st_ino && st.st_dev == named.st_dev &&
        (st.st_size > 0 || ::time(nullptr) - st.st_mtime > 60) &&
        ::flock(fd, LOCK_EX | LOCK_NB) == 0)
      ::unlink(entry.path().c_str());
    ::close(fd);
  }
}

}  // namespace editor

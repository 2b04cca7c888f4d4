#include "editor/level_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/console.h"
#include "platform/files.h"

namespace editor {
namespace {

namespace fs = std::filesystem;

// The bytes of the file from 1-based `position` to its end.
std::string BytesFrom(const std::string& path, int32_t position) {
  const int16_t file = platform::FreeFile();
  platform::OpenBinaryForReading(path, file);
  const int32_t length = platform::FileLength(file);
  std::string bytes;
  if (position >= 1 && position <= length) {
    bytes.resize(static_cast<size_t>(length - position + 1));
    platform::GetBytes(file, position, bytes.data(), static_cast<uint32_t>(bytes.size()));
  }
  platform::CloseFile(file);
  return bytes;
}

// The reason of the last failed system call.
std::string Reason() { return std::strerror(errno); }

// Writes all of `text`; false with errno set when the file would not take it.
bool WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

// The permission bits a new file gets: those of the file it replaces, or what the user's
// file-creation mask leaves of read and write for everyone.
mode_t NewFileMode(const fs::path& target) {
  struct stat st {};
  if (::stat(target.c_str(), &st) == 0) return st.st_mode & 07777;
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

LevelFile ReadLevelFile(const std::string& path, const std::string& shown) {
  LevelFile level;
  std::error_code failure;
  const fs::file_status status = fs::status(path, failure);
  if (!fs::exists(status)) return level;
  level.exists = true;
  if (!fs::is_regular_file(status)) {
    level.problem = shown + " is not a file";
    return level;
  }
  const int16_t file = platform::FreeFile();
  try {
    platform::OpenForInput(path, file);
  } catch (const platform::RunErrorRaised&) {
    level.problem = "cannot read " + shown;
    return level;
  }
  int32_t position = 0;
  try {
    for (; level.count < kCells; ++level.count) {
      level.cells[level.count / kColumns][level.count % kColumns] = platform::InputInteger(file);
    }
    position = platform::FilePosition(file);
  } catch (const platform::RunErrorRaised& raised) {
    const std::string count = std::to_string(level.count);
    if (raised.error == platform::RunError::kOverflow) {
      level.problem = shown + ": number " + std::to_string(level.count + 1) +
                      " is outside -32768..32767; the field stops before it";
    } else {
      level.problem = shown + " holds " + count + " numbers of 195; the rest is empty";
    }
  }
  platform::CloseFile(file);
  if (level.count == kCells) level.tail = BytesFrom(path, position);
  return level;
}

std::string LevelText(const int16_t (&cells)[kRows][kColumns], const std::string& tail) {
  std::string text;
  for (int16_t r = 0; r < kRows; ++r) {
    for (int16_t c = 0; c < kColumns; ++c) {
      text += std::to_string(cells[r][c]);
      if (c + 1 < kColumns) text += ',';
    }
    if (r + 1 < kRows) text += '\n';
  }
  // The last number must end before the tail starts, and a line break is the separator
  // that keeps the tail on lines of its own.
  if (tail.empty() || (tail[0] != '\n' && tail[0] != '\r')) text += '\n';
  return text + tail;
}

bool SaveLevelFile(const std::string& path, const std::string& text, std::string& error) {
  std::error_code failure;
  fs::path target(path);
  if (fs::is_symlink(fs::symlink_status(target, failure))) {
    const fs::path resolved = fs::weakly_canonical(target, failure);
    if (!failure) target = resolved;
  }
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  std::string temporary = (folder / ".kardo-edit-XXXXXX").string();
  std::vector<char> name(temporary.begin(), temporary.end());
  name.push_back('\0');
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) {
    error = "cannot create a file in " + folder.string() + ": " + Reason();
    return false;
  }
  temporary = name.data();
  const auto fail = [&](const std::string& what) {
    const std::string reason = Reason();
    error = what + ": " + reason;
    ::close(fd);
    ::unlink(temporary.c_str());
    return false;
  };
  if (!WriteAll(fd, text)) return fail("cannot write " + temporary);
  if (::fchmod(fd, NewFileMode(target)) != 0) return fail("cannot set the permissions");
  if (::fsync(fd) != 0) return fail("cannot write " + temporary);
  if (::close(fd) != 0) {
    error = "cannot write " + temporary + ": " + Reason();
    ::unlink(temporary.c_str());
    return false;
  }
  if (::rename(temporary.c_str(), target.c_str()) != 0) {
    error = "cannot replace " + target.string() + ": " + Reason();
    ::unlink(temporary.c_str());
    return false;
  }
  // The new name is on the disk once the folder is; a failure here loses nothing that was
  // there before, so it is not reported.
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

}  // namespace editor

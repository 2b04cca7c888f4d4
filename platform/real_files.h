// The real files beneath the numbered files: what programs need of the host's files beyond
// them. Why a path cannot be read or replaced, in words, and a replacement that never
// leaves a half-written file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// Writes the `size` bytes at `data` to the open descriptor `fd`, going on after partial
// writes and interruptions; gives how many bytes went out. Fewer than `size` means the file
// would not take the rest, and errno says why (EIO when the system gave no reason).
size_t WriteFully(int fd, const void* data, size_t size);

// What stands in the way of reading a file or of writing it.
enum class FileTrouble : uint8_t {
  kNone,        // nothing
  kNotFound,    // no such file, or no folder to hold it
  kFolder,      // a folder
  kNotRegular,  // a named pipe, a device or a socket
  kPermission,  // permission denied
  kLinkLoop,    // too many levels of symbolic links
  kTooLarge,    // larger than the numbered files can hold (2 GB)
  kReadOnly,    // the file allows no writing
  kExists,      // the file exists and was not to be replaced
  kOther,       // any other failure of the system
};

// A trouble and the line that says it, naming the file as the caller named it:
//   "pipe is a named pipe (FIFO), not a regular file"
//   "loop: too many levels of symbolic links"
struct FileCheck {
  FileTrouble trouble = FileTrouble::kNone;  // what stands in the way, kNone for nothing
  std::string message;  // empty when there is no trouble
  bool Ok() const { return trouble == FileTrouble::kNone; }  // true when nothing does
};

// Why the file at `path` cannot be read as a regular file; Ok() when it can. Opens nothing,
// so a named pipe is never waited on. `shown` is the name the message gives.
FileCheck CheckFileToRead(const std::string& path, const std::string& shown);

// Why the file at `path` cannot be replaced by WriteFileAtomically: a folder, a pipe, a
// device or a socket, a loop of symbolic links, a file without any write permission
// (mode 0444), a folder that does not exist. A missing file is fine, and so is the missing
// target of a dangling symbolic link: the link is followed and its target created.
FileCheck CheckFileToReplace(const std::string& path, const std::string& shown);

// Writes `data` to the file at `path` as one step: a new file beside it (or beside the
// target of a symbolic link, which is followed and stays a link) is written, flushed to the
// disk, given the old file's permissions and, where the system allows, its owner and group,
// and renamed over `path`. On any failure the old file is as it was, the new one is gone,
// and the result says why. With `replace` false an existing file is never replaced: the
// result is then kExists. Refuses first whatever CheckFileToReplace refuses.
//
// The new file is named ".NAME.kardo-new-XXXXXX" while it is written; a save killed on the
// way leaves it, and the next write of the same file (or SweepKilledWrites) removes it.
// Renaming gives the file a new inode: other hard links to the old one keep the old
// contents.
FileCheck WriteFileAtomically(const std::string& path, const std::string& data, bool replace,
                              const std::string& shown);

// Removes the files that killed WriteFileAtomically calls left beside `path`: those of
// `path` itself and of the files named after it ("NAME.recovered"). A file that a running
// write still holds is left alone.
void SweepKilledWrites(const std::string& path);

}  // namespace platform

/// \file
/// The real files beneath the numbered files: what programs need of the host's files beyond
/// them. Why a path cannot be read or replaced, in words, and a replacement that never
/// leaves a half-written file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

/// Writes the `size` bytes at `data` to the open descriptor `fd`, going on after partial
/// writes and interruptions; gives how many bytes went out. Fewer than `size` means the file
/// would not take the rest, and errno says why (EIO when the system gave no reason).
size_t WriteFully(int fd, const void* data, size_t size);

/// What stands in the way of reading a file or of writing it.
enum class FileTrouble : uint8_t {
  ///@{
  /// nothing
  kNone,
  ///@}
  ///@{
  /// no such file, or no folder to hold it
  kNotFound,
  ///@}
  ///@{
  /// a folder
  kFolder,
  ///@}
  ///@{
  /// a named pipe, a device or a socket
  kNotRegular,
  ///@}
  ///@{
  /// permission denied
  kPermission,
  ///@}
  ///@{
  /// too many levels of symbolic links
  kLinkLoop,
  ///@}
  ///@{
  /// larger than the numbered files can hold (2 GB)
  kTooLarge,
  ///@}
  ///@{
  /// the file allows no writing
  kReadOnly,
  ///@}
  ///@{
  /// the file exists and was not to be replaced
  kExists,
  ///@}
  ///@{
  /// any other failure of the system
  kOther,
  ///@}
};

/// A trouble and the line that says it, naming the file as the caller named it:
/// \code
///   "pipe is a named pipe (FIFO), not a regular file"
///   "loop: too many levels of symbolic links"
/// \endcode
struct FileCheck {
  FileTrouble trouble = FileTrouble::kNone;  ///< what stands in the way, kNone for nothing
  std::string message;                       ///< empty when there is no trouble
  bool Ok() const { return trouble == FileTrouble::kNone; }  ///< true when nothing does
};

// Symbolic links are followed, as the kernel follows them, with the kernel's rule for
// sticky folders applied whatever its setting: a link in a sticky folder that others can
// write (as /tmp is), owned neither by the running user nor by the folder's owner, is not
// followed, and the checks below refuse it (kPermission, "NAME is a symbolic link of
// another user (uid N) in FOLDER, a sticky folder that others can write; it is not
// followed").

/// Why the file at `path` cannot be read as a regular file; Ok() when it can. Opens nothing,
/// so a named pipe is never waited on. `shown` is the name the message gives.
FileCheck CheckFileToRead(const std::string& path, const std::string& shown);

/// Why the file at `path` cannot be replaced by WriteFileAtomically: a folder, a pipe, a
/// device or a socket, a loop of symbolic links, a link refused as above, a file without
/// any write permission (mode 0444), a folder that does not exist. A missing file is fine,
/// and so is the missing target of a dangling symbolic link: the link is followed and its
/// target created.
FileCheck CheckFileToReplace(const std::string& path, const std::string& shown);

/// Writes `data` to the file at `path` as one step: a new file beside it (or beside the
/// target of a symbolic link, which is followed and stays a link) is written, flushed to the
/// disk, given the old file's permissions and, where the system allows, its owner and group,
/// and renamed over `path`. On any failure the old file is as it was, the new one is gone,
/// and the result says why. Refuses first whatever CheckFileToReplace refuses. With
/// `replace` false it is WriteOwnFile(path, data, false, shown).
///
/// The new file is named ".NAME.kardo-new-XXXXXX" while it is written, made by mkostemp
/// (O_EXCL: a link or file already there is never followed nor taken), and locked from
/// before its first byte until it has its final name; a save killed on the way leaves it,
/// and the next write of the same file (or SweepKilledWrites) removes it. Renaming gives
/// the file a new inode: other hard links to the old one keep the old contents.
FileCheck WriteFileAtomically(const std::string& path, const std::string& data, bool replace,
                              const std::string& shown);

/// Writes `data`, as WriteFileAtomically does, under a name of the program's own choosing
/// (a recovery file): the name is never followed. With `replace_own` false the name must be
/// free: anything there, a dangling link too, is kExists. With it true the name may also hold
/// a plain file of the running user, which is replaced; anything else there is refused as
/// CheckOwnFile says.
FileCheck WriteOwnFile(const std::string& path, const std::string& data, bool replace_own,
                       const std::string& shown);

/// Whether `path`, not followed, is a plain file of the running user, which the program may
/// read, replace or remove as its own. The trouble says why not, in one line: kNotFound
/// ("NAME does not exist"), kNotRegular ("NAME is a symbolic link; left alone", "NAME is a
/// folder, not a file; left alone"), kPermission ("NAME belongs to another user; left
/// alone").
FileCheck CheckOwnFile(const std::string& path, const std::string& shown);
/// Removes `path` where CheckOwnFile allows it; else leaves it and says why. A name already
/// gone is fine.
FileCheck RemoveOwnFile(const std::string& path, const std::string& shown);
/// The time of the last change of `path`'s data in nanoseconds, where it is a plain file of
/// the running user; -1 otherwise.
int64_t OwnFileTime(const std::string& path);

/// `path` as an absolute path, its folder resolved (links and "..").
std::string AbsolutePath(const std::string& path);
/// Whether the folder that holds `path` takes new files of the running user: not the
/// devices' folder (/dev and below), not a read-only file system, and writable.
bool FolderTakesFiles(const std::string& path);
/// The user's state folder for the programs: $XDG_STATE_HOME/kardo when that is an absolute
/// path, else $HOME/.local/state/kardo. With `make` it is made (mode 0700) when missing and
/// must be a folder of the running user's. Empty, with `error` saying why, when there is
/// none.
std::string StateFolder(bool make, std::string& error);
/// The name in the state folder for the file at `path`: its absolute path with "%" as "%25"
/// and "/" as "%2F" ("/dev/full" is "%2Fdev%2Ffull").
std::string StateFileName(const std::string& path);

/// Removes the files that killed WriteFileAtomically and WriteOwnFile calls left beside
/// `path` (and beside the file it leads to, when it is a link that is followed): those of
/// `path` itself and of its recovery files ("NAME.recovered", "NAME.recovered-N"). Only a
/// plain file of the running user with exactly such a name is removed, and only when no
/// write holds its lock, and it is old enough that no write under way can own it: a write
/// locks its new file right after making it and marks it (mode 0400) before its first
/// byte, so an unlocked one with bytes in it or with the mark was left by a killed write;
/// an empty unmarked one must be a minute old. Other users' files, links and anything
/// else stay as they are.
void SweepKilledWrites(const std::string& path);

}  // namespace platform

// Numbered files over the real files of the current directory.
//
// A name that does not exist exactly is looked up without regard to case, as DOS finds
// files, so a player's LV1.TXT or ball.bmp works. Positions are 1-based.
//
// Files are known by numbers 1 to 255 (FreeFile gives the lowest free one). Errors are
// raised as RunErrorRaised (platform/console.h), which a program may catch or leave to
// end the run: a number outside 1..255 or not open (kBadFileNumber), a number in use
// (kFileAlreadyOpen), an empty name (kBadFileName), a text file used as a binary one or
// the reverse, or a write to a file opened for reading (kBadFileMode), a file that cannot
// be opened, read or written (kPathFileAccess). Reads never fail for lack of bytes:
// whatever lies outside the file reads as 0.
//
// An installed program also reads from its data folder: a relative name that is opened for
// reading only and found nowhere under the current directory is looked up there, the same
// way (see SetReadFallbackFolder). Writing always stays in the current directory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// The lowest file number not in use, from 1; kTooManyFiles when all 255 are open.
int16_t FreeFile();

// Opens for sequential text input under `number`; a missing file raises
// RunErrorRaised{kFileNotFound}, one larger than 2 GB kPathFileAccess. The file is read as
// the numbers are taken, through a window of a fixed size, whatever its length.
void OpenForInput(const std::string& name, int16_t number);
// The next whole decimal number of a text file. Numbers are separated by commas, blanks or
// line breaks. No number left: RunErrorRaised{kInputPastEnd}; outside -32768..32767:
// RunErrorRaised{kOverflow}. A number with a fraction or exponent is rounded to the
// nearest whole number, halves to even; a Ctrl-Z ends the file.
int16_t InputInteger(int16_t number);

// Opens for binary access, reading and writing; a missing file is created empty; an
// existing file is not cut. A folder in the name that does not exist, or a file that
// cannot be created, raises kPathFileAccess.
void OpenBinary(const std::string& name, int16_t number);
// Opens for binary reading only and creates nothing: a missing file reads as an empty one.
void OpenBinaryForReading(const std::string& name, int16_t number);
// Whether a regular file of that name exists (found as the opening calls find it).
bool FileExists(const std::string& name);

// From now on every open of `name` (any case, as DOS names go) opens the real file `path`
// instead; an empty `path` removes the mapping. A machine reset removes them all. This is
// how a program is given another file in place of a fixed name (kardo's --level).
void MapFileName(const std::string& name, const std::string& path);

// Reads `length` bytes at 1-based `position` (or at the current position) into `data`,
// which must hold them; bytes beyond the end, or before the start (a position below 1),
// read as 0. The current position then lies behind the bytes read. A null `data` reads
// nothing.
void GetBytes(int16_t number, int32_t position, void* data, uint32_t length);
void GetBytes(int16_t number, void* data, uint32_t length);
// Writes `length` bytes at 1-based `position` (or at the current position), making the
// file longer when they reach past its end (the gap reads as 0); bytes that would lie
// before the start of the file are dropped. A null `data` writes nothing. The file must
// be open with OpenBinary.
void PutBytes(int16_t number, int32_t position, const void* data, uint32_t length);
void PutBytes(int16_t number, const void* data, uint32_t length);
// Sets the current position (1-based), also for DOS reads and writes through the handle.
// Any position is taken; reads and writes treat it as above.
void Seek(int16_t number, int32_t position);
// The current position (1-based) of an open file of any kind: after a text input, the
// first byte that the next one looks at.
int32_t FilePosition(int16_t number);
// The file's length in bytes.
int32_t FileLength(int16_t number);
// The DOS handle, for INT 21h functions 3Fh (read) and 40h (write; a count of 0 cuts the
// file at the handle's position).
int16_t FileHandle(int16_t number);
// The name that an open file was opened by, as the program gave it; empty when the number
// is not open.
std::string FileName(int16_t number);
// The file that the last run-time error of these services concerns, as the program named
// it; empty when it concerned none (or there was none since the reset).
const std::string& RunErrorFile();
// Why the last file that these services could not open, read or write failed, in words:
// the system's reason ("No space left on device", "Permission denied"), "File too large,
// more than 2 GB" beyond what the 32-bit lengths hold, "not a regular file". Set by the
// run-time errors of such files and by a DOS write (40h) that fails; empty when not known.
const std::string& FileFailureReason();

// Closes the file; the number becomes free. A number that is not open is ignored.
void CloseFile(int16_t number);
// Closes the file and, when it is a regular file opened for binary access, removes it: a
// file that could not be written completely (a picture cut short by a full disk) is no
// file. A device or a pipe is only closed; a number that is not open is ignored.
void DiscardFile(int16_t number);
// Closes a file that was written and keeps it only when the system took all of it: when the
// close itself fails (a late write error), the file goes as with DiscardFile, false is
// returned and FileFailureReason says why. True for a number that is not open.
bool KeepFile(int16_t number);
// Closes every open file (EndProgram does).
void CloseAllFiles();

// The folder that OpenForInput, OpenBinaryForReading and FileExists look in for a relative
// name that the current directory does not have; empty (the default) for none. Set by the
// program entry, not by the machine's reset, so it lasts for the whole run.
void SetReadFallbackFolder(const std::string& folder);
// The folder set last; empty for none.
const std::string& ReadFallbackFolder();

// Reads `count` bytes from 0-based `offset` of the named file, found as the opening calls
// find it, into `data` (bytes past the end of the file read as 0), without a file number
// and without reading the rest of the file: a look at a header. Gives the file's length,
// or -1 (and `data` all 0) when there is no such file or it cannot be opened.
int64_t PeekFile(const std::string& name, int64_t offset, void* data, uint32_t count);

// ----- The real files beneath -----------------------------------------------------------
//
// What programs need of the host's files beyond the numbered files: why a path cannot be
// read or replaced, in words, and a replacement that never leaves a half-written file.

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

// Symbolic links are followed, as the kernel follows them, with the kernel's rule for
// sticky folders applied whatever its setting: a link in a sticky folder that others can
// write (as /tmp is), owned neither by the running user nor by the folder's owner, is not
// followed, and the checks below refuse it (kPermission, "NAME is a symbolic link of
// another user (uid N) in FOLDER, a sticky folder that others can write; it is not
// followed").

// Why the file at `path` cannot be read as a regular file; Ok() when it can. Opens nothing,
// so a named pipe is never waited on. `shown` is the name the message gives.
FileCheck CheckFileToRead(const std::string& path, const std::string& shown);

// Why the file at `path` cannot be replaced by WriteFileAtomically: a folder, a pipe, a
// device or a socket, a loop of symbolic links, a link refused as above, a file without
// any write permission (mode 0444), a folder that does not exist. A missing file is fine,
// and so is the missing target of a dangling symbolic link: the link is followed and its
// target created.
FileCheck CheckFileToReplace(const std::string& path, const std::string& shown);

// Writes `data` to the file at `path` as one step: a new file beside it (or beside the
// target of a symbolic link, which is followed and stays a link) is written, flushed to the
// disk, given the old file's permissions and, where the system allows, its owner and group,
// and renamed over `path`. On any failure the old file is as it was, the new one is gone,
// and the result says why. Refuses first whatever CheckFileToReplace refuses. With
// `replace` false it is WriteOwnFile(path, data, false, shown).
//
// The new file is named ".NAME.kardo-new-XXXXXX" while it is written, made without
// following or taking a link or file already there (O_TMPFILE and link(), or mkostemp's
// O_EXCL), and locked from before its first byte until it has its final name; a save killed on the way leaves it, and the next write of the same file
// (or SweepKilledWrites) removes it. Renaming gives the file a new inode: other hard links
// to the old one keep the old contents.
FileCheck WriteFileAtomically(const std::string& path, const std::string& data, bool replace,
                              const std::string& shown);

// Writes `data`, as WriteFileAtomically does, under a name of the program's own choosing
// (a recovery file): the name is never followed. With `replace_own` false the name must be
// free: anything there, a dangling link too, is kExists. With it true the name may also hold
// a plain file of the running user, which is replaced; anything else there is refused as
// CheckOwnFile says.
FileCheck WriteOwnFile(const std::string& path, const std::string& data, bool replace_own,
                       const std::string& shown);

// Whether `path`, not followed, is a plain file of the running user, which the program may
// read, replace or remove as its own. The trouble says why not, in one line: kNotFound
// ("NAME does not exist"), kNotRegular ("NAME is a symbolic link; left alone", "NAME is a
// folder, not a file; left alone"), kPermission ("NAME belongs to another user; left
// alone").
FileCheck CheckOwnFile(const std::string& path, const std::string& shown);
// Removes `path` where CheckOwnFile allows it; else leaves it and says why. A name already
// gone is fine.
FileCheck RemoveOwnFile(const std::string& path, const std::string& shown);
// The time of the last change of `path`'s data in nanoseconds, where it is a plain file of
// the running user; -1 otherwise.
int64_t OwnFileTime(const std::string& path);

// `path` as an absolute path, its folder resolved (links and "..").
std::string AbsolutePath(const std::string& path);
// Whether the folder that holds `path` takes new files of the running user: not the
// devices' folder (/dev and below), not a read-only file system, and writable.
bool FolderTakesFiles(const std::string& path);
// The user's state folder for the programs: $XDG_STATE_HOME/kardo when that is an absolute
// path, else $HOME/.local/state/kardo. With `make` it is made (mode 0700) when missing and
// must be a folder of the running user's. Empty, with `error` saying why, when there is
// none.
std::string StateFolder(bool make, std::string& error);
// The name in the state folder for the file at `path`: its absolute path with "%" as "%25"
// and "/" as "%2F" ("/dev/full" is "%2Fdev%2Ffull").
std::string StateFileName(const std::string& path);

// Removes the files that killed WriteFileAtomically and WriteOwnFile calls left beside
// `path` (and beside the file it leads to, when it is a link that is followed): those of
// `path` itself and of its recovery files ("NAME.recovered", "NAME.recovered-N"). Only a
// plain file of the running user with exactly such a name is removed, and only when no
// write holds its lock, and it is old enough that no write under way can own it: a write
// locks its new file before giving it a name where the file system makes files without a
// name (O_TMPFILE), so there any unlocked one will do; elsewhere the lock follows the
// name at once and comes before the first byte, so the file must have bytes in it or be
// older than a minute. Other users' files, links and anything else stay as they are.
void SweepKilledWrites(const std::string& path);

}  // namespace platform

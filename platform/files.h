/// \file
/// Numbered files over the real files of the current directory.
///
/// A name that does not exist exactly is looked up without regard to case, as DOS finds
/// files, so a player's LV1.TXT or ball.bmp works. Positions are 1-based.
///
/// Files are known by numbers 1 to 255 (FreeFile gives the lowest free one). Errors are
/// raised as RunErrorRaised (below), which a program may catch or leave to end the run
/// (platform/console.h reports it): a number outside 1..255 or not open (kBadFileNumber),
/// a number in use (kFileAlreadyOpen), an empty name (kBadFileName), a text file used as a
/// binary one or the reverse, or a write to a file opened for reading (kBadFileMode), a
/// file that cannot be opened, read or written (kPathFileAccess). Reads never fail for lack
/// of bytes: whatever lies outside the file reads as 0.
///
/// An installed program also reads from its data folder: a relative name that is opened for
/// reading only and found nowhere under the current directory is looked up there, the same
/// way (see SetReadFallbackFolder). Writing always stays in the current directory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

/// The run-time errors of the numbered-file services.
enum class RunError : int16_t {
  kOverflow = 6,
  ///@{
  /// "Bad file name or number": a number outside 1..255 or not open
  kBadFileNumber = 52,
  ///@}
  kFileNotFound = 53,
  ///@{
  /// "Bad file mode": text input from a binary file, or the reverse
  kBadFileMode = 54,
  ///@}
  ///@{
  /// "File already open": the number is in use
  kFileAlreadyOpen = 55,
  ///@}
  kInputPastEnd = 62,
  ///@{
  /// "Bad file name": an empty name
  kBadFileName = 64,
  ///@}
  ///@{
  /// "Too many files": every number in use
  kTooManyFiles = 67,
  ///@}
  ///@{
  /// "Path/File access error": the file cannot be opened or written
  kPathFileAccess = 75,
  ///@}
};
/// Thrown by the file services; a caller that does not handle it passes it to
/// ReportUnhandledError.
struct RunErrorRaised {
  RunError error;  ///< which run-time error
};
/// The message of a run-time error: "File not found", "Input past end of file", "Overflow",
/// and so on; "Unprintable error" for a value that is none of the above.
const char* RunErrorText(RunError error);
/// The lowest file number not in use, from 1; kTooManyFiles when all 255 are open.
int16_t FreeFile();

/// Opens for sequential text input under `number`; a missing file raises
/// RunErrorRaised{kFileNotFound}, one larger than 2 GB kPathFileAccess. The file is read as
/// the numbers are taken, through a window of a fixed size, whatever its length.
void OpenForInput(const std::string& name, int16_t number);
/// The next whole decimal number of a text file. Numbers are separated by commas, blanks or
/// line breaks. No number left: RunErrorRaised{kInputPastEnd}; outside -32768..32767:
/// RunErrorRaised{kOverflow}. A number with a fraction or exponent is rounded to the
/// nearest whole number, halves to even; a Ctrl-Z ends the file.
int16_t InputInteger(int16_t number);
/// The bytes of a text input file from its current position on, as they stand in the file
/// (a Ctrl-Z and what follows it included), at most `limit` of them; the position moves
/// behind them. A read that fails raises RunErrorRaised{kPathFileAccess}, so that the
/// caller never takes part of the rest for all of it. Another kind of file, or a number
/// that is not open, raises as InputInteger does.
std::string InputRest(int16_t number, size_t limit);

/// Opens for binary access, reading and writing; a missing file is created empty; an
/// existing file is not cut. A folder in the name that does not exist, or a file that
/// cannot be created, raises kPathFileAccess.
void OpenBinary(const std::string& name, int16_t number);
/// Opens for binary reading only and creates nothing: a missing file reads as an empty one.
void OpenBinaryForReading(const std::string& name, int16_t number);
/// Whether a regular file of that name exists (found as the opening calls find it).
bool FileExists(const std::string& name);

///@{
/// Reads `length` bytes at 1-based `position` (or at the current position) into `data`,
/// which must hold them; bytes beyond the end, or before the start (a position below 1),
/// read as 0. The current position then lies behind the bytes read. A null `data` reads
/// nothing.
void GetBytes(int16_t number, int32_t position, void* data, uint32_t length);
void GetBytes(int16_t number, void* data, uint32_t length);
///@}
///@{
/// Writes `length` bytes at 1-based `position` (or at the current position), making the
/// file longer when they reach past its end (the gap reads as 0); bytes that would lie
/// before the start of the file are dropped. A null `data` writes nothing. The file must
/// be open with OpenBinary.
void PutBytes(int16_t number, int32_t position, const void* data, uint32_t length);
void PutBytes(int16_t number, const void* data, uint32_t length);
///@}
/// Sets the current position (1-based), also for DOS reads and writes through the handle.
/// Any position is taken; reads and writes treat it as above.
void Seek(int16_t number, int32_t position);
/// The current position (1-based) of an open file of any kind: after a text input, the
/// first byte that the next one looks at.
int32_t FilePosition(int16_t number);
/// The file's length in bytes.
int32_t FileLength(int16_t number);
/// The DOS handle, for INT 21h functions 3Fh (read) and 40h (write; a count of 0 cuts the
/// file at the handle's position).
int16_t FileHandle(int16_t number);
/// The name that an open file was opened by, as the program gave it; empty when the number
/// is not open.
std::string FileName(int16_t number);
/// The file that the last run-time error of these services concerns, as the program named
/// it; empty when it concerned none (or there was none since the reset).
const std::string& RunErrorFile();
/// Why the last file that these services could not open, read or write failed, in words:
/// the system's reason ("No space left on device", "Permission denied"), "File too large,
/// more than 2 GB" beyond what the 32-bit lengths hold, "not a regular file". Set by the
/// run-time errors of such files and by a DOS write (40h) that fails; empty when not known.
const std::string& FileFailureReason();

/// Closes the file; the number becomes free. A number that is not open is ignored.
void CloseFile(int16_t number);
/// Closes the file and, when it is a regular file opened for binary access, removes it: a
/// file that could not be written completely (a picture cut short by a full disk) is no
/// file. A device or a pipe is only closed; a number that is not open is ignored.
void DiscardFile(int16_t number);
/// Closes a file that was written and keeps it only when the system took all of it: when the
/// close itself fails (a late write error), the file goes as with DiscardFile, false is
/// returned and FileFailureReason says why. True for a number that is not open.
bool KeepFile(int16_t number);
/// Closes every open file (EndProgram does).
void CloseAllFiles();

/// The folder that OpenForInput, OpenBinaryForReading and FileExists look in for a relative
/// name that the current directory does not have; empty (the default) for none. Set by the
/// program entry, not by the machine's reset, so it lasts for the whole run.
void SetReadFallbackFolder(const std::string& folder);
/// The folder set last; empty for none.
const std::string& ReadFallbackFolder();

/// Reads `count` bytes from 0-based `offset` of the named file, found as the opening calls
/// find it, into `data` (bytes past the end of the file read as 0), without a file number
/// and without reading the rest of the file: a look at a header. Gives the file's length,
/// or -1 (and `data` all 0) when there is no such file or it cannot be opened.
int64_t PeekFile(const std::string& name, int64_t offset, void* data, uint32_t count);

}  // namespace platform

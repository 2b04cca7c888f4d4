// Numbered files over the real files of the current directory.
//
// A name that does not exist exactly is looked up without regard to case, as DOS finds
// files, so a player's LV1.TXT or ball.bmp works. Positions are 1-based.
//
// An installed program also reads from its data folder: a relative name that is opened for
// reading only and found nowhere under the current directory is looked up there, the same
// way (see SetReadFallbackFolder). Writing always stays in the current directory.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// The lowest file number not in use, from 1.
int16_t FreeFile();

// Opens for sequential text input; a missing file raises RunErrorRaised{kFileNotFound}.
void OpenForInput(const std::string& name, int16_t number);
// The next whole decimal number of a text file. Numbers are separated by commas, blanks or
// line breaks. No number left: RunErrorRaised{kInputPastEnd}; outside -32768..32767:
// RunErrorRaised{kOverflow}.
int16_t InputInteger(int16_t number);

// Opens for binary access, reading and writing; a missing file is created empty; an
// existing file is not cut.
void OpenBinary(const std::string& name, int16_t number);
// Opens for binary reading only and creates nothing: a missing file reads as an empty one.
void OpenBinaryForReading(const std::string& name, int16_t number);
bool FileExists(const std::string& name);

// Reads `length` bytes at 1-based `position` (or at the current position); bytes beyond
// the end read as 0. The current position then lies behind the bytes read.
void GetBytes(int16_t number, int32_t position, void* data, uint32_t length);
void GetBytes(int16_t number, void* data, uint32_t length);
// Writes `length` bytes at 1-based `position` (or at the current position).
void PutBytes(int16_t number, int32_t position, const void* data, uint32_t length);
void PutBytes(int16_t number, const void* data, uint32_t length);
// Sets the current position (1-based), also for DOS reads and writes through the handle.
void Seek(int16_t number, int32_t position);
int32_t FileLength(int16_t number);
// The DOS handle, for INT 21h functions 3Fh (read) and 40h (write; a count of 0 cuts the
// file at the handle's position).
int16_t FileHandle(int16_t number);

void CloseFile(int16_t number);
void CloseAllFiles();

// The folder that OpenForInput, OpenBinaryForReading and FileExists look in for a relative
// name that the current directory does not have; empty (the default) for none. Set by the
// program entry, not by the machine's reset, so it lasts for the whole run.
void SetReadFallbackFolder(const std::string& folder);
const std::string& ReadFallbackFolder();

}  // namespace platform

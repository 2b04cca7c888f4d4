// Numbered files over the real files of the current directory.
//
// A name that does not exist exactly is looked up without regard to case, as DOS finds
// files, so a player's LV1.TXT or ball.bmp works. Positions are 1-based.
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
// The name that an open file was opened by, as the program gave it; empty when the number
// is not open.
std::string FileName(int16_t number);
// The file that the last run-time error of these services concerns, as the program named
// it; empty when it concerned none (or there was none since the reset).
const std::string& RunErrorFile();

void CloseFile(int16_t number);
void CloseAllFiles();

}  // namespace platform

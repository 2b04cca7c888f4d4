// Internal to imaging/, not installed: the readers' toolkit, what the BMP, GIF87a and PCX
// readers share. The fatal message sequence, opening a picture for reading, the name
// rules, little-endian fields, sequential reading of a file in blocks, DOS reads of rows
// and the colour-key guard.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/interrupts.h"

namespace imaging {

// Draws `message` at (0, 0) in colour 15 on colour 0 on the active page, closes the file,
// waits for a key and takes it, returns to the text screen and ends the program.
[[noreturn]] void FailWith(const std::string& message, int16_t file_number,
                           const std::string& reason = std::string());
// The same message and close, then the program ends at once: no key wait and no return
// to the text screen.
[[noreturn]] void FailAtOnce(const std::string& message, int16_t file_number);

// Takes the lowest free file number and opens the named file for binary reading. A
// missing file is not created: it reads as an empty one (length 0, every byte 0).
int16_t OpenForReading(const std::string& name);

// When the name holds no "." anywhere, appends `extension`; with `trim_blanks` the
// trailing blanks of the name are removed first.
void AppendExtensionIfNoDot(std::string& name, std::string_view extension, bool trim_blanks);
// True when the name's last characters are `ending`, compared without regard to case.
bool EndsWithIgnoringCase(std::string_view name, std::string_view ending);

// One DOS read (INT 21h AH = 3Fh) of `count` bytes from the handle's position into the
// pinned memory at `where`, through the readers' own register pair. Returns the number of
// bytes that DOS reports as read (0 when it reports an error).
uint16_t DosRead(int16_t handle, platform::FarPtr where, uint16_t count);

// Sequential bytes of an open numbered file from a 0-based offset, fetched in large
// blocks. Bytes past the end of the file read as 0, as the file services give them;
// `length` (the file's length) only spares asking the file services for those.
class FileBytes {
 public:
  // The whole file, from its first byte.
  explicit FileBytes(int16_t number);
  FileBytes(int16_t number, int32_t length, int32_t offset);
  FileBytes(const FileBytes&) = delete;
  FileBytes& operator=(const FileBytes&) = delete;

  uint8_t Next() {
    if (pos_ == kChunkSize) Refill();
    return chunk_[pos_++];
  }
  // A little-endian 16-bit word.
  uint16_t NextWord() {
    const uint8_t low = Next();
    return static_cast<uint16_t>(low | (Next() << 8));
  }
  void Read(uint8_t* out, uint32_t count);
  void Skip(uint32_t count);

 private:
  // Bytes fetched from the file at a time.
  static constexpr uint32_t kChunkSize = 32768;

  void Refill();

  int16_t number_;              // the numbered file read from
  int32_t length_;              // its length in bytes
  int32_t next_offset_;         // 0-based file offset of the next block to fetch
  std::vector<uint8_t> chunk_;  // the block fetched last
  uint32_t pos_ = kChunkSize;   // next byte of the block; at the end, nothing fetched yet
};

// The colour key switched off for as long as the guard lives, and put back as it was.
// The readers store rows with PutRow, which honours the key, where the pictures are
// defined by the pixels that PutPixel and DrawLine would store, which ignore it.
class ColourKeyOff {
 public:
  ColourKeyOff();
  ~ColourKeyOff();
  ColourKeyOff(const ColourKeyOff&) = delete;
  ColourKeyOff& operator=(const ColourKeyOff&) = delete;

 private:
  int32_t saved_;  // the key that was set before
};

// A zero-filled buffer of a reader's rows, pinned for DOS reads for as long as it lives.
// A DOS read moves at most FFFFh bytes (CX is 16 bits), so a longer buffer is pinned
// in pieces and filled with one read per piece.
class RowBuffer {
 public:
  explicit RowBuffer(uint32_t size);
  uint8_t* data() { return bytes_.data(); }
  const uint8_t* data() const { return bytes_.data(); }
  uint32_t size() const { return static_cast<uint32_t>(bytes_.size()); }
  // Reads min(count, size()) bytes from the handle's position into the buffer's start.
  // Bytes that the file does not hold keep what the buffer held before.
  void ReadFrom(int16_t handle, uint32_t count);

 private:
  std::vector<uint8_t> bytes_;                                 // the row's raw bytes
  std::vector<std::unique_ptr<platform::PinnedBuffer>> pins_;  // one pin per piece
};

}  // namespace imaging

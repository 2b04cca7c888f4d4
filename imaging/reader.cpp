#include "imaging/detail/reader.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "core/core.h"
#include "core/detail/steps.h"
#include "platform/files.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "svga/svga.h"

namespace imaging {
namespace {

// The largest byte count that one DOS read moves: CX is a 16-bit register.
constexpr uint32_t kMaxDosRead = 0xFFFF;

// The state that the readers share.
struct ReaderState {
  platform::Registers in;   // input record of the readers' own DOS calls
  platform::Registers out;  // output record of the readers' own DOS calls
};

ReaderState state;  // the readers' register pair

// The message goes on the graphics screen, as the user is looking at it.
void ShowAndClose(const std::string& message, int16_t file_number,
                  const std::string& reason = std::string()) {
  // However the wait for the key ends, the program ends on this message.
  platform::RecordFailure(message, platform::FileName(file_number), reason);
  const int16_t origin = 0;
  const int32_t white = 15;
  const int32_t black = 0;
  svga::PrintAt(origin, origin, message, white, black);
  platform::CloseFile(file_number);
}

}  // namespace

void FailWith(const std::string& message, int16_t file_number, const std::string& reason) {
  ShowAndClose(message, file_number, reason);
  // WaitKey ends the program by itself when no key can come any more (a headless run whose
  // input has run out), where polling alone would never return.
  platform::WaitKey();
  while (platform::PollKey().empty()) {
  }
  svga::RestoreTextMode();
  platform::EndProgram();
}

void FailAtOnce(const std::string& message, int16_t file_number) {
  ShowAndClose(message, file_number);
  platform::EndProgram();
}

int16_t OpenForReading(const std::string& name) {
  const int16_t number = platform::FreeFile();
  platform::OpenBinaryForReading(name, number);
  return number;
}

void AppendExtensionIfNoDot(std::string& name, std::string_view extension, bool trim_blanks) {
  if (name.find('.') != std::string::npos) return;
  if (trim_blanks) {
    const size_t last = name.find_last_not_of(' ');
    name.erase(last == std::string::npos ? 0 : last + 1);
  }
  name += extension;
}

bool EndsWithIgnoringCase(std::string_view name, std::string_view ending) {
  if (name.size() < ending.size()) return false;
  const std::string_view tail = name.substr(name.size() - ending.size());
  return std::equal(tail.begin(), tail.end(), ending.begin(), [](char a, char b) {
    return std::toupper(static_cast<unsigned char>(a)) ==
           std::toupper(static_cast<unsigned char>(b));
  });
}

void ResetReaders() { state = ReaderState{}; }

namespace {
// A program that names no reset of its own gets the readers' after the graphics stack's.
[[maybe_unused]] const bool readers_reset_registered =
    (platform::RegisterModuleReset(1, ResetReaders), true);
}  // namespace

uint16_t DosRead(int16_t handle, platform::FarPtr where, uint16_t count) {
  state.in.ax = 0x3F00;
  state.in.bx = handle;
  state.in.cx = static_cast<int16_t>(count);
  state.in.dx = static_cast<int16_t>(where.offset);
  state.in.ds = static_cast<int16_t>(where.segment);
  state.in.es = -1;
  platform::CallInterrupt(0x21, state.in, state.out);
  // The carry flag marks an error, and AX then holds its code rather than a count.
  if (state.out.flags & 1) return 0;
  return static_cast<uint16_t>(state.out.ax);
}

FileBytes::FileBytes(int16_t number) : FileBytes(number, platform::FileLength(number), 0) {}

FileBytes::FileBytes(int16_t number, int32_t length, int32_t offset)
    : number_(number), length_(length), next_offset_(offset), chunk_(kChunkSize) {}

void FileBytes::Read(uint8_t* out, uint32_t count) {
  while (count > 0) {
    if (pos_ == kChunkSize) Refill();
    const uint32_t piece = std::min(count, kChunkSize - pos_);
    std::memcpy(out, chunk_.data() + pos_, piece);
    pos_ += piece;
    out += piece;
    count -= piece;
  }
}

void FileBytes::Skip(uint32_t count) {
  while (count > 0) {
    if (pos_ == kChunkSize) Refill();
    const uint32_t piece = std::min(count, kChunkSize - pos_);
    pos_ += piece;
    count -= piece;
  }
}

void FileBytes::Refill() {
  if (next_offset_ >= length_) {
    // Past the end the file gives zeros; no need to ask the file services for them.
    std::fill(chunk_.begin(), chunk_.end(), 0);
  } else {
    platform::GetBytes(number_, next_offset_ + 1, chunk_.data(), kChunkSize);
  }
  next_offset_ += kChunkSize;
  pos_ = 0;
}

ColourKeyOff::ColourKeyOff() : saved_(core::GetVideoState().TransparentKey) {
  core::SetTransparentKey(-1);
}

ColourKeyOff::~ColourKeyOff() { core::SetTransparentKey(saved_); }

RowBuffer::RowBuffer(uint32_t size) : bytes_(size, 0) {
  for (uint32_t start = 0; start < size; start += kMaxDosRead) {
    const uint32_t piece = std::min(kMaxDosRead, size - start);
    pins_.push_back(std::make_unique<platform::PinnedBuffer>(bytes_.data() + start, piece));
  }
}

void RowBuffer::ReadFrom(int16_t handle, uint32_t count) {
  count = std::min(count, size());
  for (size_t i = 0; count > 0; ++i) {
    const uint16_t piece = static_cast<uint16_t>(std::min(kMaxDosRead, count));
    // A short read means that the file has ended; nothing more can come from it.
    if (DosRead(handle, pins_[i]->address(), piece) < piece) return;
    count -= piece;
  }
}

}  // namespace imaging

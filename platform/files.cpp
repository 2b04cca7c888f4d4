// Numbered files over the real files of the current directory, and the DOS functions
// (INT 21h) that read and write them through their handles.
//
// Each file open for binary access keeps its whole contents in memory: reads are served
// from there, so a seek and a DOS read per image row cost no system call, and writes go to
// memory and straight on to the file. A file open for text input is read as it is used,
// through a window of a fixed size, so that a level of any size costs no more memory than
// a small one.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "platform/detail/devices.h"
#include "platform/files.h"
#include "platform/machine.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using detail::S16;
using detail::U16;

constexpr int kMaxNumber = 255;
constexpr int16_t kFirstHandle = 5;
// DOS keeps file sizes and positions within 31 bits here, as the 32-bit length does.
constexpr int64_t kMaxFileBytes = std::numeric_limits<int32_t>::max();
// What a file beyond that size gets on the terminal line.
constexpr const char* kTooLarge = "File too large, more than 2 GB";
// The window through which a text input file is read.
constexpr size_t kInputWindow = 64 * 1024;

enum class Access { kInput, kBinary, kBinaryRead };

// Makes a vector's new bytes without a value (a resize to the size of a file about to be
// read into them) uninitialised instead of zeroed: for a large picture that zeroing cost
// as much as the read. A resize with a value still fills with it. Large contents take
// their memory from AllocateZeroedBlock, in huge pages where the system has them.
template <typename T>
struct UninitialisedAllocator : std::allocator<T> {
  template <typename U>
  struct rebind {
    using other = UninitialisedAllocator<U>;
  };
  UninitialisedAllocator() = default;
  template <typename U>
  UninitialisedAllocator(const UninitialisedAllocator<U>&) {}
  static constexpr size_t kLarge = size_t{1} << 20;  // bytes from which a block is large
  T* allocate(size_t n) {
    if (n < kLarge / sizeof(T)) return std::allocator<T>::allocate(n);
    if (n > std::numeric_limits<size_t>::max() / sizeof(T)) throw std::bad_alloc();
    return reinterpret_cast<T*>(detail::AllocateZeroedBlock(n * sizeof(T)));
  }
  void deallocate(T* p, size_t n) {
    if (n < kLarge / sizeof(T)) {
      std::allocator<T>::deallocate(p, n);
      return;
    }
    detail::FreeZeroedBlock(reinterpret_cast<uint8_t*>(p), n * sizeof(T));
  }
  template <typename U, typename... Args>
  void construct(U* place, Args&&... args) {
    if constexpr (sizeof...(Args) == 0) {
      ::new (static_cast<void*>(place)) U;
    } else {
      ::new (static_cast<void*>(place)) U(std::forward<Args>(args)...);
    }
  }
};
// The contents of a file.
using Bytes = std::vector<uint8_t, UninitialisedAllocator<uint8_t>>;

struct OpenFile {
  bool open = false;            // the number is in use
  Access access = Access::kInput;
  int fd = -1;                  // the file for writing through (binary access) or being
                                // read (text input); -1 for a binary file read whole
  Bytes data;                   // the whole contents; for text input, the window
  int64_t window_start = 0;     // text input: the file offset of data[0]
  int64_t position = 0;         // 0-based position of the number and of its handle
  int16_t handle = 0;           // the DOS handle
  std::string name;             // the name the program opened it by
  std::string path;             // binary access: the real file opened
};

struct FilesState {
  // Files by number; entry 0 is never used.
  OpenFile files[kMaxNumber + 1];
  // Where names opened for reading are looked up when the current directory lacks them;
  // the program's setting, not the emulated PC's, so a reset of the machine keeps it.
  std::string read_fallback;
  // The file that the last run-time error concerns, as the program named it.
  std::string error_file;
  // Why the file could not be opened, read or written, in words; empty when not known.
  std::string error_reason;
};

FilesState& State() {
  static FilesState& state = *new FilesState();
  return state;
}

// A run-time error; `file` is the name of the file it concerns, empty for none, and
// `reason` why, in words, where the system said.
[[noreturn]] void Raise(RunError error, const std::string& file = std::string(),
                        const std::string& reason = std::string()) {
  State().error_file = file;
  State().error_reason = reason;
  throw RunErrorRaised{error};
}

// The reason of the failed system call, in words. EOVERFLOW stands for the 2 GB limit of
// the lengths here, as the system itself gives it for a file too large for its offsets.
std::string SystemReason(int error) {
  return error == EOVERFLOW ? kTooLarge : std::strerror(error);
}

// ----- Names ------------------------------------------------------------------------

bool SameIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

// The entry of `dir` named like `name` without regard to case; of several, the one that
// sorts first, so the choice does not depend on the order of the directory.
bool FindInDirectory(const fs::path& dir, const std::string& name, fs::path& found) {
  std::error_code ec;
  fs::directory_iterator it(dir.empty() ? fs::path(".") : dir, ec);
  if (ec) return false;
  std::string best;
  for (const fs::directory_entry& entry : it) {
    const std::string candidate = entry.path().filename().string();
    if (SameIgnoringCase(candidate, name) && (best.empty() || candidate < best)) {
      best = candidate;
    }
  }
  if (best.empty()) return false;
  found = dir / best;
  return true;
}

// The existing path that `name` stands for, as DOS finds it: exactly, or else component
// by component without regard to case.
bool FindPath(const std::string& name, fs::path& found) {
  if (name.empty()) return false;
  std::error_code ec;
  const fs::path path(name);
  if (fs::exists(path, ec)) {
    found = path;
    return true;
  }
  fs::path base = path.root_path();
  for (const fs::path& part : path.relative_path()) {
    const fs::path next = base / part;
    if (part == "." || part == ".." || fs::exists(next, ec)) {
      base = next;
    } else if (!FindInDirectory(base, part.string(), base)) {
      return false;
    }
  }
  found = base;
  return true;
}

bool IsRegularFile(const fs::path& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

// The regular file that a name opened for reading stands for: under the current directory,
// or else, for a relative name, under the fallback folder.
bool FindFileForReading(const std::string& name, fs::path& found) {
  if (FindPath(name, found) && IsRegularFile(found)) return true;
  const std::string& folder = State().read_fallback;
  if (folder.empty() || name.empty() || fs::path(name).is_absolute()) return false;
  return FindPath((fs::path(folder) / name).string(), found) && IsRegularFile(found);
}

// Reads the whole of an open file descriptor.
bool ReadAll(int fd, Bytes& data) {
  data.clear();
  // Read straight into a buffer of the file's size; growing it piece by piece costs more
  // than the read itself for large pictures.
  struct stat st {};
  size_t expected = 0;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
    if (st.st_size > kMaxFileBytes) {
      errno = EOVERFLOW;
      return false;
    }
    expected = static_cast<size_t>(st.st_size);
  }
  data.resize(expected);
  size_t filled = 0;
  while (filled < data.size()) {
    const ssize_t n = ::read(fd, data.data() + filled, data.size() - filled);
    if (n < 0) return false;
    if (n == 0) break;
    filled += static_cast<size_t>(n);
  }
  data.resize(filled);
  // A file that grew since fstat (or that fstat could not size) is read on in pieces.
  uint8_t chunk[65536];
  for (;;) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0) return false;
    if (n == 0) return true;
    if (static_cast<int64_t>(data.size()) + n > kMaxFileBytes) {
      errno = EOVERFLOW;
      return false;
    }
    data.insert(data.end(), chunk, chunk + n);
  }
}

// False with errno set when the file cannot be read whole.
bool ReadFile(const fs::path& path, Bytes& data) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ReadAll(fd, data);
  const int error = errno;
  ::close(fd);
  errno = error;
  return ok;
}

// ----- The table ----------------------------------------------------------------------

void CheckNumber(int16_t number) {
  if (number < 1 || number > kMaxNumber) Raise(RunError::kBadFileNumber);
}

OpenFile& OpenedFile(int16_t number) {
  CheckNumber(number);
  OpenFile& f = State().files[number];
  if (!f.open) Raise(RunError::kBadFileNumber);
  return f;
}

OpenFile& FileForBinary(int16_t number) {
  OpenFile& f = OpenedFile(number);
  if (f.access == Access::kInput) Raise(RunError::kBadFileMode, f.name);
  return f;
}

OpenFile* FileByHandle(int16_t handle) {
  FilesState& s = State();
  for (int n = 1; n <= kMaxNumber; ++n) {
    if (s.files[n].open && s.files[n].handle == handle) return &s.files[n];
  }
  return nullptr;
}

int16_t FreeHandle() {
  for (int16_t h = kFirstHandle;; ++h) {
    if (FileByHandle(h) == nullptr) return h;
  }
}

// Checks that the number is free, before anything is opened.
void CheckUnused(const std::string& name, int16_t number) {
  CheckNumber(number);
  if (State().files[number].open) Raise(RunError::kFileAlreadyOpen, name);
  if (name.empty()) Raise(RunError::kBadFileName);
}

void Install(const std::string& name, int16_t number, Access access, int fd,
             Bytes&& data) {
  OpenFile& f = State().files[number];
  f = OpenFile{};
  f.open = true;
  f.access = access;
  f.fd = fd;
  f.data = std::move(data);
  f.position = 0;
  f.handle = FreeHandle();
  f.name = name;
}

void Close(OpenFile& f) {
  if (f.fd >= 0) ::close(f.fd);
  f = OpenFile{};
}

// ----- Reading and writing ------------------------------------------------------------

// Copies `length` bytes from the position on; what lies outside the file reads as 0.
void ReadBlock(OpenFile& f, uint8_t* out, uint32_t length) {
  const int64_t size = static_cast<int64_t>(f.data.size());
  const int64_t start = f.position;
  const int64_t end = start + length;
  std::memset(out, 0, length);
  const int64_t from = std::max<int64_t>(start, 0);
  const int64_t to = std::min(end, size);
  if (from < to) std::memcpy(out + (from - start), f.data.data() + from, to - from);
  f.position = end;
}

// Makes the file `size` bytes long, on disk too. False with errno set when it cannot.
bool Resize(OpenFile& f, int64_t size) {
  if (size > kMaxFileBytes) {
    errno = EOVERFLOW;
    return false;
  }
  if (f.fd >= 0 && ::ftruncate(f.fd, size) != 0) return false;
  f.data.resize(static_cast<size_t>(size), 0);
  return true;
}

// Stores `length` bytes at the position; the part before the start of the file, if the
// position lies there, is dropped. False with errno set when the file could not take them.
bool WriteBlock(OpenFile& f, const uint8_t* in, uint32_t length) {
  const int64_t start = f.position;
  const int64_t end = start + length;
  f.position = end;
  const int64_t from = std::max<int64_t>(start, 0);
  if (end <= from) return true;
  if (end > kMaxFileBytes) {
    errno = EOVERFLOW;
    return false;
  }
  const uint8_t* src = in + (from - start);
  const size_t count = static_cast<size_t>(end - from);
  if (f.fd >= 0) {
    size_t done = 0;
    while (done < count) {
      const ssize_t n = ::pwrite(f.fd, src + done, count - done, from + done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        if (n == 0) errno = EIO;
        return false;
      }
      done += static_cast<size_t>(n);
    }
  }
  if (static_cast<int64_t>(f.data.size()) < end) f.data.resize(static_cast<size_t>(end), 0);
  std::memcpy(f.data.data() + from, src, count);
  return true;
}

// ----- Text input ---------------------------------------------------------------------

bool IsBlank(int c) { return c == ' ' || c == '\t'; }
bool IsLineBreak(int c) { return c == '\r' || c == '\n'; }
bool IsSeparator(int c) { return c == ',' || IsBlank(c) || IsLineBreak(c); }

// The byte at 0-based offset `i` of a text input file, or -1 at its end; a Ctrl-Z ends a
// DOS text file wherever it stands. The window moves on when `i` leaves it; the reads go
// forwards, so each byte of the file is read from the system once.
int InputByte(OpenFile& f, int64_t i) {
  if (i < 0) return -1;
  if (i < f.window_start || i >= f.window_start + static_cast<int64_t>(f.data.size())) {
    f.data.resize(kInputWindow);
    ssize_t n = 0;
    do {
      n = ::pread(f.fd, f.data.data(), f.data.size(), i);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
      const int error = errno;
      f.data.clear();
      Raise(RunError::kPathFileAccess, f.name, SystemReason(error));
    }
    f.data.resize(static_cast<size_t>(n));
    f.window_start = i;
    if (n == 0) return -1;
  }
  const uint8_t byte = f.data[static_cast<size_t>(i - f.window_start)];
  return byte == 0x1A ? -1 : byte;
}

// The offset of the first separator or end of the file from `i` on: the rest of an item
// whose value is settled, passed over a window at a time.
int64_t SkipItem(OpenFile& f, int64_t i) {
  while (InputByte(f, i) >= 0) {
    const uint8_t* const window = f.data.data();
    const size_t size = f.data.size();
    for (size_t k = static_cast<size_t>(i - f.window_start); k < size; ++k, ++i) {
      const uint8_t c = window[k];
      if (c == 0x1A || IsSeparator(c)) return i;
    }
  }
  return i;
}


// The value of the longest leading decimal number of an item (optional sign, digits,
// optional fraction, optional exponent), rounded to the nearest integer with halves to
// even; an overflow when it lies outside the 16-bit range. The item is taken a character
// at a time and only what can change the value is kept (the first significant digits, how
// many there are, whether a later one is not zero), so an item of any length costs a fixed
// amount of memory and no length of digit string can overflow anything.
class ItemValue {
 public:
  void Add(char c) {
    const bool digit = c >= '0' && c <= '9';
    switch (part_) {
      case Part::kStart:
        part_ = Part::kWhole;
        if (c == '+' || c == '-') {
          negative_ = c == '-';
          return;
        }
        [[fallthrough]];
      case Part::kWhole:
        if (digit) {
          any_digit_ = true;
          if (count_ == 0 && c == '0') return;
          Keep(c);
          ++point_;
        } else if (c == '.') {
          part_ = Part::kFraction;
        } else {
          EndDigits(c);
        }
        return;
      case Part::kFraction:
        if (digit) {
          any_digit_ = true;
          if (count_ == 0 && c == '0') {
            --point_;  // a zero straight after the point shifts the digits that follow
            return;
          }
          Keep(c);
        } else {
          EndDigits(c);
        }
        return;
      case Part::kExponentLetter:
        if (c == '+' || c == '-') {
          exponent_negative_ = c == '-';
          part_ = Part::kExponentSign;
          return;
        }
        [[fallthrough]];
      case Part::kExponentSign:
      case Part::kExponent:
        if (!digit) {
          part_ = Part::kDone;
          return;
        }
        part_ = Part::kExponent;
        has_exponent_ = true;
        // Beyond a million the value is 0 or an overflow either way.
        exponent_ = std::min<int64_t>(exponent_ * 10 + (c - '0'), 1000000);
        return;
      case Part::kDone:
        return;
    }
  }

  // Whether further characters of the item can no longer change its value.
  bool Done() const { return part_ == Part::kDone; }

  // The value of what was added.
  int16_t Value(bool& overflow) const {
    overflow = false;
    if (!any_digit_ || count_ == 0) return 0;
    const int64_t point = point_ + (has_exponent_ ? (exponent_negative_ ? -exponent_ : exponent_) : 0);
    // Five integer digits at most can stay within 32768.
    if (point > 5) {
      overflow = true;
      return 0;
    }
    int64_t whole = 0;
    for (int64_t k = 0; k < point; ++k) whole = whole * 10 + (k < count_ ? kept_[k] - '0' : 0);
    // Rounding: compare the fraction with one half.
    int compare_half = -1;  // the fraction is below a half
    if (point >= 0 && point < count_) {
      const char first = kept_[point];
      bool rest_nonzero = later_nonzero_;
      for (int64_t k = point + 1; k < std::min<int64_t>(count_, kKept); ++k)
        rest_nonzero = rest_nonzero || kept_[k] != '0';
      if (first > '5' || (first == '5' && rest_nonzero)) {
        compare_half = 1;
      } else if (first == '5') {
        compare_half = 0;
      }
    }
    if (compare_half > 0 || (compare_half == 0 && whole % 2 == 1)) ++whole;
    const int64_t value = negative_ ? -whole : whole;
    if (value < -32768 || value > 32767) {
      overflow = true;
      return 0;
    }
    return static_cast<int16_t>(value);
  }

 private:
  enum class Part { kStart, kWhole, kFraction, kExponentLetter, kExponentSign, kExponent, kDone };
  // Significant digits kept: five whole digits, the one that rounds, and one more.
  static constexpr int64_t kKept = 7;

  void Keep(char c) {
    if (count_ < kKept) {
      kept_[count_] = c;
    } else if (c != '0') {
      later_nonzero_ = true;
    }
    ++count_;
  }
  // The digits end; an exponent counts only when digits follow its letter (and sign).
  void EndDigits(char c) {
    part_ = std::strchr("eEdD", c) != nullptr && c != '\0' ? Part::kExponentLetter : Part::kDone;
  }

  Part part_ = Part::kStart;
  bool negative_ = false;
  bool any_digit_ = false;
  char kept_[kKept] = {};      // the first significant digits
  int64_t count_ = 0;          // significant digits, leading zeros dropped
  bool later_nonzero_ = false; // a digit after the kept ones is not zero
  int64_t point_ = 0;          // significant digits before the decimal point
  bool has_exponent_ = false;
  bool exponent_negative_ = false;
  int64_t exponent_ = 0;
};

}  // namespace

namespace detail {

void ResetFiles() {
  for (OpenFile& f : State().files) Close(f);
  State().error_file.clear();
  State().error_reason.clear();
}

void DosInterrupt(Registers& r) {
  const uint8_t ah = static_cast<uint8_t>(U16(r.ax) >> 8);
  auto fail = [&r](int16_t code) {
    r.ax = code;
    r.flags = static_cast<int16_t>(r.flags | kCarryFlag);
  };
  auto succeed = [&r](int16_t ax) {
    r.ax = ax;
    r.flags = static_cast<int16_t>(r.flags & ~kCarryFlag);
  };
  switch (ah) {
    case 0x3F: {  // read from a handle
      OpenFile* f = FileByHandle(r.bx);
      if (f == nullptr) return fail(6);
      const uint16_t count = U16(r.cx);
      uint8_t* buffer = ResolveWritable(U16(r.ds), U16(r.dx), count);
      if (buffer == nullptr) return fail(5);
      // Only bytes that the file holds are stored; the rest of the buffer stays.
      if (f->access == Access::kInput) {
        ssize_t n = f->position >= 0 ? ::pread(f->fd, buffer, count, f->position) : 0;
        if (n < 0) return fail(5);
        f->position += n;
        return succeed(S16(static_cast<uint32_t>(n)));
      }
      const int64_t size = static_cast<int64_t>(f->data.size());
      const int64_t n =
          f->position >= 0 && f->position < size ? std::min<int64_t>(count, size - f->position)
                                                 : 0;
      if (n > 0) std::memcpy(buffer, f->data.data() + f->position, static_cast<size_t>(n));
      if (n > 0) f->position += n;
      return succeed(S16(static_cast<uint32_t>(n)));
    }
    case 0x40: {  // write to a handle; a count of 0 cuts the file at the position
      OpenFile* f = FileByHandle(r.bx);
      if (f == nullptr) return fail(6);
      if (f->access != Access::kBinary) return fail(5);
      const uint16_t count = U16(r.cx);
      if (count == 0) {
        if (!Resize(*f, std::max<int64_t>(f->position, 0))) {
          State().error_reason = SystemReason(errno);
          return fail(5);
        }
        return succeed(0);
      }
      const uint8_t* buffer = ResolveFar(U16(r.ds), U16(r.dx), count);
      if (buffer == nullptr) return fail(5);
      if (!WriteBlock(*f, buffer, count)) {
        State().error_reason = SystemReason(errno);
        return fail(5);
      }
      return succeed(S16(count));
    }
    case 0x42: {  // move the handle's position
      OpenFile* f = FileByHandle(r.bx);
      if (f == nullptr) return fail(6);
      const uint8_t origin = static_cast<uint8_t>(U16(r.ax));
      const int64_t offset = static_cast<int32_t>((uint32_t{U16(r.cx)} << 16) | U16(r.dx));
      int64_t base = 0;
      if (origin == 1) {
        base = f->position;
      } else if (origin == 2) {
        base = static_cast<int64_t>(f->data.size());
      } else if (origin != 0) {
        return fail(1);
      }
      const int64_t target = base + offset;
      if (target < 0 || target > kMaxFileBytes) return fail(25);
      f->position = target;
      r.dx = S16(static_cast<uint32_t>(target >> 16));
      return succeed(S16(static_cast<uint32_t>(target)));
    }
    case 0x4C:  // end the program
      EndProgram();
    default:
      break;
  }
}

}  // namespace detail

int16_t FreeFile() {
  const FilesState& s = State();
  for (int n = 1; n <= kMaxNumber; ++n) {
    if (!s.files[n].open) return static_cast<int16_t>(n);
  }
  Raise(RunError::kTooManyFiles);
}

void OpenForInput(const std::string& name, int16_t number) {
  CheckUnused(name, number);
  fs::path path;
  if (!FindFileForReading(name, path)) Raise(RunError::kFileNotFound, name);
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) Raise(RunError::kPathFileAccess, name, SystemReason(errno));
  struct stat st {};
  if (::fstat(fd, &st) != 0 || st.st_size > kMaxFileBytes) {
    const int error = st.st_size > kMaxFileBytes ? EOVERFLOW : errno;
    ::close(fd);
    Raise(RunError::kPathFileAccess, name, SystemReason(error));
  }
  Install(name, number, Access::kInput, fd, {});
}

int16_t InputInteger(int16_t number) {
  OpenFile& f = OpenedFile(number);
  if (f.access != Access::kInput) Raise(RunError::kBadFileMode, f.name);
  const auto at = [&f](int64_t i) { return InputByte(f, i); };
  int64_t i = std::max<int64_t>(f.position, 0);
  while (IsBlank(at(i)) || IsLineBreak(at(i))) ++i;
  if (at(i) < 0) {
    f.position = i;
    Raise(RunError::kInputPastEnd, f.name);
  }
  ItemValue item;
  for (int c = at(i); c >= 0 && !IsSeparator(c); c = at(++i)) {
    item.Add(static_cast<char>(c));
    if (item.Done()) {
      i = SkipItem(f, i + 1);
      break;
    }
  }
  // The item ends at blanks and at most one comma after them.
  while (IsBlank(at(i))) ++i;
  if (at(i) == ',') ++i;
  f.position = i;
  bool overflow = false;
  const int16_t value = item.Value(overflow);
  if (overflow) Raise(RunError::kOverflow, f.name);
  return value;
}

std::string InputRest(int16_t number, size_t limit) {
  OpenFile& f = OpenedFile(number);
  if (f.access != Access::kInput) Raise(RunError::kBadFileMode, f.name);
  std::string bytes;
  int64_t at = std::max<int64_t>(f.position, 0);
  std::vector<char> chunk(kInputWindow);
  while (bytes.size() < limit) {
    const size_t want = std::min(chunk.size(), limit - bytes.size());
    const ssize_t n = ::pread(f.fd, chunk.data(), want, at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) Raise(RunError::kPathFileAccess, f.name);
    if (n == 0) break;
    bytes.append(chunk.data(), static_cast<size_t>(n));
    at += n;
  }
  f.position = at;
  return bytes;
}

void OpenBinary(const std::string& name, int16_t number) {
  CheckUnused(name, number);
  fs::path path;
  if (!FindPath(name, path)) {
    // A new file goes into the directory as DOS would find it, under the name given.
    const fs::path given(name);
    fs::path dir;
    if (given.has_parent_path() && !FindPath(given.parent_path().string(), dir)) {
      Raise(RunError::kPathFileAccess, name);
    }
    path = dir / given.filename();
  }
  // The name the program gave, opened as DOS opens it (a link followed): the program chose
  // the file; none of this layer's own names is made here.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) Raise(RunError::kPathFileAccess, name, SystemReason(errno));
  struct stat st {};
  Bytes data;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !ReadAll(fd, data)) {
    const std::string reason = S_ISREG(st.st_mode) ? SystemReason(errno) : "not a regular file";
    ::close(fd);
    Raise(RunError::kPathFileAccess, name, reason);
  }
  Install(name, number, Access::kBinary, fd, std::move(data));
  State().files[number].path = path.string();
}

void OpenBinaryForReading(const std::string& name, int16_t number) {
  CheckUnused(name, number);
  fs::path path;
  Bytes data;
  if (FindFileForReading(name, path) && !ReadFile(path, data)) {
    Raise(RunError::kPathFileAccess, name, SystemReason(errno));
  }
  Install(name, number, Access::kBinaryRead, -1, std::move(data));
}

bool FileExists(const std::string& name) {
  fs::path path;
  return FindFileForReading(name, path);
}

void GetBytes(int16_t number, int32_t position, void* data, uint32_t length) {
  OpenFile& f = FileForBinary(number);
  f.position = int64_t{position} - 1;
  GetBytes(number, data, length);
}

void GetBytes(int16_t number, void* data, uint32_t length) {
  OpenFile& f = FileForBinary(number);
  if (data == nullptr) length = 0;
  ReadBlock(f, static_cast<uint8_t*>(data), length);
}

void PutBytes(int16_t number, int32_t position, const void* data, uint32_t length) {
  OpenFile& f = FileForBinary(number);
  if (f.access != Access::kBinary) Raise(RunError::kBadFileMode, f.name);
  f.position = int64_t{position} - 1;
  PutBytes(number, data, length);
}

void PutBytes(int16_t number, const void* data, uint32_t length) {
  OpenFile& f = FileForBinary(number);
  if (f.access != Access::kBinary) Raise(RunError::kBadFileMode, f.name);
  if (data == nullptr) length = 0;
  if (!WriteBlock(f, static_cast<const uint8_t*>(data), length)) {
    Raise(RunError::kPathFileAccess, f.name, SystemReason(errno));
  }
}

void Seek(int16_t number, int32_t position) {
  OpenedFile(number).position = int64_t{position} - 1;
}

int32_t FilePosition(int16_t number) {
  const int64_t position = OpenedFile(number).position;
  return static_cast<int32_t>(std::clamp<int64_t>(
      position + 1, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

int32_t FileLength(int16_t number) {
  const OpenFile& f = OpenedFile(number);
  int64_t length = static_cast<int64_t>(f.data.size());
  struct stat st {};
  if (f.access == Access::kInput) length = ::fstat(f.fd, &st) == 0 ? st.st_size : 0;
  return static_cast<int32_t>(std::min<int64_t>(length, kMaxFileBytes));
}

int16_t FileHandle(int16_t number) { return OpenedFile(number).handle; }

std::string FileName(int16_t number) {
  if (number < 1 || number > kMaxNumber || !State().files[number].open) return std::string();
  return State().files[number].name;
}

const char* RunErrorText(RunError error) {
  switch (error) {
    case RunError::kOverflow:
      return "Overflow";
    case RunError::kBadFileNumber:
      return "Bad file name or number";
    case RunError::kFileNotFound:
      return "File not found";
    case RunError::kBadFileMode:
      return "Bad file mode";
    case RunError::kFileAlreadyOpen:
      return "File already open";
    case RunError::kInputPastEnd:
      return "Input past end of file";
    case RunError::kBadFileName:
      return "Bad file name";
    case RunError::kTooManyFiles:
      return "Too many files";
    case RunError::kPathFileAccess:
      return "Path/File access error";
  }
  return "Unprintable error";
}

const std::string& RunErrorFile() { return State().error_file; }

const std::string& FileFailureReason() { return State().error_reason; }

void CloseFile(int16_t number) {
  if (number < 1 || number > kMaxNumber) return;
  Close(State().files[number]);
}

namespace {

// Whether the file open as `f` is a regular file opened for binary access that still goes
// by its name: only such a file may be removed, never a device or a pipe, nor another file
// that has taken its name meanwhile.
bool RemovableFile(const OpenFile& f) {
  struct stat open_file {}, named {};
  return f.access == Access::kBinary && f.fd >= 0 && !f.path.empty() &&
         ::fstat(f.fd, &open_file) == 0 && S_ISREG(open_file.st_mode) &&
         ::lstat(f.path.c_str(), &named) == 0 && named.st_dev == open_file.st_dev &&
         named.st_ino == open_file.st_ino;
}

}  // namespace

void DiscardFile(int16_t number) {
  if (number < 1 || number > kMaxNumber) return;
  OpenFile& f = State().files[number];
  if (!f.open) return;
  const bool remove = RemovableFile(f);
  const std::string path = f.path;
  Close(f);
  // RemovableFile checked just before that the name is still the file's.
  if (remove) ::unlink(path.c_str());
}

bool KeepFile(int16_t number) {
  if (number < 1 || number > kMaxNumber) return true;
  OpenFile& f = State().files[number];
  if (!f.open) return true;
  const bool remove = RemovableFile(f);
  const std::string path = f.path;
  const int fd = f.fd;
  f.fd = -1;
  Close(f);
  if (fd < 0 || ::close(fd) == 0) return true;
  State().error_reason = SystemReason(errno);
  // RemovableFile checked just before that the name is still the file's.
  if (remove) ::unlink(path.c_str());
  return false;
}

void CloseAllFiles() {
  for (OpenFile& f : State().files) Close(f);
}

void SetReadFallbackFolder(const std::string& folder) { State().read_fallback = folder; }

const std::string& ReadFallbackFolder() { return State().read_fallback; }

int64_t PeekFile(const std::string& name, int64_t offset, void* data, uint32_t count) {
  if (data != nullptr) std::memset(data, 0, count);
  fs::path path;
  if (!FindFileForReading(name, path)) return -1;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st {};
  int64_t length = ::fstat(fd, &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
  // A read that fails gives what it read before, as a short file would.
  for (uint32_t filled = 0; length >= 0 && data != nullptr && filled < count && offset >= 0;) {
    const ssize_t n = ::pread(fd, static_cast<uint8_t*>(data) + filled, count - filled,
                              static_cast<off_t>(offset + filled));
    if (n <= 0) break;
    filled += static_cast<uint32_t>(n);
  }
  ::close(fd);
  return length;
}

}  // namespace platform

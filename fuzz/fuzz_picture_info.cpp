// Fuzzes the readers' front door: any file as BMP, GIF and PCX. PictureInfo must never
// end the program, and where it takes a file TryShowPicture must draw it without reaching
// a reader's fatal path; where it refuses one, the reader must refuse it too.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "imaging/imaging.h"
#include "platform/machine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The reader that the file's first byte suggests, so that the seeds (pictures of the
  // three formats) start where they belong; any other first byte picks one of the three.
  static const char* const names[] = {"input.bmp", "input.gif", "input.pcx"};
  const int format = data[0] == 'B' ? 0 : data[0] == 'G' ? 1 : data[0] == 10 ? 2 : data[0] % 3;
  const int kind = static_cast<int>(size & 3);
  const std::string name = fuzz::WriteInput(names[format], data, size);
  fuzz::SetUpMachine(kind);
  const imaging::PictureDetails details = imaging::PictureInfo(name);
  bool ended = false;
  try {
    const imaging::PictureDetails shown = imaging::TryShowPicture(name, 3, 2);
    if (shown.ok() != details.ok()) std::abort();
  } catch (const platform::ProgramEnd&) {
    ended = true;
  }
  // The front door never ends the program.
  if (ended) std::abort();
  if (!details.ok()) {
    // The reader, given the same file, refuses it in the same words.
    std::string message;
    fuzz::SetUpMachine(kind);
    try {
      std::string reader_name = name;
      const int16_t at = 0, right = 320, bottom = 200;
      if (format == 0) imaging::LoadBmp(reader_name, at, at);
      if (format == 1) imaging::LoadGif(reader_name, right, bottom);
      if (format == 2) imaging::LoadPcx(reader_name, at, at);
    } catch (const platform::ProgramEnd& end) {
      message = end.message;
    }
    if (message != details.error) std::abort();
  }
  return 0;
}

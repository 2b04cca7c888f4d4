// Fuzzes the BMP reader: any file, in every pixel kind, at several positions.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "imaging/imaging.h"

// Derives a pixel kind and a position from the input's first byte, then loads the input there as a
// BMP file.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const fuzz::Choice choice = fuzz::ChooseFrom(data[0], 'B');
  std::vector<uint8_t> file(data, data + size);
  // The choice used up this byte, so the signature's first letter goes back in.
  file[0] = 'B';
  const std::string path = fuzz::WriteInput("input.bmp", file.data(), file.size());
  fuzz::SetUpMachine(choice.kind);
  // choice.placement must stay within 0 to 3.
  static const int16_t places[4][2] = {{0, 0}, {-7, -5}, {300, 190}, {-32768, -32768}};
  const int16_t x = places[choice.placement][0];
  const int16_t y = places[choice.placement][1];
  fuzz::RunProgram([&] {
    std::string name = path;
    imaging::LoadBmp(name, x, y);
  });
  return 0;
}

// Fuzzes the GIF87a reader: any file, in every pixel kind, with several drawing limits.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "imaging/imaging.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const fuzz::Choice choice = fuzz::ChooseFrom(data[0], 'G');
  std::vector<uint8_t> file(data, data + size);
  file[0] = 'G';
  const std::string path = fuzz::WriteInput("input.gif", file.data(), file.size());
  fuzz::SetUpMachine(choice.kind);
  // The screen's own limits, a part of it, the largest values, and negative ones.
  static const int16_t limits[4][2] = {{320, 200}, {100, 50}, {32767, 32767}, {-5, -5}};
  const int16_t limit_x = limits[choice.placement][0];
  const int16_t limit_y = limits[choice.placement][1];
  fuzz::RunProgram([&] {
    std::string name = path;
    imaging::LoadGif(name, limit_x, limit_y);
  });
  return 0;
}

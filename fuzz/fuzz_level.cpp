// Fuzzes the level file: any text as lv1.txt, read into the field and drawn. The level's
// errors end the program through the run-time error report, an ordinary outcome here.
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "game/game.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string level = fuzz::WriteInput("lv1.txt", data, size);
  // The file is the whole input; its first byte (a digit, a blank, a sign) also picks the
  // pixel kind.
  fuzz::SetUpMachine(size > 0 ? data[0] & 3 : 0);
  fuzz::RunProgram([&] {
    game::LoadLevel(level);
    game::DrawField();
  });
  return 0;
}

// The one translation unit that holds stb_image's code for the readers' benchmarks, and
// the peer that they all measure against.
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

#include "bench/imaging/stb_peer.h"

namespace bench {

void StbLoad(benchmark::State& state, const char* name) {
  for (auto _ : state) {
    int width = 0, height = 0, channels = 0;
    unsigned char* pixels = stbi_load(name, &width, &height, &channels, 0);
    if (!pixels) {
      state.SkipWithError(stbi_failure_reason());
      break;
    }
    benchmark::DoNotOptimize(pixels);
    stbi_image_free(pixels);
  }
}

}  // namespace bench

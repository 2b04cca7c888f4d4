// The readers' peer in stb_image, for their benchmarks.
#pragma once

#include <benchmark/benchmark.h>

namespace bench {

// Decodes the picture file `name` with stbi_load, as stb_image's users read a file, once
// per iteration; an error that stb_image gives ends the benchmark with its reason.
void StbLoad(benchmark::State& state, const char* name);

}  // namespace bench

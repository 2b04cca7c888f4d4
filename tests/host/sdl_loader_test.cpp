// Loading SDL2 when a window opens: a library that is not there or is not SDL2 leaves one
// line that says so and nothing loaded; the real one is found once and stays.
#include "host/sdl/loader.h"

#include <gtest/gtest.h>

#include <string>

namespace {

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

TEST(SdlLoader, ReportsAMissingOrWrongLibraryInOneLineAndLoadsTheRealOneOnce) {
  const struct {
    const char* file;
    const char* named;  // what the reason must mention
  } failing[] = {
      {"libkardo-no-such-library.so.0", "libkardo-no-such-library.so.0"},
      // A library that is there but has none of SDL's functions.
      {"libc.so.6", "SDL_Init"},
  };
  for (const auto& test : failing) {
    std::string error;
    EXPECT_FALSE(host::LoadSdl(error, test.file)) << test.file;
    EXPECT_EQ(error.rfind("cannot load SDL2: ", 0), 0u) << error;
    EXPECT_TRUE(EndsWith(error, "; install libsdl2-2.0-0 or use --headless")) << error;
    EXPECT_NE(error.find(test.named), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  }
  // A failure keeps nothing: the real library still loads afterwards, and stays loaded.
  std::string error;
  ASSERT_TRUE(host::LoadSdl(error)) << error;
  EXPECT_TRUE(error.empty()) << error;
  EXPECT_TRUE(host::LoadSdl(error, "libkardo-no-such-library.so.0"));
}

}  // namespace

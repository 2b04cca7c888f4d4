/*
 * Opens SDL2 and finds its functions through dlopen and dlsym; a null result comes with the
 * dynamic loader's own message as the reason, or an empty one when it gives none.
 */
#include <dlfcn.h>

#include <cerrno>

#include "host/sdl/library.h"
#include "host/sdl/loader.h"

namespace host {

const char kSdlLibrary[] = "libSDL2-2.0.so.0";

namespace sdl {

void* OpenLibrary(const char* file, std::string& reason) {
  void* library = dlopen(file, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    const char* why = dlerror();
    reason = why != nullptr ? why : "";
  }
  return library;
}

void* FindInLibrary(void* library, const char* name, std::string& reason) {
  // Clears an error left by an earlier call, so that the message read after a null result is this
  // lookup's.
  dlerror();
  void* found = dlsym(library, name);
  if (found == nullptr) {
    const char* why = dlerror();
    reason = why != nullptr ? why : "";
  }
  return found;
}

void CloseLibrary(void* library) { dlclose(library); }

std::string CannotLoad(const std::string& reason) {
  return "cannot load SDL2: " + reason + "; install libsdl2-2.0-0 or use --headless";
}

bool DisplayServerNamed() { return true; }

std::string ProgramName() { return program_invocation_short_name; }

}  // namespace sdl
}  // namespace host

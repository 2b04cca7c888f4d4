// Every SDL function the window host calls, defined here with SDL's own prototype (the
// compiler holds each against SDL's headers) and forwarded to the library that LoadSdl
// found. The programs are not linked against libSDL2; a function that is missing from
// this list is an undefined reference at link time, not a surprise at run time.
#include "host/sdl/loader.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "host/sdl/library.h"

// X(result, name, parameters, arguments)
#define KARDO_SDL_FUNCTIONS(X)                                                              \
  X(int, SDL_Init, (Uint32 flags), (flags))                                                 \
  X(void, SDL_Quit, (void), ())                                                             \
  X(int, SDL_InitSubSystem, (Uint32 flags), (flags))                                        \
  X(SDL_bool, SDL_IsGameController, (int index), (index))                                   \
  X(SDL_GameController*, SDL_GameControllerOpen, (int index), (index))                      \
  X(void, SDL_GameControllerClose, (SDL_GameController* controller), (controller))          \
  X(SDL_Joystick*, SDL_GameControllerGetJoystick, (SDL_GameController* controller),         \
    (controller))                                                                           \
  X(SDL_JoystickID, SDL_JoystickInstanceID, (SDL_Joystick* joystick), (joystick))           \
  X(Sint16, SDL_GameControllerGetAxis, (SDL_GameController* controller,                     \
                                        SDL_GameControllerAxis axis), (controller, axis))    \
  X(Uint8, SDL_GameControllerGetButton, (SDL_GameController* controller,                    \
                                         SDL_GameControllerButton button),                  \
    (controller, button))                                                                   \
  X(const char*, SDL_GetError, (void), ())                                                  \
  X(SDL_bool, SDL_SetHint, (const char* name, const char* value), (name, value))            \
  X(const char*, SDL_GetCurrentVideoDriver, (void), ())                                     \
  X(int, SDL_GetDisplayUsableBounds, (int index, SDL_Rect* rect), (index, rect))            \
  X(int, SDL_GetCurrentDisplayMode, (int index, SDL_DisplayMode* mode), (index, mode))      \
  X(SDL_Window*, SDL_CreateWindow, (const char* title, int x, int y, int w, int h,          \
                                    Uint32 flags), (title, x, y, w, h, flags))               \
  X(void, SDL_DestroyWindow, (SDL_Window* window), (window))                                \
  X(int, SDL_GetWindowBordersSize, (SDL_Window* window, int* top, int* left, int* bottom,   \
                                    int* right), (window, top, left, bottom, right))         \
  X(int, SDL_GetWindowDisplayIndex, (SDL_Window* window), (window))                         \
  X(Uint32, SDL_GetWindowFlags, (SDL_Window* window), (window))                             \
  X(void, SDL_GetWindowSize, (SDL_Window* window, int* w, int* h), (window, w, h))          \
  X(void, SDL_SetWindowSize, (SDL_Window* window, int w, int h), (window, w, h))            \
  X(void, SDL_SetWindowPosition, (SDL_Window* window, int x, int y), (window, x, y))        \
  X(int, SDL_SetWindowFullscreen, (SDL_Window* window, Uint32 flags), (window, flags))      \
  X(SDL_Surface*, SDL_GetWindowSurface, (SDL_Window* window), (window))                     \
  X(int, SDL_UpdateWindowSurface, (SDL_Window* window), (window))                           \
  X(int, SDL_UpdateWindowSurfaceRects, (SDL_Window* window, const SDL_Rect* rects,          \
                                        int count), (window, rects, count))                  \
  X(SDL_bool, SDL_GetWindowWMInfo, (SDL_Window* window, SDL_SysWMinfo* info),               \
    (window, info))                                                                         \
  X(int, SDL_SetRelativeMouseMode, (SDL_bool enabled), (enabled))                           \
  X(void, SDL_StartTextInput, (void), ())                                                   \
  X(int, SDL_PollEvent, (SDL_Event* event), (event))                                        \
  X(int, SDL_WaitEventTimeout, (SDL_Event* event, int timeout), (event, timeout))           \
  X(int, SDL_FillRect, (SDL_Surface* surface, const SDL_Rect* rect, Uint32 color),          \
    (surface, rect, color))                                                                 \
  X(int, SDL_LockSurface, (SDL_Surface* surface), (surface))                                \
  X(void, SDL_UnlockSurface, (SDL_Surface* surface), (surface))                             \
  X(SDL_Renderer*, SDL_CreateRenderer, (SDL_Window* window, int index, Uint32 flags),       \
    (window, index, flags))                                                                 \
  X(void, SDL_DestroyRenderer, (SDL_Renderer* renderer), (renderer))                        \
  X(int, SDL_GetRendererInfo, (SDL_Renderer* renderer, SDL_RendererInfo* info),             \
    (renderer, info))                                                                       \
  X(int, SDL_GetRendererOutputSize, (SDL_Renderer* renderer, int* w, int* h),               \
    (renderer, w, h))                                                                       \
  X(int, SDL_SetRenderDrawColor, (SDL_Renderer* renderer, Uint8 r, Uint8 g, Uint8 b,        \
                                  Uint8 a), (renderer, r, g, b, a))                          \
  X(int, SDL_RenderClear, (SDL_Renderer* renderer), (renderer))                             \
  X(int, SDL_RenderCopy, (SDL_Renderer* renderer, SDL_Texture* texture,                     \
                          const SDL_Rect* source, const SDL_Rect* target),                  \
    (renderer, texture, source, target))                                                    \
  X(void, SDL_RenderPresent, (SDL_Renderer* renderer), (renderer))                          \
  X(SDL_Texture*, SDL_CreateTexture, (SDL_Renderer* renderer, Uint32 format, int access,    \
                                      int w, int h), (renderer, format, access, w, h))       \
  X(void, SDL_DestroyTexture, (SDL_Texture* texture), (texture))                            \
  X(int, SDL_UpdateTexture, (SDL_Texture* texture, const SDL_Rect* rect,                    \
                             const void* pixels, int pitch), (texture, rect, pixels, pitch)) \
  X(int, SDL_SetTextureScaleMode, (SDL_Texture* texture, SDL_ScaleMode mode),               \
    (texture, mode))                                                                        \
  X(void*, SDL_GL_GetProcAddress, (const char* name), (name))                               \
  X(void*, SDL_LoadObject, (const char* file), (file))                                      \
  X(void*, SDL_LoadFunction, (void* library, const char* name), (library, name))

namespace {

// One index for each entry, in list order: k_SDL_Init is 0, k_SDL_Quit is 1. kFunctionCount comes
// after the last and so equals the number of entries; a new entry in the list sizes the tables by
// itself.
enum Function {
#define KARDO_SDL_INDEX(result, name, parameters, arguments) k_##name,
  KARDO_SDL_FUNCTIONS(KARDO_SDL_INDEX)
#undef KARDO_SDL_INDEX
  kFunctionCount
};

// Made from the same list as the indexes, so kNames[i] is the name to look up for functions[i]:
// kNames[0] is "SDL_Init".
constexpr const char* kNames[kFunctionCount] = {
#define KARDO_SDL_NAME(result, name, parameters, arguments) #name,
    KARDO_SDL_FUNCTIONS(KARDO_SDL_NAME)
#undef KARDO_SDL_NAME
};

// Filled once, under the lock, by the first LoadSdl that succeeds, before `loaded` says so.
void* functions[kFunctionCount] = {};
// Goes from false to true once and never back. The forwarding functions read it without the lock,
// so it must be atomic.
std::atomic<bool> loaded = false;
// Held for the whole of LoadSdl: a second thread that comes during a load waits, then finds the
// work done.
std::mutex loading;

// A call into SDL before a window has loaded it (a program of one's own that calls SDL
// itself) loads it there; without SDL2 that is the programs' one line and exit 1, never a
// jump through a null pointer.
void LoadOnFirstUse() {
  // A LoadSdl that failed earlier leaves `loaded` false, so a later SDL call comes here and tries
  // once more with the default file. Any forwarded function can be that first call, even SDL_Quit.
  std::string error;
  if (host::LoadSdl(error)) return;
  std::fprintf(stderr, "%s: %s\n", host::sdl::ProgramName().c_str(), error.c_str());
  std::exit(1);
}

// Gives the loaded function for an index, cast back from void* to its real type. The caller must
// pair the index with the matching pointer type, since the cast checks nothing; the forwarding
// macro below takes both from one name.
template <typename Pointer>
Pointer Find(Function function) {
  // The acquire pairs with the release store in LoadSdl: a thread that reads true here also sees
  // the filled table. Once loaded, a call costs this check and one indirect jump.
  if (!loaded.load(std::memory_order_acquire)) LoadOnFirstUse();
  return reinterpret_cast<Pointer>(functions[function]);
}

}  // namespace

namespace host {

// Works in two passes: every function is looked up into a local table, and only a complete one is
// copied to the shared table. A failure halfway thus leaves the shared state as it was, and a
// later call can try again, with another file if need be. Once a load has succeeded, `file` is
// ignored; `error` is written only on failure.
bool LoadSdl(std::string& error, const char* file) {
  // The mutex is not recursive, so nothing below may call an SDL function: before `loaded` is set,
  // its forwarder would come back into LoadSdl and lock again on the same thread.
  const std::lock_guard<std::mutex> lock(loading);
  // Relaxed is enough here, because the lock already orders this read after the store of an
  // earlier load.
  if (loaded.load(std::memory_order_relaxed)) return true;
  // Sets `error` and returns false, so that each failure is one return statement. An empty reason
  // becomes "unknown error", which keeps the message whole.
  const auto fail = [&error](const std::string& reason) {
    error = sdl::CannotLoad(reason.empty() ? "unknown error" : reason);
    return false;
  };
  std::string reason;
  void* library = sdl::OpenLibrary(file, reason);
  if (library == nullptr) return fail(reason);
  // Left uninitialized: the loop either fills each slot or returns at the first null, so the copy
  // below reads only what was found.
  void* found[kFunctionCount];
  for (int i = 0; i < kFunctionCount; ++i) {
    // Lookups go in list order and stop at the first missing name, so the message tells of that
    // one alone.
    found[i] = sdl::FindInLibrary(library, kNames[i], reason);
    if (found[i] == nullptr) {
      // An older SDL2 than the window needs, or another library of that name.
      sdl::CloseLibrary(library);
      // The reason is a string of its own and outlives the closed library. Where the system gave
      // no text, the name stands in for it, as in "SDL_Init is missing".
      return fail(reason.empty() ? std::string(kNames[i]) + " is missing" : reason);
    }
  }
  // From here on the library stays open for the life of the process: its handle is not kept, and
  // the table's pointers are good only while it is loaded.
  for (int i = 0; i < kFunctionCount; ++i) functions[i] = found[i];
  // Must come after the copy: a thread that saw true sooner could jump through a slot that is
  // still null.
  loaded.store(true, std::memory_order_release);
  return true;
}

}  // namespace host

// Turns a list entry into a definition. For SDL_Init it is a C function int SDL_Init(Uint32 flags)
// whose body returns Find<decltype(&SDL_Init)>(k_SDL_Init)(flags). The list's parentheses become
// those of the declaration and the call, and keep the commas inside one macro argument. decltype
// takes the type from the declaration, calling convention included; for void functions, returning
// a void expression is valid C++.
#define KARDO_SDL_FORWARD(result, name, parameters, arguments)       \
  extern "C" result SDLCALL name parameters {                        \
    return Find<decltype(&name)>(k_##name) arguments;                \
  }
// Expanded outside any namespace and with C linkage, so that these definitions are the ones the
// SDL headers declare and calls from the program's other files link to them.
KARDO_SDL_FUNCTIONS(KARDO_SDL_FORWARD)
#undef KARDO_SDL_FORWARD

// Asks the X server itself for a window's size. Kept apart from the window host: the X11
// headers that SDL_syswm.h brings in define macros (None, Status, Bool) that other code
// must not meet. libX11 is the one SDL has loaded already; it is looked up, not linked.
#include "host/sdl/window_size.h"

#include <SDL.h>
#include <SDL_syswm.h>

namespace host {

bool ServerWindowSize(SDL_Window* window, int& width, int& height) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) ||
      info.subsystem != SDL_SYSWM_X11)
    return false;
  using GetGeometry = int (*)(Display*, ::Window, ::Window*, int*, int*, unsigned int*,
                              unsigned int*, unsigned int*, unsigned int*);
  static void* library = SDL_LoadObject("libX11.so.6");
  static const auto get_geometry =
      library != nullptr ? reinterpret_cast<GetGeometry>(SDL_LoadFunction(library, "XGetGeometry"))
                         : nullptr;
  if (get_geometry == nullptr) return false;
  ::Window root = 0;
  int x = 0, y = 0;
  unsigned int w = 0, h = 0, border = 0, depth = 0;
  if (get_geometry(info.info.x11.display, info.info.x11.window, &root, &x, &y, &w, &h, &border,
                   &depth) == 0 ||
      w == 0 || h == 0)
    return false;
  width = static_cast<int>(w);
  height = static_cast<int>(h);
  return true;
#else
  (void)window;
  (void)width;
  (void)height;
  return false;
#endif
}

}  // namespace host

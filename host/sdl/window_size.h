// Internal to host/, not installed: the size of an SDL window as the display server has
// it.
#pragma once

struct SDL_Window;

namespace host {

// The window's size in pixels as the X server keeps it; false where the window is not an
// X11 window or the server cannot say. Without a window manager a full-screen request
// changes only the size SDL believes the window to have: the server keeps the window as it
// was, and only its answer says where a picture can be seen.
bool ServerWindowSize(SDL_Window* window, int& width, int& height);

}  // namespace host

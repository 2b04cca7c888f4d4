// The peer of the process benchmarks: a program that only starts SDL2 and stops again
// ("start"), one that reads a BMP file with SDL_LoadBMP and stops ("load FILE"), or one
// that opens a 640 x 400 window, fills it once and waits in SDL_WaitEvent until it is
// closed or sent SIGTERM ("wait"), the floor of a window at rest.
#include <SDL.h>

#include <cstring>

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "start") == 0) {
    if (SDL_Init(SDL_INIT_EVENTS) != 0) return 1;
    SDL_Quit();
    return 0;
  }
  if (argc == 3 && std::strcmp(argv[1], "load") == 0) {
    SDL_Surface* surface = SDL_LoadBMP(argv[2]);
    if (surface == nullptr) return 1;
    SDL_FreeSurface(surface);
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "wait") == 0) {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
    SDL_Window* window = SDL_CreateWindow("floor", SDL_WINDOWPOS_UNDEFINED,
                                          SDL_WINDOWPOS_UNDEFINED, 640, 400, 0);
    if (window == nullptr) return 1;
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (surface != nullptr) {
      SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 170));
      SDL_UpdateWindowSurface(window);
    }
    SDL_Event event;
    while (SDL_WaitEvent(&event)) {
      if (event.type == SDL_QUIT) break;
      if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_EXPOSED)
        SDL_UpdateWindowSurface(window);
    }
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
  }
  return 2;
}

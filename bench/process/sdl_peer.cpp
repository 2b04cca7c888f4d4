// The peer of the process benchmarks: a program that only starts SDL2 and stops again
// ("start"), or one that reads a BMP file with SDL_LoadBMP and stops ("load FILE").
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
  return 2;
}

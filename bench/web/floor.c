// The floor pages of the page's benchmark, built with emcc -O2: a 320 x 200 canvas filled
// once (FLOOR_REDRAW unset), or drawn anew at every animation frame (FLOOR_REDRAW).
#include <emscripten.h>
#include <emscripten/html5.h>
#include <stdint.h>

static uint32_t pixels[320 * 200];
static uint32_t frames;

EM_JS(void, floor_draw, (const uint32_t* rgba), {
  const canvas = document.getElementById("kardo");
  const bytes = new Uint8ClampedArray(HEAPU8.buffer, rgba, 320 * 200 * 4);
  canvas.getContext("2d").putImageData(new ImageData(bytes, 320, 200), 0, 0);
});

static void Fill(void) {
  ++frames;
  for (uint32_t i = 0; i < 320 * 200; ++i)
    pixels[i] = 0xff000000u | ((frames * 2654435761u + i / 320 * 97u) & 0x00ffffffu);
  floor_draw(pixels);
}

#ifdef FLOOR_REDRAW
static EM_BOOL Frame(double time, void* data) {
  (void)time;
  (void)data;
  Fill();
  return EM_TRUE;
}
#endif

int main(void) {
  Fill();
#ifdef FLOOR_REDRAW
  emscripten_request_animation_frame_loop(Frame, 0);
#endif
  return 0;
}

// The one translation unit that holds stb_image's code for the readers' benchmarks.
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

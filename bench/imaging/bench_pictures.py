#!/usr/bin/python3
"""Writes the readers' benchmark pictures with Pillow.

  bench_pictures.py W H NAME...   one W x H picture with smooth areas, edges and some fine
                                  texture, saved as each NAME in the format its extension
                                  names: in 24 bits where NAME starts with "true", else
                                  reduced to 256 colours as a photograph would be (a GIF is
                                  GIF87a, interlaced: Pillow's choice)
"""
import sys

from PIL import Image


def picture(w, h):
    image = Image.new("RGB", (w, h))
    image.putdata([((x * 255 // w + (x * y) % 7 * 3) % 256,
                    (y * 255 // h + (x ^ y) % 5 * 4) % 256,
                    ((x + y) * 128 // (w + h) + ((x // 16 + y // 16) % 2) * 90) % 256)
                   for y in range(h) for x in range(w)])
    return image


def main(argv):
    image = picture(int(argv[1]), int(argv[2]))
    reduced = image.quantize(colors=256)
    for name in argv[3:]:
        (image if name.startswith("true") else reduced).save(name)


if __name__ == "__main__":
    main(sys.argv)

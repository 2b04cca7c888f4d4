#!/usr/bin/python3
"""Writes the GIF and PCX readers' test pictures with Pillow, and decodes pictures to PPM.

  pictures.py pattern W H OUT               a deterministic W x H RGB picture, as PNG
  pictures.py pillow FORMAT W H COLOURS OUT the same picture reduced to COLOURS colours and
                                            saved by Pillow as FORMAT (GIF or PCX); Pillow
                                            writes GIF87a when no extension is needed and
                                            interlaces GIFs of 16 rows or more
  pictures.py ppm IN OUT                    any picture that Pillow reads, as RGB PPM
"""
import sys

from PIL import Image


def pattern(width, height):
    image = Image.new("RGB", (width, height))
    image.putdata([((x * 37 + y * 11) % 256, (x * 5 + y * 23 + 40) % 256, (x * y * 3 + 7) % 256)
                   for y in range(height) for x in range(width)])
    return image


def main(argv):
    if argv[1] == "pattern":
        pattern(int(argv[2]), int(argv[3])).save(argv[4], format="PNG")
    elif argv[1] == "pillow":
        fmt, width, height, colours, out = argv[2], int(argv[3]), int(argv[4]), int(argv[5]), argv[6]
        pattern(width, height).quantize(colors=colours).save(out, format=fmt)
    elif argv[1] == "ppm":
        Image.open(argv[2]).convert("RGB").save(argv[3], format="PPM")
    else:
        raise SystemExit("unknown command " + argv[1])


if __name__ == "__main__":
    main(sys.argv)

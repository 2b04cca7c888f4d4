#!/usr/bin/python3
"""Writes the readers' test pictures with Pillow, and turns any picture into a binary PPM.

  picture_tool.py ppm IN OUT            IN (PNG, BMP, GIF, PCX ...) as 8-bit RGB in OUT
  picture_tool.py pattern MODE W H OUT  a deterministic W x H picture saved as BMP by
                                        Pillow; MODE 1 (1 bit), P (8-bit palette),
                                        L (8-bit grey) or RGB (24 bits)
  picture_tool.py png W H OUT           the same picture in RGB, as PNG
  picture_tool.py pillow FORMAT W H COLOURS OUT
                                        the same picture reduced to COLOURS colours and
                                        saved by Pillow as FORMAT (GIF or PCX); Pillow
                                        writes GIF87a when no extension is needed and
                                        interlaces GIFs of 16 rows or more
"""
import sys

from PIL import Image


def pattern(width, height):
    image = Image.new("RGB", (width, height))
    image.putdata([((x * 37 + y * 11) % 256, (x * 5 + y * 23 + 40) % 256, (x * y * 3 + 7) % 256)
                   for y in range(height) for x in range(width)])
    return image


def main(argv):
    if argv[1] == "ppm":
        Image.open(argv[2]).convert("RGB").save(argv[3], format="PPM")
    elif argv[1] == "pattern":
        mode, width, height, out = argv[2], int(argv[3]), int(argv[4]), argv[5]
        image = pattern(width, height)
        if mode == "P":
            image = image.quantize(colors=256)
        elif mode != "RGB":
            image = image.convert(mode)
        image.save(out, format="BMP")
    elif argv[1] == "png":
        pattern(int(argv[2]), int(argv[3])).save(argv[4], format="PNG")
    elif argv[1] == "pillow":
        fmt, width, height, colours, out = argv[2], int(argv[3]), int(argv[4]), int(argv[5]), argv[6]
        pattern(width, height).quantize(colors=colours).save(out, format=fmt)
    else:
        raise SystemExit("unknown command " + argv[1])


if __name__ == "__main__":
    main(sys.argv)
